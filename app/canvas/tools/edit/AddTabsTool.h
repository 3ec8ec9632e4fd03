#pragma once

#include "CoreGui/foundation/Point2.h"
#include "app/canvas/tools/UITool.h"

#include <QList>

// Tool 24: places, drags and removes tabs by hand on the outlines of the
// selected shapes whose layer cuts lines. Ctrl+click clears a shape's tabs,
// Shift+click on a tab removes it, a double click removes the tab under
// it; a press away from every such outline selects instead. Every change
// is an undo step.
class AddTabsTool : public UITool
{
public:
    // What the current press does.
    enum TabPressState
    {
        PressNone = 0,
        PressOutline = 1,   // on a selected outline: add, or drag a tab
        PressSelect = 2,    // away from them: a selection gesture
        PressClearedAll = 3 // Ctrl: all tabs of the shape went
    };
    // Tolerance modes of FindTabSpot.
    enum SpotMode
    {
        SpotPress = 0,
        SpotDrag = 1,
        SpotAdd = 2,
        SpotMove = 3,
    };

    explicit AddTabsTool(EditWindow* canvas);
    ~AddTabsTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    void MouseDoubleClick(const Point2& pt) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    const char* GetName() const override { return "AddTabs"; }

    // The tab of `shape` nearest to `point` (both in the shape's own
    // coordinates) within `maxDistance` world mm, into `tab`.
    bool FindTabAt(const Point2& point, Shape* shape, Point2& tab, float maxDistance) const;
    // The selected line-layer outline near the world point within the
    // mode's tolerance, with the point on it (shape coordinates) and
    // whether a tab lies there.
    Shape* FindTabSpot(const Point2& pt, Point2& outlinePoint, bool& onTab, Point2& tab, int mode) const;

    int State() const { return m_state; }
    bool DraggingTab() const { return m_draggingTab; }

private:
    // The nearest selected outline within 25 pixels that may take tabs.
    float FindOutline(const Point2& pt, Shape*& shape, Point2& outlinePoint) const;
    void PutBackDraggedTab();
    void SelectOnRelease(const Point2& pt);

    Point2 m_pointer;
    Point2 m_pressPoint;
    Point2 m_currentPoint;
    bool m_pressed = false;
    int m_state = PressNone;
    Point2 m_outlinePoint;
    Point2 m_draggedTab;
    bool m_draggingTab = false;
    Shape* m_target = nullptr;
    bool m_releaseSwallowed = false;
    // The shape the dragged tab came from, and its tab list before.
    Shape* m_tabSource = nullptr;
    QList<Point2> m_sourceTabs;
};
