/*
 * Composes and applies 3D affine transforms that act on row vectors, and grows axis-aligned boxes
 * around points. In a * b the left operand acts first, so mapping through the product equals
 * mapping through a and then through b. Scale and RotateEuler change the transform in place and
 * act after what it already holds, its translation included.
 */
#include "CoreGui/foundation/XForm3D.h"

#include <algorithm>
#include <cmath>

const XForm3D XForm3D::Identity{};

bool Box3::Contains(const Point3& p) const
{
    return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height && z <= p.z && p.z <= z + depth;
}

// A default box holds the origin, so a box around other points has to start from Box3(p).
void Box3::Include(const Point3& p)
{
    if (Contains(p))
        return;
    const float nx = std::min(x, p.x), ny = std::min(y, p.y), nz = std::min(z, p.z);
    // The far edge needs the old corner, so x, y and z are replaced last. With x = 2, width = 3
    // and p.x = 7, the width becomes max(7, 5) - 2 = 5.
    width = std::max(p.x, x + width) - nx;
    height = std::max(p.y, y + height) - ny;
    depth = std::max(p.z, z + depth) - nz;
    x = nx;
    y = ny;
    z = nz;
}

XForm3D XForm3D::FromTranslation(const Point3& t)
{
    XForm3D r;
    r.m[9] = t.x;
    r.m[10] = t.y;
    r.m[11] = t.z;
    return r;
}

XForm3D XForm3D::FromScale(float s)
{
    XForm3D r;
    r.m[0] = r.m[4] = r.m[8] = s;
    return r;
}

XForm3D XForm3D::operator*(const XForm3D& b) const
{
    XForm3D r;
    // Rows 0..2 are the linear part, row 3 the translation; the translation
    // row picks up b's translation.
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 3; ++col)
        {
            float v = m[row * 3 + 0] * b.m[0 + col] + m[row * 3 + 1] * b.m[3 + col] + m[row * 3 + 2] * b.m[6 + col];
            if (row == 3)
                v += b.m[9 + col];
            r.m[row * 3 + col] = v;
        }
    }
    return r;
}

Point3 XForm3D::Map(const Point3& p) const
{
    return Point3(p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
                  p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]);
}

void XForm3D::Scale(float sx, float sy, float sz)
{
    for (int row = 0; row < 4; ++row)
    {
        m[row * 3 + 0] *= sx;
        m[row * 3 + 1] *= sy;
        m[row * 3 + 2] *= sz;
    }
}

void XForm3D::RotateEuler(float ax, float ay, float az)
{
    const float angles[3] = {ax, ay, az};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (angles[axis] == 0.0f)
            continue;
        const float a = angles[axis] * 0.017453292f;
        const float c = std::cos(a), s = std::sin(a);
        XForm3D r;
        if (axis == 0)
        {
            // A quarter turn about X takes (0, 1, 0) to row 1, (0, 0, -1), so a positive angle
            // turns +Y towards -Z; about Z it turns +X towards -Y.
            const float rows[9] = {1, 0, 0, 0, c, -s, 0, s, c};
            std::copy(rows, rows + 9, r.m);
        }
        else if (axis == 1)
        {
            const float rows[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
            std::copy(rows, rows + 9, r.m);
        }
        else
        {
            const float rows[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
            std::copy(rows, rows + 9, r.m);
        }
        *this = *this * r;
    }
}
