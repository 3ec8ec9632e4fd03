#pragma once

#include "CoreGui/foundation/Rect2.h"

#include <QList>
#include <QMap>
#include <QtGlobal>

class PathShape;
class Shape;
class ShapeEditState;

// One place where a primitive of a path meets another shape, world
// coordinates.
struct PrimIntersection
{
    qint32 prim = 0; // the searched primitive
    double t = 0.0;  // its parameter there: 0 at its start, 1 at its end
    float x = 0.0f;
    float y = 0.0f;
    Shape* other = nullptr; // the crossing top-level shape (a group for its members)
};

// Hits by searched primitive, in the order found.
using PrimIntersectionMap = QMap<qint32, QList<PrimIntersection>>;

// Appends to out[prim] every place where primitive `prim` of `path` meets
// `candidate`, each reporting `reported`, and returns how many. Besides true
// crossings, an open end of the candidate that stops within the state's
// pick tolerance of the primitive counts, and an open candidate line
// reaches that far beyond its ends, so that drawings with slightly short
// lines trim as drawn. primBounds are the primitive's world bounds (its end
// points, a curve's control points). Paths, parametric shapes and texts are
// searched through their outlines, groups member by member; other shapes
// have nothing to meet.
int IntersectPrimWithShape(const ShapeEditState& state, Shape* candidate, Shape* reported, PathShape* path,
                           qint32 prim, const Rect2& primBounds, PrimIntersectionMap& out);

// The same with the primitive's bounds worked out here.
int IntersectPrimWithLeaf(const ShapeEditState& state, Shape* leaf, Shape* reported, PathShape* path,
                          qint32 prim, PrimIntersectionMap& out);
