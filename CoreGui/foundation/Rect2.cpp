/*
 * Builds, grows and tests axis-aligned rectangles stored as a smallest corner plus a size. The far
 * edges are recomputed as x + width and y + height on each use, so float rounding there decides
 * the border cases. Unite and UniteEach both grow through Include, which leaves a rectangle
 * untouched when it already holds the point.
 */
#include "CoreGui/foundation/Rect2.h"

#include <algorithm>

Rect2::Rect2(const Point2& a, const Point2& b)
{
    x = b.x > a.x ? a.x : b.x;
    y = b.y > a.y ? a.y : b.y;
    width = std::fabs(b.x - a.x);
    height = std::fabs(b.y - a.y);
}

Rect2 Rect2::FromCorners(float x1, float y1, float x2, float y2)
{
    return Rect2(std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
}

void Rect2::Inflate(float d)
{
    x -= d;
    y -= d;
    // A negative `d` shrinks and can push the size below zero: width 4 with d = -3 becomes -2.
    width += 2 * d;
    height += 2 * d;
}

bool Rect2::Contains(const Point2& p) const
{
    return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height;
}

bool Rect2::Contains(const Point2& p, float m) const
{
    return x - m <= p.x && p.x <= x + width + m && y - m <= p.y && p.y <= y + height + m;
}

bool Rect2::Contains(const Rect2& o) const
{
    // Two opposite corners are enough, as long as the size of `o` isn't negative.
    return Contains(Point2(o.x, o.y)) && Contains(Point2(o.x + o.width, o.y + o.height));
}

bool Rect2::Contains(const Rect2& o, float m) const
{
    const Rect2 grown(x - m, y - m, width + 2 * m, height + 2 * m);
    return grown.Contains(o);
}

bool Rect2::Intersects(const Rect2& o) const
{
    // Strict comparisons, so rectangles that merely touch do intersect.
    if (x > o.x + o.width || y > o.y + o.height || o.x > x + width || o.y > y + height)
        return false;
    return true;
}

bool Rect2::Intersects(const Rect2& o, float m) const
{
    if (x > o.x + o.width + m || y > o.y + o.height + m || o.x > x + width + m || o.y > y + height + m)
        return false;
    return true;
}

void Rect2::Include(const Point2& p)
{
    // Returning early keeps the size bit for bit; recomputing it could round differently. A
    // default rectangle counts as the point (0, 0), so growing from one always takes in the
    // origin.
    if (Contains(p))
        return;
    const float nx = std::min(x, p.x);
    const float ny = std::min(y, p.y);
    // Needs the old x and y, so these are stored last. x = 2, width = 3 and p.x = 0 give nx = 0
    // and width 5.
    width = std::max(p.x, x + width) - nx;
    height = std::max(p.y, y + height) - ny;
    x = nx;
    y = ny;
}

void Rect2::Unite(const Rect2& o)
{
    Include(Point2(o.x, o.y));
    Include(Point2(o.x + o.width, o.y + o.height));
}

void Rect2::UniteEach(const Rect2* boxes, size_t count)
{
    // The far edges as Contains works them out, kept while nothing changes.
    float right = x + width;
    float top = y + height;
    for (size_t i = 0; i < count; ++i)
    {
        const Rect2& o = boxes[i];
        const float oRight = o.x + o.width;
        const float oTop = o.y + o.height;
        // True exactly when both Include calls in Unite would return early.
        if (x <= o.x && o.x <= right && y <= o.y && o.y <= top && x <= oRight && oRight <= right && y <= oTop &&
            oTop <= top)
            continue;
        Unite(o);
        // Unite may have moved any edge, so both cached ones are refreshed before the next box.
        right = x + width;
        top = y + height;
    }
}

Point2 Rect2::ClampPoint(const Point2& p) const
{
    // min/max rather than std::clamp: an inflated rectangle may have a negative size.
    return Point2(std::max(x, std::min(p.x, x + width)), std::max(y, std::min(p.y, y + height)));
}

Point2 Rect2::AnchorPoint(int h, int v) const
{
    h = std::clamp(h, 0, 2);
    v = std::clamp(v, 0, 2);
    Point2 r;
    switch (h)
    {
    case 0: r.x = x; break;
    case 1: r.x = x + width * 0.5f; break;
    default: r.x = x + width; break;
    }
    switch (v)
    {
    // v counts downwards from the top edge, as y points up: in a 10 by 4 box at the origin, h = 2
    // and v = 0 give (10, 4).
    case 0: r.y = y + height; break;
    case 1: r.y = y + height * 0.5f; break;
    default: r.y = y; break;
    }
    return r;
}

std::array<Point2, 4> Rect2::GetCorners() const
{
    // Counterclockwise from the smallest corner, with y up.
    return {Point2(x, y), Point2(x + width, y), Point2(x + width, y + height), Point2(x, y + height)};
}

std::array<QPointF, 4> Rect2::GetCornersF() const
{
    const auto c = GetCorners();
    return {c[0].ToQPointF(), c[1].ToQPointF(), c[2].ToQPointF(), c[3].ToQPointF()};
}
