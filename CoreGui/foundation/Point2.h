/*
 * Provides the plain value types for plane geometry and machine positions. Point2 does its
 * arithmetic inline and without checks, while the operations that need a square root live in the
 * source file and guard against near-zero vectors. QPointF is the bridge to Qt: converting to it
 * is exact, converting back rounds to float and so must be asked for explicitly. AxisPosition
 * pairs each value with a flag that has to be read first.
 */
#pragma once

#include <QPointF>
#include <cmath>

class QDebug;

// Gaps below this count as zero in the curve gap measurements.
inline constexpr float GeomEpsilon = 1e-5f;

// A 2-D point or vector in millimetres, y axis up.
struct Point2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Point2() = default;
    constexpr Point2(float px, float py) : x(px), y(py) {}
    explicit Point2(const QPointF& p) : x(float(p.x())), y(float(p.y())) {}

    QPointF ToQPointF() const { return QPointF(x, y); }

    float LengthSquared() const { return x * x + y * y; }
    float Length() const;
    void Normalize();
    Point2 Normalized() const;
    Point2 WithLength(float length) const;
    float Dot(const Point2& o) const { return x * o.x + y * o.y; }
    // Positive when `o` lies counterclockwise of this vector with y up: (1, 0) and (0, 1) give 1.
    // Swapping the operands flips the sign.
    float Cross(const Point2& o) const { return x * o.y - y * o.x; }

    static Point2 Lerp(const Point2& a, const Point2& b, float t)
    {
        // `t` isn't clamped, so values outside 0..1 extrapolate: from 2 to 6, t = 0.25 gives 3 and
        // t = 1.5 gives 8.
        return Point2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    static bool IsNear(const Point2& a, const Point2& b);
    static bool IsNear(const Point2& a, const Point2& b, float tolerance);

    constexpr Point2 operator+(const Point2& o) const { return Point2(x + o.x, y + o.y); }
    constexpr Point2 operator-(const Point2& o) const { return Point2(x - o.x, y - o.y); }
    constexpr Point2 operator-() const { return Point2(-x, -y); }
    constexpr Point2 operator*(float s) const { return Point2(x * s, y * s); }
    constexpr Point2 operator/(float s) const { return Point2(x / s, y / s); }
    Point2& operator+=(const Point2& o) { x += o.x; y += o.y; return *this; }
    Point2& operator-=(const Point2& o) { x -= o.x; y -= o.y; return *this; }
    Point2& operator*=(float s) { x *= s; y *= s; return *this; }
    Point2& operator/=(float s) { x /= s; y /= s; return *this; }
    // Exact comparison; use IsNear for computed coordinates.
    constexpr bool operator==(const Point2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Point2& o) const { return !(*this == o); }
};

inline constexpr Point2 operator*(float s, const Point2& p) { return Point2(p.x * s, p.y * s); }

QDebug operator<<(QDebug dbg, const Point2& p);

// Double-precision vector helpers on QPointF.
double LengthOf(const QPointF& p);
void Normalize(QPointF& p);
QPointF Normalized(const QPointF& p);

// An optional four-axis machine position (X, Y, Z, U); an axis whose flag is
// false carries no value.
struct AxisPosition
{
    struct Axis
    {
        float value = 0.0f;
        bool valid = false;
    };
    Axis axis[4];

    AxisPosition() = default;
    AxisPosition(float x, float y);
    AxisPosition(float x, float y, float z);
    AxisPosition(float x, float y, float z, float u);

    // Writing `value` through this reference leaves `valid` as it was; set both.
    Axis& X() { return axis[0]; }
    Axis& Y() { return axis[1]; }
    Axis& Z() { return axis[2]; }
    Axis& U() { return axis[3]; }
    const Axis& X() const { return axis[0]; }
    const Axis& Y() const { return axis[1]; }
    const Axis& Z() const { return axis[2]; }
    const Axis& U() const { return axis[3]; }
};
