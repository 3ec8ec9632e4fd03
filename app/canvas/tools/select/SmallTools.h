#pragma once

#include "app/canvas/tools/UITool.h"

// Moves the machine head to the point clicked or dragged to (tool 12),
// snapped unless Ctrl is held; a refresh at the same point sends nothing.
class PositionLaserTool : public UITool
{
    Q_OBJECT

public:
    explicit PositionLaserTool(EditWindow* canvas);

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    void Paint(QPainter&, const QTransform&) override {}
    const char* GetName() const override { return "PositionLaser"; }

private:
    Point2 target;
    Point2 lastSent{-1e20f, -1e20f};
    bool pressed = false;
};

// Shows the nodes and curve handles of the selected shapes without editing
// them (tool 17). Every key is taken, so none reaches the window's
// shortcuts; the canvas's keypad jogging runs before the tool is asked.
class NodeHighlightTool : public UITool
{
    Q_OBJECT

public:
    using UITool::UITool;

    void MousePress(const Point2&) override {}
    void Refresh() override {}
    void MouseMove(const Point2&) override {}
    void MouseRelease(const Point2&) override {}
    void Paint(QPainter& painter, const QTransform& view) override;
    bool KeyPress(QKeyEvent*) override { return true; }
    const char* GetName() const override { return "NodeHighlight"; }
};

// The pan tool (15): the canvas pans with the left button itself.
class ViewDragTool : public UITool
{
    Q_OBJECT

public:
    using UITool::UITool;

    void MousePress(const Point2&) override {}
    void Refresh() override {}
    void MouseMove(const Point2&) override {}
    void MouseRelease(const Point2&) override {}
    void Paint(QPainter&, const QTransform&) override {}
    const char* GetName() const override { return "ViewDrag"; }
};

// Only occupies the tool slot while the path tree is shown (27).
class PathTreeTool : public UITool
{
    Q_OBJECT

public:
    using UITool::UITool;

    void MousePress(const Point2&) override {}
    void Refresh() override {}
    void MouseMove(const Point2&) override {}
    void MouseRelease(const Point2&) override {}
    void Paint(QPainter&, const QTransform&) override {}
    const char* GetName() const override { return "PathTree"; }
};
