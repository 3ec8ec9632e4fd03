#pragma once

#include "app/canvas/tools/NodeSearch.h"
#include "app/canvas/tools/UITool.h"

#include <QList>

class PathShape;
class QAction;
class UndoGroup;
class UndoNode;

// The click mode of the node tool, one per tool bar action.
enum NodeToolMode
{
    NodeMode_Select = 0,
    NodeMode_InsertNode = 1,
    NodeMode_DeleteNode = 2,
    NodeMode_DeleteLine = 3,
    NodeMode_MakeSmooth = 4,
    NodeMode_MakeCorner = 5,
    NodeMode_MakeCurve = 6,
    NodeMode_MakeLine = 7,
    NodeMode_BreakNode = 8,
    NodeMode_AlignSelection = 9,
    NodeMode_Count = 10,
};

// What the current press started.
enum NodeDragMode
{
    NodeDrag_None = 0,
    NodeDrag_RubberBand = 1,
    NodeDrag_Node = 2,
    NodeDrag_Segment = 3,
};

// Tool 16: edits the outlines of the selected paths point by point. Nodes
// (vertices and their curve handles) are picked, dragged and selected with
// a rubber band; segments are dragged into curves; ten click modes and the
// letter keys run the node operations. A drag shows itself as an undo step
// the tool holds, replaced on every move and pushed once at the release.
class NodeEditTool : public UITool
{
    Q_OBJECT

public:
    explicit NodeEditTool(EditWindow* canvas);
    ~NodeEditTool() override;

    QToolBar* GetToolBar() override;
    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    bool IsBusy() override;
    bool AllowsCommands() override;
    void MouseDoubleClick(const Point2& pt) override;
    void SelectionChanged() override;
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    bool KeyPress(QKeyEvent* event) override;
    const char* GetName() const override { return "NodeEdit"; }

    // --- node operations (NodeOperations.cpp) ---
    // Deletes every selected node, the highest index of each path first,
    // as one undo step, and empties the node selection.
    void DeleteSelectedNodes();
    void DeleteLine(const SegmentHit& hit);
    void MakeSmooth(const SelectedNode& node);
    void MakeCorner(const SelectedNode& node);
    // A line primitive becomes a cubic with handles at a quarter and three
    // quarters of its chord. Without `group` the change is pushed as one
    // step "Smooth Line"; with it the applied steps come back in a group
    // "Edit Line" the caller owns. False, and nothing done, for a cubic.
    static bool ConvertLineToCurve(PathShape* path, int prim, UndoGroup** group);
    void MakeCurveAt(const SegmentHit& hit);
    void MakeLine(const SegmentHit& hit);
    // Opens a closed path at the node, or cuts an open one in two there;
    // a cut that would leave one side empty is refused.
    void BreakShape(const SelectedNode& node);
    // Turns the selection about the hover point so that the line segment
    // hit ends on the nearest multiple of 45 degrees.
    void AlignToSegment(const SegmentHit& hit);

    // --- extending and trimming (NodeExtend.cpp) ---
    // Extends the open end at vertex k of the shape along its end direction
    // to the nearest crossing with a shape; the applied steps are appended
    // to `steps`. Returns the shape that now stands for `shape` (a copy when
    // a curved end got a line).
    Shape* ExtendFromNode(int k, Shape* shape, QList<UndoNode*>& steps);
    void TrimAt(const SegmentHit& hit);

    // The selected paths whose nodes are offered: not hidden, not locked.
    static QList<Shape*> EditablePaths();
    void DeselectNodesOfShape(const Shape* shape);
    void RefreshNodeSnapshots();

    // --- state, for the window and tests ---
    int Mode() const { return m_mode; }
    int DragMode() const { return m_dragMode; }
    bool Pressed() const { return m_pressed; }
    bool Constrained() const { return m_constrained; }
    const QList<SelectedNode>& NodeSelection() const { return m_nodes; }
    void SetNodeSelection(const QList<SelectedNode>& nodes);
    UndoNode* PendingStep() const { return m_pending; }
    QAction* ModeAction(int mode) const;
    Point2 HoverPoint() const { return m_hoverPoint; }

private:
    enum SnapUse
    {
        Hovering,
        DraggingNode,
        PressedWithoutDrag,
    };

    void BuildToolBar();
    void SetCheckedAction(QAction* action);
    // What a press on the tool bar button of `mode` (NodeMode) does.
    void ChooseMode(int mode);

    void StartSegmentDrag(const SegmentHit& hit);
    void StartNodeDrag();
    void InsertNodeByClick();
    // Snaps the point as hovering, dragging or pressed asks; skipped while
    // Ctrl is held. The hover snap keeps the result.
    void SnapFor(SnapUse use, Point2& point);
    void SetCursorForSnap();
    void UpdateNodeDrag();
    void UpdateSegmentDrag();
    void DropPending();
    void FinishNodeDrag();
    void JoinDraggedNode();
    void ClickSelectShapes(const Point2& releasePoint);
    void CollectNodesInRect(bool add);
    bool PointerMoved(const Point2& p, float pixels) const;
    Point2 NodeWorldPosition(const SelectedNode& node) const;

    // --- keys (NodeOperations.cpp) ---
    void NudgeSelectedNodes(const Point2& direction);
    void ExtendAtPointer();

    Point2 m_pressPoint;
    Point2 m_hoverPoint;
    Point2 m_currentPoint;
    bool m_pressed = false;
    bool m_dragStarted = false;
    bool m_constrained = false;
    int m_dragMode = NodeDrag_None;
    Shape* m_joinShape = nullptr;
    int m_joinIndex = -1;
    int m_mode = NodeMode_Select;
    UndoNode* m_pending = nullptr; // owned until pushed
    QList<SelectedNode> m_nodes;
    int m_segmentPrim = -1;
    float m_segmentT = 0.0f;
    Shape* m_segmentShape = nullptr;
    float m_segmentWeight = 0.0f;
    int m_halfSize = 3;
    QToolBar* m_toolBar = nullptr;
    QAction* m_actions[NodeMode_Count] = {};
    QList<QMetaObject::Connection> m_connections;
};

// The handle opposite `moved` of a smooth vertex at `v`, turned to point
// exactly away from `moved` and keeping the length it has to `v`.
Point2 TurnOppositeHandle(const Point2& v, const Point2& moved, const Point2& opposite);
