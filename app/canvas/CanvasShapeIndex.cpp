#include "app/canvas/CanvasShapeIndex.h"

#include "CoreGui/document/Shape.h"

#include <algorithm>
#include <cmath>

const std::vector<Shape*>& CanvasShapeIndex::ShapesMeeting(Shape* first, const Rect2& rect)
{
    m_found.clear();
    for (qint32 p : PositionsMeeting(first, rect))
        m_found.push_back(m_shapes.at(p));
    return m_found;
}

const std::vector<qint32>& CanvasShapeIndex::PositionsMeeting(Shape* first, const Rect2& rect)
{
    if (!m_valid || first != m_first || m_revision != Shape::LayoutRevision())
        Rebuild(first);
    m_meeting.clear();
    m_grid->QueryBoxes(rect, m_positions);
    for (qint32 p : m_positions)
    {
        if (m_grid->Box(p).Intersects(rect))
            m_meeting.push_back(p);
    }
    return m_meeting;
}

void CanvasShapeIndex::Rebuild(Shape* first)
{
    // Taken first: a change while the bounds are read rebuilds once more.
    m_revision = Shape::LayoutRevision();
    m_first = first;
    m_shapes.clear();
    for (Shape* shape = first; shape; shape = static_cast<Shape*>(shape->next))
        m_shapes.append(shape);
    // About a dozen shapes to a cell.
    const qint32 side = std::clamp(qint32(std::lround(std::sqrt(double(m_shapes.size()) / 12.0))), 1, 128);
    m_grid = std::make_unique<SpatialQuery>(side);
    m_grid->Build(m_shapes, SpatialQuery::KindShapeBoxes);
    m_valid = true;
    ++m_builds;
}
