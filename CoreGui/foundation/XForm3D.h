#pragma once

struct Point3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Point3() = default;
    constexpr Point3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    constexpr bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Minimum corner plus extents.
struct Box3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float width = 0.0f, height = 0.0f, depth = 0.0f;

    constexpr Box3() = default;
    explicit constexpr Box3(const Point3& p) : x(p.x), y(p.y), z(p.z) {}

    bool Contains(const Point3& p) const;
    void Include(const Point3& p);
};

// Row-major 3x3 linear part (m[0..8]) and a translation row (m[9..11]);
// a point maps to p*M + t.
struct XForm3D
{
    float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    static const XForm3D Identity;

    static XForm3D FromTranslation(const Point3& t);
    static XForm3D FromScale(float s);

    XForm3D operator*(const XForm3D& b) const;
    Point3 Map(const Point3& p) const;
    void Scale(float sx, float sy, float sz);
    // Angles in degrees, applied X then Y then Z, each after the transform.
    void RotateEuler(float ax, float ay, float az);
};
