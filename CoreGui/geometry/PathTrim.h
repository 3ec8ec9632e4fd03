#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/geometry/PrimIntersection.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

class PathShape;
class Shape;

// What the scissor tool and the node editor's trim keep between mouse
// events: the stretch of a picked contour between the two crossings nearest
// to the pick (the span).
class ShapeEditState
{
public:
    // Fills the state for a pick on primitive `prim` of the shape's outline
    // at parameter t; true when a span was found. Paths, ellipses,
    // rectangles, polygons, stars and dual stars can be trimmed, unless
    // locked. Searches the top-level shapes of the current document.
    bool FindTrimSpan(Shape* target, qint32 prim, float t);
    // Forgets the shape, its outline, the contour and the crossing shapes.
    void Reset();

    float tolerance = 0.05f; // pick tolerance, world mm
    Shape* shape = nullptr;
    PathShape* path = nullptr; // its outline
    QList<qint32> chain;       // primitives of the picked contour, ascending
    QSet<Shape*> crossingShapes;
    Point2 startPoint; // world
    qint32 clickedPos = -1;
    qint32 startPos = 0; // positions in `chain`
    Point2 endPoint;
    qint32 endPos = 0;
    float startT = 0.0f; // parameters within those primitives
    float endT = 0.0f;
    bool closedChain = false;
};

// Cuts the span out of the path: the shape is replaced by the pieces that
// remain, in one undo step "Trim Path", and with `join` the cut ends are
// joined with the paths they were cut against. The arguments are the
// state's fields after FindTrimSpan.
void TrimPath(ShapeEditState& state, PathShape* path, float startT, const Point2& startPoint, qint32 startPos,
              float endT, const Point2& endPoint, qint32 endPos, const QList<qint32>& chain, bool closedChain,
              bool join);
// The same from the state itself.
void TrimPath(ShapeEditState& state, bool join);
