#pragma once

#include "CoreGui/foundation/Point2.h"
#include "app/canvas/tools/UITool.h"

class PathShape;

// Tool 18: chooses where each selected outline's cut starts and which way
// it runs. A click near a vertex makes it the start (Shift: backwards),
// Ctrl+click returns the outline to its default start; a click away from
// every vertex selects. The choice is written into the outline directly,
// without an undo step, and marks the document modified.
class StartPointsTool : public UITool
{
public:
    explicit StartPointsTool(EditWindow* canvas);

    void MousePress(const Point2& pt) override;
    void Refresh() override {}
    void MouseMove(const Point2& pt) override { (void)pt; }
    void MouseRelease(const Point2& pt) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    const char* GetName() const override { return "StartPoints"; }

    struct VertexHit
    {
        Shape* shape = nullptr;
        PathShape* outline = nullptr;
        int vertex = -1;
        float distance = 1e26f;
    };
    // The vertex of a selected outline nearest to `pt` within 10 pixels;
    // the first found keeps a tie.
    static VertexHit FindNearestVertex(const Point2& pt);

    int State() const { return m_state; }

private:
    void PaintStartArrow(QPainter& painter, const QTransform& screen, PathShape* outline, int start,
                         bool closed);

    int m_state = 0;
    Point2 m_pressPoint;
};
