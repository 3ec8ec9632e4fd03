#pragma once

#include "app/canvas/tools/UITool.h"

#include <QList>
#include <QPixmap>
#include <QString>

class QPainter;
class QTimerEvent;
class UndoNode;

// What a selection handle stands for; the value doubles as the drag mode
// while the handle is dragged.
enum SelectionHandleKind
{
    Handle_Lock = 0,
    Handle_Move = 2,
    Handle_Scale = 3,
    Handle_Rotate = 4,
    Handle_Shear = 5,
    Handle_TextBend = 6,
    Handle_CornerRadius = 7,
    Handle_PolygonSides = 8,
    Handle_ModelScale = 9,
    Handle_ModelRotate = 10,
};

// One handle around the selection. `sides` tells which side or corner of
// the box it stands for: for scale handles 1 high x, 2 low x, 4 low y, 8
// high y; for rotate handles 2 the x side whose direction equals the view's
// x sign and 1 the other, 4 and 8 likewise for y; for shear and model-rotate
// handles 2 the high x edge, 4 the high y edge; lock markers 5, 6, 10, 9.
struct SelectionHandle
{
    Point2 position; // world
    int kind = Handle_Lock;
    int sides = 0;
};

// The default tool (number 1): picks shapes by click or band, moves the
// selection with snapping and Alt alignment, pulls guide lines from the
// top and left edges, scrolls while a drag leaves the canvas, and scales,
// rotates and shears by handles. Every gesture is one undo entry: a drag
// shows itself through a preview step that is undone and rebuilt on each
// refresh and pushed once at the release.
class SelectionTool : public UIToolWithGuides
{
    Q_OBJECT

public:
    // Drag modes beyond the handle kinds.
    static constexpr int ModeNone = 0; // a click or a band
    static constexpr int ModeIdle = 1; // after a release
    static constexpr int ModeGuide = 11;

    explicit SelectionTool(EditWindow* canvas);
    ~SelectionTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    bool IsBusy() override;
    void MouseDoubleClick(const Point2& pt) override;
    void ViewChanged() override;
    void SelectionChanged() override;
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    bool GetStatusText(QString& text, bool& replace) override;
    bool KeyPress(QKeyEvent* event) override;
    bool KeyRelease(QKeyEvent* event) override;
    const char* GetName() const override { return "Selection"; }

    // Rebuilds the selection box, the status text and the handles; with
    // `showShapeControls` a single rectangle or polygon also gets its
    // corner-radius or sides control.
    void UpdateHandles(bool showShapeControls);
    // Hover cursors while the button is up, the drag while it is down;
    // `defaultCursor` is shown where nothing else applies.
    void UpdateDrag(int defaultCursor);
    // The handle nearest `pt` within 8 pixels (the first on a tie), or -1.
    int HitTestHandles(const Point2& pt) const;
    void ShowShapeControlHint();

    const QList<SelectionHandle>& Handles() const { return handles; }
    const Rect2& SelectionBox() const { return selectionBox; }
    int Mode() const { return mode; }
    bool HasPreviewStep() const { return previewStep != nullptr; }

    // The selection band: green from right to left (touching shapes), red
    // from left to right (enclosed shapes), by the mirrored direction.
    static void DrawSelectionRect(QPainter& painter, const QTransform& view, const Point2& from,
                                  const Point2& to);
    // The 30 ms edge-scroll timer while a drag is outside the canvas; 0 when none.
    int ScrollTimerId() const { return scrollTimer; }

protected:
    void timerEvent(QTimerEvent* event) override;
    // Undoes and deletes the drag's preview step, if any.
    void DropPreviewStep();
    // Ends the press without an effect: preview gone, release swallowed.
    void AbandonPress();
    // Click or band selection on release, then the modifiers.
    void SelectShapesAt(float dragDistance);
    // The topmost visible shape at `pt` within `tolerance` mm, with the
    // filled-view pick taking over for filled shapes.
    Shape* PickShapeAt(const Point2& pt, float tolerance) const;
    void StopScrollTimer();
    void DragSelection();
    void DragGuide();
    void DragHandle();
    void UpdateHover(int defaultCursor);
    void CreateGuideLine();
    void PaintHandles(QPainter& painter, const QTransform& view);
    void PaintBendArc(QPainter& painter, const QTransform& view);

    Point2 pressPoint;
    Point2 grabOffset;
    Point2 currentPoint;
    Point2 currentScreenPoint;
    bool pressed = false;
    bool dragOriginTaken = false;
    bool showHandles = true;
    bool dragStarted = false;
    bool constrained = false;
    bool ignoreNextRelease = false;
    bool guideHorizontal = false;
    bool hintShown = false;
    bool selectOnDrag = true;
    int scrollTimer = 0;
    int mode = ModeNone;
    SelectionHandle grabbedHandle;
    UndoNode* previewStep = nullptr;
    Shape* shapeToSelect = nullptr;
    Rect2 selectionBox;
    Rect2 selectionBoxAtPress;
    SnapResult pressSnap;
    QString statusText;
    bool statusValid = false;
    QList<SelectionHandle> handles;
};
