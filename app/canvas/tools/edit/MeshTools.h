#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "app/canvas/tools/UITool.h"

#include <QList>
#include <QString>

#include <array>

class UndoGroup;

// The deform and warp tools: a net of n x n control points over the box of
// the selection at creation (4 x 4 for deform, the 2 x 2 corners for
// warp). Dragging a point rebuilds the mapped result at once; Shift and Alt
// mirror the drag across the centre lines. While the tool is active the
// document shows the result through a group of steps the tool holds
// without pushing; each finished drag is a point step, and only point
// steps can be undone or redone meanwhile. Leaving the tool removes them
// and pushes the held group as one step.
//
// Point (c, r) -- column c along x from the box's low side, row r along y
// -- is stored at c * n + r. The point steps hold the points row by row.
class MeshTool : public UITool, public MeshPointsTool
{
public:
    MeshTool(EditWindow* canvas, int size, int pointStepType);
    ~MeshTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    void MouseDoubleClick(const Point2& pt) override;
    bool AllowsCommands() override { return false; }
    bool AllowsUndo() override;
    bool AllowsRedo() override;
    void Paint(QPainter& painter, const QTransform& view) override;

    // MeshPointsTool
    void SetMeshPoints(const QList<Point2>& points) override;
    void RebuildMeshPreview() override;

    int Size() const { return m_n; }
    // The point of column c and row r as stored (without the symmetry of a
    // drag in progress) and at creation.
    Point2 CurrentPoint(int column, int row) const { return m_current[column * m_n + row]; }
    Point2 StartPoint(int column, int row) const { return m_start[column * m_n + row]; }
    const Rect2& Box() const { return m_box; }
    bool Dragging() const { return m_dragging; }
    bool HasPendingStep() const { return m_pending != nullptr; }
    // The stored index of the point within 10 pixels of `pt`, or -1.
    int PickPoint(const Point2& pt) const;

protected:
    // A mapped copy of the source (the caller's), or null when the mapping
    // cannot take it. `net` is stored as the tool stores its points.
    virtual Shape* MapShape(Shape* source, const Point2* net, bool final) = 0;
    virtual void PushPointStep(const QList<Point2>& before, const QList<Point2>& after) = 0;
    virtual QString ResultName() const = 0;
    virtual void PaintNetLines(QPainter& painter, const QPointF* screen) const = 0;

    // The net with the drag's mirror images applied for the modifiers held.
    void ApplySymmetry(Point2* points) const;
    QList<Point2> RowByRow(const Point2* points) const;

    int m_n;
    int m_pointStepType;
    Point2 m_pressPoint;
    Point2 m_pointer;
    bool m_dragging = false;
    bool m_thresholdPassed = false;
    int m_pointIndex = -1;
    UndoGroup* m_pending = nullptr;
    Rect2 m_box;
    bool m_hasNet = false;
    std::array<Point2, 16> m_start{};
    std::array<Point2, 16> m_current{};
    std::array<Point2, 16> m_atPress{};
    QList<Shape*> m_sources;
};

// Tool 21: the bicubic patch of the 4 x 4 net.
class DeformTool : public MeshTool
{
public:
    explicit DeformTool(EditWindow* canvas);

    bool GetStatusText(QString& text, bool& replace) override;
    const char* GetName() const override { return "Deform"; }

    // Rebuilds the result from the current points.
    void ApplyDeform() { RebuildMeshPreview(); }

protected:
    Shape* MapShape(Shape* source, const Point2* net, bool final) override;
    void PushPointStep(const QList<Point2>& before, const QList<Point2>& after) override;
    QString ResultName() const override;
    void PaintNetLines(QPainter& painter, const QPointF* screen) const override;
};

// Tool 20: the bilinear map of the box's four corners.
class WarpTool : public MeshTool
{
public:
    explicit WarpTool(EditWindow* canvas);

    bool GetStatusText(QString& text, bool& replace) override;
    const char* GetName() const override { return "Warp"; }

    void ApplyWarp() { RebuildMeshPreview(); }

protected:
    Shape* MapShape(Shape* source, const Point2* net, bool final) override;
    void PushPointStep(const QList<Point2>& before, const QList<Point2>& after) override;
    QString ResultName() const override;
    void PaintNetLines(QPainter& painter, const QPointF* screen) const override;
};
