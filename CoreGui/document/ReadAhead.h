#pragma once

#include "CoreGui/document/PathShape.h"

#include <QList>

// Walks over shapes whose objects lie far apart in memory (a plan in cut
// order, a list in another order than the one they were made in) wait for
// each shape in turn. ReadAhead(list, i) at step i fetches what the steps a
// few entries on will read, in stages: a shape, then its path's lists, then
// their contents; so the loads of neighbouring entries overlap.
inline void ReadAhead(const QList<Shape*>& list, qsizetype i)
{
    const qsizetype n = list.size();
    if (i + 8 < n)
        __builtin_prefetch(list.at(i + 8));
    if (i + 5 < n)
        if (const Shape* next = list.at(i + 5); next && next->GetType() == ShapeType_Path)
            __builtin_prefetch(&static_cast<const PathShape*>(next)->prims);
    if (i + 2 < n)
        if (const Shape* next = list.at(i + 2); next && next->GetType() == ShapeType_Path)
        {
            const auto* path = static_cast<const PathShape*>(next);
            __builtin_prefetch(path->verts.list.constData());
            __builtin_prefetch(path->prims.list.constData());
        }
}

// For light walks that read a few of each shape's own fields (type, layer,
// flags, the planner's keys) and nothing behind them: fetches the lines of
// the shape a dozen entries on (back, for a walk from the end) that hold
// those.
inline void ReadShapeAhead(const QList<Shape*>& list, qsizetype i, qsizetype step = 1)
{
    const qsizetype at = i + 12 * step;
    if (at >= 0 && at < list.size())
        if (const Shape* next = list.at(at))
        {
            __builtin_prefetch(next);
            __builtin_prefetch(&next->sequenceIndex);
        }
}

// Visits the list with ReadAhead.
template <typename Visit> void VisitReadingAhead(const QList<Shape*>& list, Visit&& visit)
{
    for (qsizetype i = 0; i < list.size(); ++i)
    {
        ReadAhead(list, i);
        visit(list.at(i));
    }
}

// Visits the list with ReadShapeAhead.
template <typename Visit> void VisitReadingShapesAhead(const QList<Shape*>& list, Visit&& visit)
{
    for (qsizetype i = 0; i < list.size(); ++i)
    {
        ReadShapeAhead(list, i);
        visit(list.at(i));
    }
}
