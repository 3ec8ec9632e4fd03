#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QList>
#include <QPointF>

#include <functional>

// Curve and line geometry for outlines. A cubic curve is passed as four
// points P0, C1, C2, P3 (a "curve" argument points at the first of them).
// Nothing here reports errors: degenerate input gives false, 0, -1 roots or
// nothing appended. Output parameters may be null where noted.

using CurvePointList = QList<Point2>;

// Evaluation and splitting.
Point2 BezierPoint(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, float t);
Point2 BezierTangent(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, float t);
// Writes P0, L1, L2, M, R1, R2, P3: left piece out[0..3], right piece out[3..6].
void BezierSplit(const Point2* curve, float t, Point2* out7);
void BezierSplitHalf(const Point2* curve, Point2* left4, Point2* right4);
// The part between t0 and t1, running from t0 to t1.
void BezierSegment(const Point2* curve, float t0, float t1, Point2* out4);
bool BezierIsFlat(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, float tol2);

// Flattening: appends P0, interior points along the curve, then P3.
void FlattenBezier(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, float tolerance,
                   CurvePointList& list);
void FlattenBezier(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, double tolerance,
                   QList<QPointF>& list);
// The same without the points inside the pieces that `skip` turns down,
// given their four control points: those points, and every line between
// two of them or to the piece's ends, lie in the piece's box.
void FlattenBezier(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, double tolerance,
                   QList<QPointF>& list,
                   const std::function<bool(const QPointF&, const QPointF&, const QPointF&, const QPointF&)>& skip);
// Grows box by every point FlattenBezier gives for the curve, in its order,
// without making the list: the box ends as including each point would leave it.
void IncludeFlattenedBezier(Rect2& box, const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3,
                            float tolerance);

// The smallest and largest coordinates of points, exactly as they are (a
// Rect2 keeps a width, which rounds), and whether every one was finite.
struct PointExtremes
{
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    bool started = false;
    bool finite = true;

    void Include(const Point2& p);
    bool Contains(const Point2& p) const
    {
        return started && minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY;
    }
};
// The extremes of every point IncludeFlattenedBezier would add to a box.
void IncludeFlattenedBezier(PointExtremes& box, const Point2& p0, const Point2& c1, const Point2& c2,
                            const Point2& p3, float tolerance);

// Adaptive flattening for drawing: splits at the middle while the curve's
// midpoint lies more than the tolerance (squared) from the chord's, or, on
// the first call, while the chord is longer than twice that; appends the
// midpoints in order, never the end points. At most 16 levels deep.
void SubdivideCurveMidpoints(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3,
                             double toleranceSq, bool first, QList<QPointF>& out);

// Closest point and nearness.
float BezierClosestParam(int passes, const Point2& point, float lo, float hi, int samples, const Point2* curve);
float BezierClosestPoint(const Point2& point, const Point2* curve, float* t);
bool BezierNearPoint(const Point2& point, const Point2* curve, float tol, int depth = 0);

// Distances. The line forms divide by the squared length of ab: callers pass
// two distinct points.
float DistanceToLine(const Point2& p, const Point2& a, const Point2& b);
float DistanceToLine(const Point2& p, const Point2& a, const Point2& b, float* t);
double DistanceToLine(const QPointF& p, const QPointF& a, const QPointF& b);
double DistanceToLine(const QPointF& p, const QPointF& a, const QPointF& b, double* t);
float DistanceToSegment(const Point2& p, const Point2& a, const Point2& b);
float MaxChordDeviation(const CurvePointList& points);

// Lines, segments and rectangles.
bool IntersectLines(const Point2& a1, const Point2& a2, const Point2& b1, const Point2& b2, Point2* point);
bool IntersectLines(const QPointF& a1, const QPointF& a2, const QPointF& b1, const QPointF& b2, QPointF* point);
bool IntersectSegments(const Point2& a, const Point2& b, const Point2& c, const Point2& d, Point2* point);
bool IntersectSegments(const Point2& a, const Point2& b, const Point2& c, const Point2& d, Point2* point, float* u,
                       float* v);
bool SegmentIntersectsRect(const Point2& a, const Point2& b, const Rect2& rect);
bool XAtY(Point2 a, Point2 b, float* x, float y);
bool YAtX(Point2 a, Point2 b, float* y, float x);
bool HorizontalGap(const Point2& a, const Point2& b, const Point2& c, const Point2& d, float* gap);
bool VerticalGap(const Point2& a, const Point2& b, const Point2& c, const Point2& d, float* gap);

// Curve intersections. Roots of a*t^3 + b*t^2 + c*t + d in [0, 1], ascending,
// followed by -1 for each missing one.
void SolveCubicUnit(float a, float b, float c, float d, float* roots3);
bool IntersectSegmentBezier(const Point2& a, const Point2& b, const Point2* curve, CurvePointList& points,
                            QList<float>& params);
bool SegmentTouchesBezier(const Point2& a, const Point2& b, const Point2* curve, CurvePointList& points,
                          QList<float>& params);
bool BezierBoundsOverlap(const Point2* curveA, const Point2* curveB);
// params receives parameters on A, mapped into t0..t1.
bool IntersectBeziers(const Point2* curveA, const Point2* curveB, float tol, CurvePointList& points,
                      QList<float>& params, float t0, float t1);
bool IntersectBeziersStep(const Point2* curveA, const Point2* curveB, float tol, CurvePointList& points,
                          QList<float>& params, float t0, float t1, int depth);
bool BezierSelfIntersections(const Point2* curve, float tol, CurvePointList& points, QList<float>& params);
// Polishes an approximate crossing of two cubics (a line passes as the cubic
// with handles at its thirds) by Newton steps in double precision: ta and tb
// are the parameters on a and b, point the crossing. False, everything left
// as it was, when the steps do not settle near the start.
bool RefineCurveCrossing(const Point2* a, const Point2* b, float& ta, float& tb, Point2& point);
// The four points of the segment p-q as a cubic of the same parametrisation.
void LineAsBezier(const Point2& p, const Point2& q, Point2* out4);

// Arcs.
bool FitArcToBezier(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, QPointF* centre,
                    double* radius);
bool FitArcToBezier(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, Point2* centre,
                    float* radius);
// The arc test under the name the measure window and the dialogs use: start
// p0, handles c0 and c1, end p1; outputs written only when it answers true.
bool FitArcToCubic(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1, Point2& centre,
                   float& radius);
void AppendArcPiece(const Point2& centre, float radius, float a0, float a1, CurvePointList& list);
// Returns the number of four-point pieces in the list afterwards.
int AppendArcAsBeziers(const Point2& centre, float radius, float startAngle, float endAngle, CurvePointList& list);
// Returns the fit value: the largest radial error, or 1e23 when no circle fits.
float FitCircleToPoints(const CurvePointList& points, Point2* centre, float* radius, float* error);
