/*
 * Measures and rescales vectors, in float for Point2 and in double for QPointF, and fills
 * AxisPosition. The length functions square and sum first and compare that sum with a tiny
 * threshold, so a near-zero vector never gets divided by its length. Such a vector has length 0
 * and passes through normalizing unchanged, so callers can't count on a unit result.
 */
#include "CoreGui/foundation/Point2.h"

#include <QDebug>

float Point2::Length() const
{
    const float sq = x * x + y * y;
    // The limit is on the square: lengths below about 3.2e-6 read as 0.
    if (double(sq) < 1e-11)
        return 0.0f;
    return std::sqrt(sq);
}

void Point2::Normalize()
{
    const float sq = x * x + y * y;
    if (double(sq) < 1e-11)
        return;
    const float len = std::sqrt(sq);
    if (len > 1e-9f)
    {
        const float k = 1.0f / len;
        x *= k;
        y *= k;
    }
}

Point2 Point2::Normalized() const
{
    const float sq = x * x + y * y;
    float k = 1.0f;
    if (double(sq) >= 1e-11)
    {
        const float len = std::sqrt(sq);
        if (len > 1e-9f)
            k = 1.0f / len;
    }
    return Point2(x * k, y * k);
}

Point2 Point2::WithLength(float length) const
{
    const float sq = x * x + y * y;
    float k = 1.0f;
    if (double(sq) >= 1e-11)
    {
        const float len = std::sqrt(sq);
        if (len > 1e-9f)
            k = 1.0f / len;
    }
    // (3, 4) to length 10: k is 1/5, then 2, giving (6, 8). Below the threshold k is just
    // `length`, so a zero vector stays zero.
    k *= length;
    return Point2(x * k, y * k);
}

bool Point2::IsNear(const Point2& a, const Point2& b)
{
    return std::fabs(b.x - a.x) < 0.0001f && std::fabs(b.y - a.y) < 0.0001f;
}

bool Point2::IsNear(const Point2& a, const Point2& b, float tolerance)
{
    // Each axis is tested alone and strictly, so a tolerance of 0 matches nothing, not even equal
    // points.
    return std::fabs(b.x - a.x) < tolerance && std::fabs(b.y - a.y) < tolerance;
}

QDebug operator<<(QDebug dbg, const Point2& p)
{
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "Point2(" << p.x << ", " << p.y << ")";
    return dbg;
}

double LengthOf(const QPointF& p)
{
    const double sq = p.x() * p.x() + p.y() * p.y();
    if (sq < 1e-21)
        return 0.0;
    return std::sqrt(sq);
}

void Normalize(QPointF& p)
{
    const double sq = p.x() * p.x() + p.y() * p.y();
    if (sq < 1e-21)
        return;
    const double len = std::sqrt(sq);
    if (len > 1e-21)
        p *= 1.0 / len;
}

QPointF Normalized(const QPointF& p)
{
    const double sq = p.x() * p.x() + p.y() * p.y();
    double k = 1.0;
    if (sq >= 1e-21)
    {
        const double len = std::sqrt(sq);
        if (len > 1e-13)
            k = 1.0 / len;
    }
    return p * k;
}

AxisPosition::AxisPosition(float x, float y)
{
    // Axes not given keep valid == false from the member defaults.
    axis[0] = {x, true};
    axis[1] = {y, true};
}

AxisPosition::AxisPosition(float x, float y, float z)
{
    axis[0] = {x, true};
    axis[1] = {y, true};
    axis[2] = {z, true};
}

AxisPosition::AxisPosition(float x, float y, float z, float u)
{
    axis[0] = {x, true};
    axis[1] = {y, true};
    axis[2] = {z, true};
    axis[3] = {u, true};
}
