/*
 * Provides affine maps as plain values in float and double, identity by default, with conversions
 * to and from QTransform. The converting constructors are explicit, so a change of precision shows
 * in the calling code. SetRotation, SetTranslation and SetShear overwrite elements, while
 * Translate, Rotate and Scale add a step after the current map. Order therefore matters: Translate
 * by 10 and then Scale by 2 leaves dx at 20, the reverse leaves 10.
 */
#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QTransform>

// 2x3 affine transform in the row-vector convention of QTransform:
// (x, y) maps to (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy). A*B applies A first.
struct XForm
{
    // The byte comparisons in IsIdentity and IsTranslationOnly rely on this order, linear part
    // first. A further member would take part in IsIdentity as well.
    float m11 = 1.0f, m12 = 0.0f, m21 = 0.0f, m22 = 1.0f, dx = 0.0f, dy = 0.0f;

    static const XForm Identity;

    constexpr XForm() = default;
    constexpr XForm(float a11, float a12, float a21, float a22, float tx, float ty)
        : m11(a11), m12(a12), m21(a21), m22(a22), dx(tx), dy(ty)
    {
    }
    explicit XForm(const QTransform& t);

    static XForm FromTranslation(const Point2& t) { return XForm(1, 0, 0, 1, t.x, t.y); }
    static XForm FromScale(float s) { return XForm(s, 0, 0, s, 0, 0); }

    QTransform ToQTransform() const;

    Point2 Map(const Point2& p) const { return Point2(p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy); }
    // Leaves out dx and dy, as directions and differences between points do not move with a
    // translation.
    Point2 MapVector(const Point2& v) const { return Point2(v.x * m11 + v.y * m21, v.x * m12 + v.y * m22); }

    XForm operator*(const XForm& b) const;
    // Applies `b` after the current map. The product is complete before the assignment, so `t *=
    // t` works.
    XForm& operator*=(const XForm& b) { return *this = *this * b; }
    XForm& operator*=(float f);

    XForm Inverted() const;
    bool IsIdentity() const;
    bool IsTranslationOnly() const;
    void Decompose(float& rotation, Point2& translation, Point2& scale, float& shear) const;

    void Rotate(float radians);
    void SetRotation(float radians);
    void SetTranslation(const Point2& t) { dx = t.x; dy = t.y; }
    void Translate(const Point2& d) { dx += d.x; dy += d.y; }
    void SetShear(const Point2& s) { SetShear(s.x, s.y); }
    // Overwrites both off-diagonal elements, including what a rotation put there, and keeps m11
    // and m22. On the identity, a shx of 1 maps (0, 1) to (1, 1).
    void SetShear(float shx, float shy) { m21 = shx; m12 = shy; }
    void Scale(const Point2& s) { Scale(s.x, s.y); }
    void Scale(float sx, float sy);

    bool operator==(const XForm& o) const
    {
        // Exact comparison with no tolerance; a matrix that holds a NaN is unequal even to itself.
        return m11 == o.m11 && m12 == o.m12 && m21 == o.m21 && m22 == o.m22 && dx == o.dx && dy == o.dy;
    }
    bool operator!=(const XForm& o) const { return !(*this == o); }
};

// The product with a QTransform's affine part as the second factor, evaluated
// in double and rounded to float per element.
QTransform operator*(const XForm& a, const QTransform& b);

// Double-precision twin of XForm.
struct XFormD
{
    double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0, dx = 0.0, dy = 0.0;

    static const XFormD Identity;

    constexpr XFormD() = default;
    constexpr XFormD(double a11, double a12, double a21, double a22, double tx, double ty)
        : m11(a11), m12(a12), m21(a21), m22(a22), dx(tx), dy(ty)
    {
    }
    // Widening float to double is exact, so nothing is lost here.
    explicit XFormD(const XForm& f) : m11(f.m11), m12(f.m12), m21(f.m21), m22(f.m22), dx(f.dx), dy(f.dy) {}
    explicit XFormD(const QTransform& t)
        : m11(t.m11()), m12(t.m12()), m21(t.m21()), m22(t.m22()), dx(t.m31()), dy(t.m32())
    {
    }

    QTransform ToQTransform() const { return QTransform(m11, m12, m21, m22, dx, dy); }
    QPointF Map(const QPointF& p) const
    {
        return QPointF(p.x() * m11 + p.y() * m21 + dx, p.x() * m12 + p.y() * m22 + dy);
    }

    XFormD operator*(const XFormD& b) const;
    XFormD Inverted() const;
    void Rotate(double radians);
    // Moves in output coordinates: the shift is not scaled or turned by the linear part.
    void Translate(const QPointF& d) { dx += d.x(); dy += d.y(); }
    bool IsIdentity() const;
};
