#pragma once

#include "CoreGui/foundation/Point2.h"
#include "app/canvas/tools/UITool.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>

class UndoNode;

// What the measure tool tells the measure dialog, which the main window
// opens beside the tool: the whole shape under the pointer (none clears),
// one segment of it, or the distance of a drag.
struct MeasureDialogLink
{
    std::function<void(Shape*)> setShape;
    std::function<void(Shape*, int)> setSegment;
    std::function<void(const Point2&, const Point2&)> setPoints;

    bool IsSet() const { return setShape && setSegment && setPoints; }
};

// The link to a dialog with SetShape, SetSegment and SetPoints. A dialog
// that is a QObject is watched: once it is gone, the calls do nothing.
template <class Dialog> MeasureDialogLink LinkMeasureDialog(Dialog* dialog)
{
    MeasureDialogLink link;
    if (!dialog)
        return link;
    if constexpr (std::is_base_of_v<QObject, Dialog>)
    {
        QPointer<Dialog> watched(dialog);
        link.setShape = [watched](Shape* shape)
        {
            if (watched)
                watched->SetShape(shape);
        };
        link.setSegment = [watched](Shape* shape, int segment)
        {
            if (watched)
                watched->SetSegment(shape, segment);
        };
        link.setPoints = [watched](const Point2& a, const Point2& b)
        {
            if (watched)
                watched->SetPoints(a, b);
        };
    }
    else
    {
        link.setShape = [dialog](Shape* shape) { dialog->SetShape(shape); };
        link.setSegment = [dialog](Shape* shape, int segment) { dialog->SetSegment(shape, segment); };
        link.setPoints = [dialog](const Point2& a, const Point2& b) { dialog->SetPoints(a, b); };
    }
    return link;
}

// Tool 25: feeds the measure dialog. Hovering shows the segment under the
// pointer, a drag the distance between two points (Shift keeps it
// horizontal, vertical or diagonal). It never changes the document.
class MeasureTool : public UITool
{
public:
    explicit MeasureTool(EditWindow* canvas);

    // Given by the main window right after the tool was made.
    void SetDialog(const MeasureDialogLink& link) { m_dialog = link; }

    void MousePress(const Point2& pt) override;
    void Refresh() override {}
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    // Escape and every undo or redo: the hovered shape may be gone, so it
    // is forgotten. Never cancels anything.
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    const char* GetName() const override { return "Measure"; }

    // The end of a measured drag from `start` with Shift held.
    static Point2 ConstrainEnd(const Point2& start, const Point2& end);

    Shape* HoveredShape() const { return m_hoveredShape; }
    int HoveredSegment() const { return m_hoveredSegment; }
    Point2 StartPoint() const { return m_start; }
    Point2 EndPoint() const { return m_end; }

private:
    Shape* m_hoveredShape = nullptr;
    int m_hoveredSegment = 0;
    Point2 m_start;
    Point2 m_end;
    bool m_dragging = false;
    MeasureDialogLink m_dialog;
};

// Tool 19: rotates the shapes selected when the tool was chosen. A first
// click sets the centre; a drag then turns the shapes by the angle between
// the directions from the centre to its start and to the pointer (Shift
// also scales them by the ratio of the distances). One undo entry; then
// the main window returns to the selection tool.
class TwoPointRotateTool : public UITool
{
public:
    explicit TwoPointRotateTool(EditWindow* canvas);
    ~TwoPointRotateTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    bool IsBusy() override { return m_step == 1 && m_pressed; }
    bool AllowsCommands() override { return false; }
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    const char* GetName() const override { return "Two Point Rotate"; }

    int Step() const { return m_step; }
    Point2 Centre() const { return m_centre; }
    bool HasPendingRotation() const { return m_pendingRotation != nullptr; }
    bool HasPendingScale() const { return m_pendingScale != nullptr; }

private:
    void DiscardPending();

    bool m_pressed = false;
    int m_step = 0;
    Point2 m_centre;
    Point2 m_first;
    Point2 m_pointer;
    UndoNode* m_pendingRotation = nullptr;
    UndoNode* m_pendingScale = nullptr;
    QList<Shape*> m_shapes;
};
