#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/undo/UndoCreateSteps.h"
#include "app/canvas/tools/UITool.h"

class PathShape;
class UndoNode;

// Whether the line tool draws the vertices and handles of its line; the H
// key toggles it for the rest of the run.
extern bool LineNodesVisible;

// Tool 2: draws a path point by point. A click places a corner point, a
// press and drag a smooth point with mirrored handles; the segment to the
// pointer follows the mouse. The line lives in the document from the first
// press on and every change to it is an undo step: each move takes back
// the previous preview step (while it is still the newest) and lays a new
// one, so a click just keeps the preview on the stack. A press on an open
// end of a path of the current layer continues that path; a click on the
// line's start closes it, a click on another path's end joins it.
class LineTool : public UITool
{
    Q_OBJECT

public:
    explicit LineTool(EditWindow* canvas);
    ~LineTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    bool AllowsCommands() override;
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    bool GetStatusText(QString& text, bool& replace) override;
    bool KeyPress(QKeyEvent* event) override;
    const char* GetName() const override { return "Line"; }

    // The stroke as the tool holds it.
    const LineToolState& Stroke() const { return m_stroke; }
    int PointCount() const { return m_stroke.segmentStartVertexCount; }
    bool SmoothMode() const { return m_smoothMode; }
    bool Constrained() const { return m_constrained; }
    bool HintShown() const { return m_hintShown; }

    // The Shift constraint of a point about an anchor: horizontal, vertical
    // or diagonal (both components the larger one, signs kept), unchanged
    // on a tie. True when the point was changed or kept on an axis.
    static bool ConstrainAbout(Point2& point, const Point2& anchor);

private:
    // The press at a point, snapped when asked.
    void BeginPress(const Point2& pt, bool withSnapping);
    bool ObjectSnapping() const;
    // Snaps by the object and grid switches and Ctrl, into `result`.
    void SnapByPrefs(Point2& point, SnapResult* result);
    void ConstrainIfShift(Point2& point, const Point2& anchor);
    void SetCursorForSnap(int kind);
    void ShowHint();
    void HideHint();

    // --- document edits ---
    void UpdatePreview();
    void PreviewNewLine();
    void AddPoint();
    void JoinTargetPath();
    void FinishLine();
    // Cubics that are straight become lines, lines get the plain handles;
    // the edits are added to the newest undo step.
    void FinishPrimitiveTypes();
    void ResetStroke();
    // The pending preview step is taken back when it is still the newest.
    void UndoPendingIfNewest();
    UndoNode* NewestStep() const;

    LineToolState m_stroke;
    Point2 m_previousPoint;
    Point2 m_lastPoint;
    PathVertex m_savedFirst;
    bool m_firstPointSmooth = false;
    Point2 m_lastPointer;
    PathShape* m_joinTarget = nullptr;
    bool m_attached = false;
    bool m_constrained = false;
    bool m_smoothMode = false;
    bool m_hintShown = false;
    int m_halfSize = 3;
};
