#pragma once

#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/geometry/SpatialQuery.h"

#include <QList>

#include <memory>
#include <vector>

class Shape;

// The document's top-level shapes by their world bounds, for culling: a
// frame or a strip of one asks for the shapes that can meet it instead of
// asking every shape for its bounds. Rebuilt whenever a shape's bounds may
// have moved or a shape joined or left the document (Shape::LayoutRevision).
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

    std::unique_ptr<SpatialQuery> m_grid;
    QList<Shape*> m_shapes;
    std::vector<qint32> m_positions;
    std::vector<qint32> m_meeting;
    std::vector<Shape*> m_found;
    Shape* m_first = nullptr;
    quint32 m_revision = 0;
    bool m_valid = false;
    int m_builds = 0;
};
