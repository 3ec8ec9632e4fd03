#pragma once

#include "CoreGui/document/PathShape.h"

#include <QList>

#include <type_traits>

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

// Visits the list with ReadAhead; a visit that returns true stops the walk.
template <typename Visit> void VisitReadingAhead(const QList<Shape*>& list, Visit&& visit)
{
    const qsizetype n = list.size();
    for (qsizetype i = 0; i < n; ++i)
    {
        ReadAhead(list, i);
        if constexpr (std::is_same_v<decltype(visit(list.at(i))), bool>)
        {
            if (visit(list.at(i)))
                return;
        }
        else
            visit(list.at(i));
    }
}
