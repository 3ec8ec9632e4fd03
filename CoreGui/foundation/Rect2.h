#pragma once

#include "CoreGui/foundation/Point2.h"

#include <array>

// Axis-aligned rectangle: (x, y) is the corner with the smallest coordinates.
// Edges belong to the rectangle in every containment and overlap test.
struct Rect2
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect2() = default;
    constexpr Rect2(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}
    Rect2(const Point2& a, const Point2& b);
    explicit Rect2(const Point2& p) : x(p.x), y(p.y) {}

    static Rect2 FromPoints(const Point2& a, const Point2& b) { return Rect2(a, b); }
    static Rect2 FromCorners(float x1, float y1, float x2, float y2);

    float Right() const { return x + width; }
    float Top() const { return y + height; }
    Point2 Center() const { return Point2(x + width * 0.5f, y + height * 0.5f); }

    void Inflate(float d);
    bool Contains(const Point2& p) const;
    bool Contains(const Point2& p, float margin) const;
    bool Contains(const Rect2& o) const;
    bool Contains(const Rect2& o, float margin) const;
    bool Intersects(const Rect2& o) const;
    bool Intersects(const Rect2& o, float margin) const;
    void Include(const Point2& p);
    void Unite(const Rect2& o);
    // Unites the `count` boxes at `boxes` in turn, to the same last bit as
    // Unite does one after another, at the cost of a compare for a box
    // this one holds already.
    void UniteEach(const Rect2* boxes, size_t count);
    Point2 ClampPoint(const Point2& p) const;
    // h and v pick one of the nine anchors; indices outside 0..2 are clamped.
    Point2 AnchorPoint(int h, int v) const;
    std::array<Point2, 4> GetCorners() const;
    std::array<QPointF, 4> GetCornersF() const;

    bool operator==(const Rect2& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const Rect2& o) const { return !(*this == o); }
};
