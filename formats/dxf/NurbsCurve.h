#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

// One non-uniform rational B-spline of a drawing file, in millimetres: its
// conversion into cubic Bezier pieces where that is exact, and its
// evaluation and sampling otherwise.
struct NurbsCurve
{
    qint32 degree = 0;
    bool periodic = false;
    // A closed periodic curve that holds its wrapped control points: its
    // unclamped knot vector is used as written, over knots degree .. n.
    bool wrapped = false;
    double start = 0.0;
    double range = 0.0;
    QList<QPointF> points;
    QList<double> weights;
    QList<double> knots;
    QList<Point2> sampled;
    QList<Point2> beziers; // four points per piece

    // Lines for the debug log (reasons a direct conversion failed).
    QStringList* log = nullptr;

    // Whether the record describes a curve at all: a degree of 1 or more
    // below the point count, the knot count the points and degree need,
    // finite values and positive weights. `reason` tells why not.
    bool IsValid(QString& reason) const;
    // Clamps the knot vector, sets the parameter range, completes the
    // weights and, for a periodic curve, wraps the first points round. A
    // closed periodic curve whose knots are unclamped and uniform already
    // holds its wrapped points and keeps its knots.
    void Prepare(bool periodicCurve, bool closedCurve = false);
    bool ToBeziers();
    bool InsertKnot(double t);
    Point2 Evaluate(double u) const;
    double Basis(qint32 i, qint32 p, double t) const;
    static qint32 FindSpan(double t, const QList<double>& knots, qint32 low, qint32 high);
    void Sample(float tolerance, bool periodicCurve);

    static constexpr int MaxSubdivisionDepth = 20;

private:
    // Turns an unclamped knot vector into the clamped one of the same curve
    // over the parameter range (knot insertion, exact for unit weights).
    bool ClampToRange();
    void Subdivide(const Point2& a, const Point2& b, double u0, double u1, float tolerance, int depth);
    void Note(const QString& text) const;
};
