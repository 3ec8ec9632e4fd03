#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/geometry/PathTrim.h"
#include "app/canvas/tools/UITool.h"

// Tool 23: trims. Hovering an outline shows in red the piece between the
// nearest cuts on either side of the pointer; a click removes it, joining
// the remaining pieces where their ends meet unless Ctrl is held. An
// outline without cuts, or of a kind that cannot be trimmed, is deleted
// whole; shapes inside groups are refused with a message.
class ScissorTool : public UITool
{
public:
    explicit ScissorTool(EditWindow* canvas);
    ~ScissorTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override {}
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    // Escape and every undo or redo: the indicated shape may be gone, so it
    // is forgotten. Never cancels anything.
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    const char* GetName() const override { return "Scissor"; }

    Shape* IndicatedShape() const { return m_indicated; }
    bool TrimReady() const { return m_trimReady; }
    const ShapeEditState& EditState() const { return m_state; }

private:
    void Forget();

    Shape* m_indicated = nullptr;
    Point2 m_pressPoint;
    Point2 m_currentPoint;
    bool m_buttonDown = false;
    bool m_trimReady = false;
    ShapeEditState m_state;
};
