#pragma once

#include "CoreGui/document/GeometryPool.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

class PathShape;

// Output paths whose primitives are lines that run through the vertices in
// steps of one, each starting where the one before ended (a compacted
// contour, however it was turned or reversed), share one primitive list per
// form: length, first vertex, direction, and whether the last one wraps to
// vertex 0. A job of many small outlines then holds a handful of such lists
// instead of one per path.
class SharedChains
{
public:
    // The path takes the table's list of its form, or its own list becomes
    // the form's; other lists are left alone.
    void Share(PathShape& path);
    // Share with the path's form found beforehand (FormOf of its list).
    void Share(PathShape& path, quint64 form);
    // Forms that no path holds any more leave the table.
    void DropUnused();
    void Clear() { m_forms.clear(); }
    qsizetype FormCount() const { return m_forms.size(); }

    // The key of the form, or 0 when the list has none.
    static quint64 FormOf(const QList<PathPrim>& prims);

private:
    QHash<quint64, QList<PathPrim>> m_forms;
};
