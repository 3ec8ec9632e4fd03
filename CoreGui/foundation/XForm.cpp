/*
 * Composes, inverts, decomposes and edits affine matrices in float and double. Rotate and Scale
 * act after the map already held, so they change dx and dy too, while SetRotation overwrites only
 * the linear part. The identity tests compare raw bytes with the static constants and so depend on
 * the member layout.
 */
#include "CoreGui/foundation/XForm.h"

#include <algorithm>
#include <cstring>

// The constructor is constexpr, so both constants are ready before any dynamic initialiser runs.
const XForm XForm::Identity(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
const XFormD XFormD::Identity(1.0, 0.0, 0.0, 1.0, 0.0, 0.0);

// QTransform keeps its translation in m31 and m32. Its projective column is dropped, so only
// affine input survives the conversion.
XForm::XForm(const QTransform& t)
    : m11(float(t.m11())), m12(float(t.m12())), m21(float(t.m21())), m22(float(t.m22())),
      dx(float(t.m31())), dy(float(t.m32()))
{
}

QTransform XForm::ToQTransform() const
{
    return QTransform(double(m11), double(m12), double(m21), double(m22), double(dx), double(dy));
}

// The translation of `a` passes through the linear part of `b`: a shift of 10 times a scale of 2
// gives dx 20, the reverse order gives 10.
XForm XForm::operator*(const XForm& b) const
{
    const XForm& a = *this;
    return XForm(a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
                 a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
                 a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy);
}

QTransform operator*(const XForm& a, const QTransform& b)
{
    const double a11 = a.m11, a12 = a.m12, a21 = a.m21, a22 = a.m22, adx = a.dx, ady = a.dy;
    return QTransform(double(float(a11 * b.m11() + a12 * b.m21())), double(float(a11 * b.m12() + a12 * b.m22())),
                      double(float(a21 * b.m11() + a22 * b.m21())), double(float(a21 * b.m12() + a22 * b.m22())),
                      double(float(adx * b.m11() + ady * b.m21() + b.m31())),
                      double(float(adx * b.m12() + ady * b.m22() + b.m32())));
}

XForm& XForm::operator*=(float f)
{
    m11 *= f;
    m12 *= f;
    m21 *= f;
    m22 *= f;
    dx *= f;
    dy *= f;
    return *this;
}

XForm XForm::Inverted() const
{
    float det = m11 * m22 - m21 * m12;
    // Keeps a singular matrix from dividing by zero; its inverse is large but not exact. A uniform
    // scale below about 1e-5 also falls under this limit, so it gets no true inverse.
    if (std::fabs(det) < 1e-10f)
        det = det < 0.0f ? -1e-10f : 1e-10f;
    const float k = 1.0f / det;
    return XForm(m22 * k, -m12 * k, -m21 * k, m11 * k, (m21 * dy - m22 * dx) * k, -(m11 * dy - m12 * dx) * k);
}

bool XForm::IsIdentity() const
{
    // Stricter than operator==, since -0.0 and 0.0 differ in their bytes. SetRotation(0) stores
    // -0.0 in m12, so the result equals Identity but fails this test.
    return std::memcmp(this, &Identity, sizeof(XForm)) == 0;
}

bool XForm::IsTranslationOnly() const
{
    // Covers m11, m12, m21 and m22, which must stay the first four members.
    return std::memcmp(this, &Identity, 4 * sizeof(float)) == 0;
}

// Scale is the length of each row, and a mirrored matrix (negative determinant) shows as a
// negative scale.y. Rotation is read from m21 and m11, matching SetRotation. Shear is the angle
// between the rows less a right angle: rows (1, 0) and (1, 1) give 0.785 - 1.571 = -0.785, and
// perpendicular rows give 0.
void XForm::Decompose(float& rotation, Point2& translation, Point2& scale, float& shear) const
{
    scale.x = std::sqrt(m11 * m11 + m12 * m12);
    scale.y = std::sqrt(m21 * m21 + m22 * m22);
    if (m22 * m11 - m21 * m12 < 0.0f)
        scale.y = -scale.y;
    rotation = std::atan2(m21, m11);
    translation = Point2(dx, dy);
    // A zero row has no angle to the other; a rounding cosine past +-1 would give NaN.
    const float norm = std::sqrt((m21 * m21 + m22 * m22) * (m11 * m11 + m12 * m12));
    // Written as a negation so that a NaN norm takes this way out as well.
    if (!(norm > 0.0f))
    {
        shear = 0.0f;
        return;
    }
    const float c = std::clamp((m22 * m12 + m21 * m11) / norm, -1.0f, 1.0f);
    shear = std::acos(c) - 1.5707964f;
}

void XForm::Rotate(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Both results are computed before either is stored, because each needs the old u and v.
    auto rot = [c, s](float& u, float& v) {
        const float nu = u * c + v * s;
        const float nv = v * c - u * s;
        u = nu;
        v = nv;
    };
    rot(m11, m12);
    rot(m21, m22);
    rot(dx, dy);
}

// Discards any scale or shear held before; dx and dy stay.
void XForm::SetRotation(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    m11 = c;
    m12 = -s;
    m21 = s;
    m22 = c;
}

void XForm::Scale(float sx, float sy)
{
    // sx multiplies everything that feeds the output x, and sy everything that feeds the output y,
    // translation included.
    m11 *= sx;
    m21 *= sx;
    dx *= sx;
    m12 *= sy;
    m22 *= sy;
    dy *= sy;
}

XFormD XFormD::operator*(const XFormD& b) const
{
    const XFormD& a = *this;
    return XFormD(a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
                  a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
                  a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy);
}

XFormD XFormD::Inverted() const
{
    double det = m11 * m22 - m21 * m12;
    // Uses the same limit as the float version, so the extra precision does not widen the range of
    // invertible scales.
    if (std::fabs(det) < 1e-10)
        det = det < 0.0 ? -1e-10 : 1e-10;
    const double k = 1.0 / det;
    return XFormD(m22 * k, -m12 * k, -m21 * k, m11 * k, (m21 * dy - m22 * dx) * k, -(m11 * dy - m12 * dx) * k);
}

// Turns in the same sense as XForm::Rotate, which keeps edits in either precision in agreement.
void XFormD::Rotate(double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    auto rot = [c, s](double& u, double& v) {
        const double nu = u * c + v * s;
        const double nv = v * c - u * s;
        u = nu;
        v = nv;
    };
    rot(m11, m12);
    rot(m21, m22);
    rot(dx, dy);
}

bool XFormD::IsIdentity() const
{
    return std::memcmp(this, &Identity, sizeof(XFormD)) == 0;
}
