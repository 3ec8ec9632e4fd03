#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "app/canvas/tools/SnapResult.h"

#include <QObject>
#include <QString>

class EditWindow;
class PathShape;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QToolBar;
class QTransform;
class Shape;
struct PathVertex;

// Size of node marks and the default hit radius of the tools, in pixels,
// and the scale of the tool cursors; both follow "NodeCursorSize" from the
// first tool on (6 and 0.5 before).
extern float NodeMarkSize;
extern float CursorScale;

// One interactive canvas tool. The canvas owns exactly one, turns input
// into the operations below with world points in millimetres, paints the
// tool's overlay last in every frame and shows its status text. A tool
// changes the document only through undo steps.
class UITool : public QObject
{
    Q_OBJECT

public:
    explicit UITool(EditWindow* canvas);
    ~UITool() override;

    // The tool's own tool bar, resized with the window's tool buttons.
    virtual QToolBar* GetToolBar();
    // Left press, not while the view pans.
    virtual void MousePress(const Point2& pt) = 0;
    // Re-evaluates hover and drag state from the stored points, for
    // instance after a modifier key changed.
    virtual void Refresh() = 0;
    // Every mouse move while the view does not pan.
    virtual void MouseMove(const Point2& pt) = 0;
    // Left release; also from the window before its context menu.
    virtual void MouseRelease(const Point2& pt) = 0;
    // In the middle of an action: no space pan, no undo or redo.
    virtual bool IsBusy();
    virtual bool AllowsCommands();
    virtual bool AllowsUndo();
    virtual bool AllowsRedo();
    virtual void MouseDoubleClick(const Point2& pt);
    // After the tool was made and after every zoom (not after a pan).
    virtual void ViewChanged();
    virtual void SelectionChanged();
    // Escape, a right press on the line tool (with the event), and after
    // every undo or redo. True: something was cancelled.
    virtual bool Cancel(QMouseEvent* event = nullptr);
    virtual void Paint(QPainter& painter, const QTransform& view) = 0;
    // False: the readout shows coordinates only; true: the text follows
    // them, or stands alone when `replace` is set.
    virtual bool GetStatusText(QString& text, bool& replace);
    // True: the key was taken.
    virtual bool KeyPress(QKeyEvent* event);
    virtual bool KeyRelease(QKeyEvent* event);
    // Typed or pasted text; true when taken.
    virtual bool InputText(const QString& text);
    virtual const char* GetName() const = 0;

    // The vector turned to the nearest of horizontal, vertical and the
    // diagonals; left alone on a tie.
    static Point2 ConstrainTo45(const Point2& v);

    EditWindow* canvas;
    // Written by the canvas: the visible world before every paint (mm),
    // the widget rectangle after creation and on every resize (pixels).
    Rect2 visibleWorld;
    Rect2 viewRect;
    // The last point snap the tool made.
    SnapResult hoverSnap;
    // Set during mouse handling when the canvas must have everything
    // repainted after the move; the canvas clears it.
    bool repaintRequest = false;
};

// A tool that shows alignment guides while boxes or points line up with
// other shapes' boxes (Alt held).
class UIToolWithGuides : public UITool
{
    Q_OBJECT

public:
    using UITool::UITool;

    // Box alignment of the selection moved by `moveOffset` against the
    // other shapes, for the drag at `dragPoint`: updates the guides and
    // corrects `pointSnap` unless a nearer point snap wins.
    void SnapBoxToShapes(bool altHeld, SnapResult& pointSnap, const Point2& moveOffset, const Point2& dragPoint);
    // The same for a single point, which is moved onto the aligned
    // coordinates together with the snap.
    void AlignPointToShapes(bool altHeld, bool skipSelected, SnapResult& pointSnap, Point2& point);
    // The active guide lines across the view (SelectionTool.cpp).
    void DrawGuides(QPainter& painter, const QTransform& view);

    float guideX = 0.0f;
    float guideY = 0.0f;
    int matchedAnchors = 0; // low four bits of the box snap's anchor code
    bool guideActive = false;
    bool horizontalGuide = false;
    bool verticalGuide = false;
};

// Splits segment `segment` of `path` at parameter t. A line gives the
// point at t and changes nothing; a cubic gets the handles of its two
// halves at its ends, and `out` the new node between them (position and
// both handles). Local coordinates.
Point2 SplitSegmentAt(PathShape* path, int segment, float t, PathVertex& out);

// The tab markers of a shape (groups entered): circles of 10 pixels on
// the tab points, red while the tabs are placed by hand, else green.
void DrawShapeTabs(QPainter& painter, const QTransform& view, const Rect2& visibleWorld, Shape* shape);
