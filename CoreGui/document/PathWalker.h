#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QtGlobal>

class PathShape;
class Shape;

// A cursor that moves along a shape's outline by distance. Callers start it,
// read the position and advance until the advance answers false.
class PathWalker
{
public:
    PathWalker() = default;

    // Binds to the shape's outline (Shape::GetPath) at its first point.
    // `wrap` is left alone: callers set it for closed contours.
    void Start(Shape* shape);

    // Moves d in path units, measuring every primitive by its chord (meant
    // for line-only paths). False once the end of the last primitive is
    // passed, also when `wrap` carries the walk on from primitive 0.
    bool Advance(float d, bool allowNegative = false);
    // Moves d in world units (the path's own transform applied), following
    // cubic curves. Without `wrap`, false when the outline ends first; the
    // walker then stands at the start of primitive 0.
    bool AdvanceAlongContour(float d, bool allowNegative = false);

    // The current point through the path's own transform. False (out
    // untouched) without a current primitive of a known type.
    bool GetPosition(Point2& out) const;
    Point2 GetPosition() const;
    // The point and the unnormalised direction there: a line's end minus its
    // start, a curve's derivative; both through the path's transform.
    bool GetPositionAndDirection(Point2& point, Point2& direction) const;

    // Adds what is left of the current primitive to `distance` and moves to
    // the start of the next one; after the last, back to primitive 0 with
    // false. Sets newContour when the next one starts elsewhere.
    bool NextPrimitive();
    // The current primitive's world length: a line's chord, a curve's
    // CubicLength; 0 without a current primitive.
    float CurrentPrimitiveLength() const;
    // The last primitive's end point and its direction there (world).
    bool GetEndPointAndDirection(Point2& point, Point2& direction) const;

    // Moves t along the cubic p[0..3] (world points) by up to d, measured by
    // chords of equal parameter steps; returns the distance covered.
    static double AdvanceOnCubic(const Point2* p, float& t, double d);
    // Length of the cubic p[0..3] (world points): the chords of equal
    // parameter steps, the step halved from a third until the curve is flat
    // within 0.001 mm over two steps, at most 20 times.
    static double CubicLength(const Point2* p);

    // --- fields ---
    PathShape* path = nullptr; // not owned
    float distance = 0.0f;     // AdvanceAlongContour adds only what lines cover
    float segDistance = 0.0f;  // covered inside the current line primitive
    float t = 0.0f;            // parameter in the current primitive
    qint32 prim = 0;
    bool newContour = true;
    bool wrap = false;

private:
    bool WorldCurve(qint32 index, Point2* out4) const;
    float WorldChord(qint32 index) const;
    bool ZeroLength(qint32 index) const;
    // One straight piece of length L: true when the move of `rest` ends
    // inside it (t set there); otherwise the piece is used up and `rest`,
    // `lap` and `distance` account for what was left of it.
    bool StepAlongLine(float L, double& rest, double& lap);
};
