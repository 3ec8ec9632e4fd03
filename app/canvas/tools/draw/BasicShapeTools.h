#pragma once

#include "app/canvas/tools/select/SelectionTool.h"

class UndoNode;

// The rectangle, ellipse, polygon, star and dual-star tools: a drag that
// grabs no handle draws a new shape in a box; everything else is the
// selection tool's. A drawn shape enters the document with its selection
// as one undo entry named after its create step.
class BasicShapeTool : public SelectionTool
{
    Q_OBJECT

public:
    explicit BasicShapeTool(EditWindow* canvas);

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    // Escape hands back to the selection tool; a drag under way is dropped.
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    bool GetStatusText(QString& text, bool& replace) override;
    const char* GetName() const override { return "-basic-"; }

    // The shape being dragged, in screen pixels.
    virtual void DrawPreview(QPainter& painter, const QTransform& view) = 0;
    // A new step that creates the shape of the box.
    virtual UndoNode* MakeCreateStep() = 0;

    Point2 BoxCentre() const { return boxCentre; }
    Point2 BoxSize() const { return boxSize; }

protected:
    bool Drawing() const { return pressed && mode == ModeNone; }
    // The closed polygon through the box points (x, y) = centre + (fx, fy)
    // times the half size, mapped to the screen.
    void DrawPolygonPoints(QPainter& painter, const QTransform& view, const QList<Point2>& unitPoints) const;

    Point2 boxCentre;
    Point2 boxSize; // width, height
    bool square = false;
};

class RectTool : public BasicShapeTool
{
    Q_OBJECT

public:
    using BasicShapeTool::BasicShapeTool;
    void DrawPreview(QPainter& painter, const QTransform& view) override;
    UndoNode* MakeCreateStep() override;
    const char* GetName() const override { return "Rectangle"; }
};

class EllipseTool : public BasicShapeTool
{
    Q_OBJECT

public:
    using BasicShapeTool::BasicShapeTool;
    void DrawPreview(QPainter& painter, const QTransform& view) override;
    UndoNode* MakeCreateStep() override;
    const char* GetName() const override { return "Ellipse"; }
};

class PolygonTool : public BasicShapeTool
{
    Q_OBJECT

public:
    using BasicShapeTool::BasicShapeTool;
    void DrawPreview(QPainter& painter, const QTransform& view) override;
    UndoNode* MakeCreateStep() override;
    const char* GetName() const override { return "Polygon"; }

    // Set by the canvas right after construction.
    int sides = 6;
};

class StarTool : public BasicShapeTool
{
    Q_OBJECT

public:
    using BasicShapeTool::BasicShapeTool;
    void DrawPreview(QPainter& painter, const QTransform& view) override;
    UndoNode* MakeCreateStep() override;
    const char* GetName() const override { return "Star"; }
};

class DualStarTool : public BasicShapeTool
{
    Q_OBJECT

public:
    using BasicShapeTool::BasicShapeTool;
    void DrawPreview(QPainter& painter, const QTransform& view) override;
    UndoNode* MakeCreateStep() override;
    const char* GetName() const override { return "Dual-Star"; }
};
