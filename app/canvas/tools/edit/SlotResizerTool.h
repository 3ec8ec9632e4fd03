#pragma once

#include "CoreGui/foundation/Point2.h"
#include "app/canvas/tools/UITool.h"

#include <QList>
#include <QPen>
#include <QTransform>

#include <functional>

// What the slot preview reads of the slot resizer's record: the two
// thicknesses, the mode (0 slot width, 1 slot depth, 2 tab height) and the
// slots found.
struct SlotPreviewEntry
{
    Shape* shape = nullptr;
    // A notch: the primitive of its bottom; a whole rectangle: which pair
    // of sides moves (1, or any other value for the other pair).
    int index = 0;
    bool bottomMoves = false;
    bool reversed = false;
    bool rectangle = false;
};

struct SlotPreview
{
    float oldSize = 0.0f;
    float newSize = 0.0f;
    int mode = 0;
    QList<SlotPreviewEntry> entries;
};

// Fills the preview from the record as it is now; false while there is
// none.
using SlotPreviewSource = std::function<bool(SlotPreview&)>;

// The source of a slot resizer record with oldSize, newSize, mode and a
// candidates list whose entries hold shape, index, kind (1: depth or tab
// height), reversed and wholeShape. The record must outlive the tool (the
// dialog that owns it closes the preview first).
template <class Resizer> SlotPreviewSource LinkSlotResizer(const Resizer* resizer)
{
    if (!resizer)
        return {};
    return [resizer](SlotPreview& preview)
    {
        preview.oldSize = float(resizer->oldSize);
        preview.newSize = float(resizer->newSize);
        preview.mode = int(resizer->mode);
        preview.entries.clear();
        for (const auto& candidate : resizer->candidates)
        {
            SlotPreviewEntry entry;
            entry.shape = candidate.shape;
            entry.index = int(candidate.index);
            entry.bottomMoves = candidate.kind == 1;
            entry.reversed = candidate.reversed != 0;
            entry.rectangle = candidate.wholeShape != 0;
            preview.entries.append(entry);
        }
        return true;
    };
}

// Tool 26: the canvas preview of the slot resize dialog. It takes no mouse
// input; it draws the nodes and segments of the selected shapes and, for
// every slot found, the sides that move in blue with arrows of how far and
// which way, and the sides that stay in red. Escape does not end it: the
// dialog does, when it closes.
class SlotResizerTool : public UITool
{
public:
    explicit SlotResizerTool(EditWindow* canvas);

    // Given by the main window once the dialog has its record.
    void SetParameters(const SlotPreviewSource& source) { m_parameters = source; }

    void MousePress(const Point2& pt) override { (void)pt; }
    void Refresh() override {}
    void MouseMove(const Point2& pt) override { (void)pt; }
    void MouseRelease(const Point2& pt) override { (void)pt; }
    bool AllowsCommands() override { return false; }
    bool Cancel(QMouseEvent* event = nullptr) override
    {
        (void)event;
        return true;
    }
    void Paint(QPainter& painter, const QTransform& view) override;
    const char* GetName() const override { return "SlotResizer"; }

    // A slot whose sides p0-p1 and p2-p3 move by half the size change each,
    // its bottom p1-p2 (and with `closing` p3-p0) staying; world points.
    void DrawSlot(QPainter& painter, float sign, float length, const Point2& p0, const Point2& p1,
                  const Point2& p2, const Point2& p3, bool closing);
    // An arrow of `length` mm from world point p along the unit vector d,
    // with the painter's pen.
    void DrawArrow(QPainter& painter, const Point2& p, const Point2& d, float length);

private:
    void PaintNodes(QPainter& painter, const QTransform& view);
    void PaintSlots(QPainter& painter, const SlotPreview& preview);

    SlotPreviewSource m_parameters;
    QPen m_fixedPen;
    QPen m_movingPen;
    QTransform m_screen;
};
