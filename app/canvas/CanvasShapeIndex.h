#pragma once

#include "CoreGui/foundation/Rect2.h"

#include <QList>

#include <vector>

class Shape;

// The document's top-level shapes by their world bounds, for culling: a
// frame or a strip of one asks for the shapes that can meet it instead of
// asking every shape for its bounds. Rebuilt whenever a shape's bounds may
// have moved or a shape joined or left the document (Shape::LayoutRevision).
//
// A uniform grid over the shapes' centres holds each shape's position in
// every cell its box covers (boxes reaching past the grid in its edge
// cells), all cells in one array: a few bytes a shape, so that it stays
// small beside the document.
class CanvasShapeIndex
{
public:
    // The shapes of the list starting at `first` whose bounds meet or touch
    // `rect`, in list order.
    const std::vector<Shape*>& ShapesMeeting(Shape* first, const Rect2& rect);
    // The same by their positions in the list (see At).
    const std::vector<qint32>& PositionsMeeting(Shape* first, const Rect2& rect);
    Shape* At(qint32 position) const { return m_shapes.at(position); }
    qint32 Count() const { return qint32(m_shapes.size()); }
    void Invalidate() { m_valid = false; }
    // Builds so far, for tests that check it is kept, not remade.
    int Builds() const { return m_builds; }

private:
    void Rebuild(Shape* first);
    qint32 ColumnOf(double x) const;
    qint32 RowOf(double y) const;

    QList<Shape*> m_shapes;
    std::vector<Rect2> m_boxes;
    // The grid: cell (c, r) holds m_items[m_cellStart[r * side + c] ..
    // m_cellStart[r * side + c + 1]), positions ascending.
    qint32 m_side = 0;
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_cellWidth = 1.0;
    double m_cellHeight = 1.0;
    std::vector<qint32> m_cellStart;
    std::vector<qint32> m_items;
    // Positions whose box is not finite: asked about by every query.
    std::vector<qint32> m_unplaced;
    // One bit a position, for the answer of one query.
    std::vector<quint64> m_seen;
    std::vector<qint32> m_meeting;
    std::vector<Shape*> m_found;
    Shape* m_first = nullptr;
    quint32 m_revision = 0;
    bool m_valid = false;
    int m_builds = 0;
};
