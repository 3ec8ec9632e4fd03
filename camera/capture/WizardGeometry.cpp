#include "camera/capture/WizardGeometry.h"

#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/MatConvert.h"

#include <algorithm>
#include <cmath>

QPolygonF PointsToPolygonF(QList<cv::Point2f> points, float scale, const QPointF& offset)
{
    QPolygonF polygon;
    polygon.reserve(points.size());
    for (const cv::Point2f& p : points)
    {
        if (std::isnan(p.x) || std::isnan(p.y))
            continue;
        // The product rounds to float before the offset is added.
        const float sx = p.x * scale;
        const float sy = p.y * scale;
        polygon.append(QPointF(double(sx) + offset.x(), double(sy) + offset.y()));
    }
    return polygon;
}

cv::Mat MatFromQImage(const QImage& image, bool colour)
{
    cv::Mat matrix;
    QSize copied;
    QImageToMat(image, matrix, copied, colour, false);
    return matrix;
}

QList<cv::Point2f> RectToCornerPoints(const Rect2& rect)
{
    const float right = rect.x + rect.width;
    const float bottom = rect.y + rect.height;
    return {cv::Point2f(rect.x, rect.y), cv::Point2f(right, rect.y), cv::Point2f(right, bottom),
            cv::Point2f(rect.x, bottom)};
}

namespace
{
// The side of p against the line through a and b, with a dead zone of 1e-8;
// NaN counts as on the line.
int Side(cv::Point2f p, cv::Point2f a, cv::Point2f b)
{
    const double d = double(a.x - p.x) * double(b.y - p.y) - double(a.y - p.y) * double(b.x - p.x);
    if (d > 1e-8)
        return 1;
    if (d < -1e-8)
        return -1;
    return 0;
}
} // namespace

QList<cv::Point2f> ClipPolygonToLineSide(const QList<cv::Point2f>& polygon, cv::Point2f a, cv::Point2f b)
{
    QList<cv::Point2f> result;
    if (polygon.isEmpty())
        return result;
    const int origin = Side(cv::Point2f(0.0f, 0.0f), a, b);
    result.append(polygon.first());
    bool previousInside = true;
    const QPointF la(double(a.x), double(a.y));
    const QPointF lb(double(b.x), double(b.y));
    for (qsizetype i = 1; i < polygon.size(); ++i)
    {
        const cv::Point2f prev = polygon[i - 1];
        const cv::Point2f cur = polygon[i];
        const bool inside = Side(cur, a, b) == origin;
        if (inside != previousInside)
        {
            QPointF crossing;
            if (IntersectLines(la, lb, QPointF(double(prev.x), double(prev.y)),
                               QPointF(double(cur.x), double(cur.y)), &crossing))
                result.append(cv::Point2f(float(crossing.x()), float(crossing.y())));
        }
        if (inside)
            result.append(cur);
        previousInside = inside;
    }
    return result;
}

QList<cv::Point2f> ClipPolygonSymmetric(const QList<cv::Point2f>& polygon, cv::Point2f a, cv::Point2f b)
{
    QList<cv::Point2f> result = ClipPolygonToLineSide(polygon, a, b);
    result = ClipPolygonToLineSide(result, cv::Point2f(-a.x, a.y), cv::Point2f(-b.x, b.y));
    result = ClipPolygonToLineSide(result, cv::Point2f(a.x, -a.y), cv::Point2f(b.x, -b.y));
    return ClipPolygonToLineSide(result, cv::Point2f(-a.x, -a.y), cv::Point2f(-b.x, -b.y));
}

cv::Point2f PolygonCentroid(QList<cv::Point2f> polygon)
{
    const qsizetype n = polygon.size();
    if (n == 0)
        return cv::Point2f(0.0f, 0.0f);
    if (n == 1)
        return polygon[0];
    if (n == 2)
        return (polygon[0] + polygon[1]) * 0.5f;
    const cv::Point2f p0 = polygon[0];
    double area2 = 0.0;
    cv::Point2f sum(0.0f, 0.0f);
    for (qsizetype i = 1; i + 1 < n; ++i)
    {
        const cv::Point2f a = polygon[i];
        const cv::Point2f b = polygon[i + 1];
        const double cross = double(a.x - p0.x) * double(b.y - p0.y) - double(b.x - p0.x) * double(a.y - p0.y);
        area2 += cross;
        const cv::Point2f c = p0 + a + b;
        sum += cv::Point2f(float(cross * (double(c.x) / 3.0)), float(cross * (double(c.y) / 3.0)));
    }
    if (area2 != 0.0)
        return cv::Point2f(float(double(sum.x) / area2), float(double(sum.y) / area2));
    cv::Point2f mean(0.0f, 0.0f);
    for (const cv::Point2f& p : std::as_const(polygon))
        mean += p;
    return mean / float(n);
}

namespace
{
int SignWithDeadZone(double v)
{
    return v > 1e-8 ? 1 : (v < -1e-8 ? -1 : 0);
}
} // namespace

cv::Rect2f LargestCentredRect(QList<cv::Point2f> polygon, cv::Point2f centre)
{
    float w = 0.0f;
    float h = 0.0f;
    for (const cv::Point2f& p : std::as_const(polygon))
    {
        w = std::max(w, std::ceil(std::abs(p.x - centre.x)));
        h = std::max(h, std::ceil(std::abs(p.y - centre.y)));
    }
    QList<cv::Point2f> r{{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}, {0.0f, 0.0f}};
    if (polygon.size() >= 2)
    {
        const cv::Point2f p0 = polygon[0];
        const cv::Point2f p1 = polygon[1];
        const int s = SignWithDeadZone(double(p1.y) * double(p0.x) - double(p0.y) * double(p1.x));
        cv::Point2f prev = polygon.last() - centre;
        for (const cv::Point2f& p : std::as_const(polygon))
        {
            const cv::Point2f cur = p - centre;
            r = s == -1 ? ClipPolygonSymmetric(r, prev, cur) : ClipPolygonSymmetric(r, cur, prev);
            prev = cur;
        }
    }
    cv::Point2f best(0.0f, 0.0f);
    double bestProduct = 0.0;
    const qsizetype n = r.size();
    for (qsizetype i = 1; i + 2 < n; ++i)
    {
        const cv::Point2f a = r[i];
        const cv::Point2f b = r[i + 1];
        const double dx = double(b.x) - double(a.x);
        const double dy = double(b.y) - double(a.y);
        const double length = std::sqrt(dx * dx + dy * dy);
        cv::Point2f candidate;
        if (length < 0.0001)
        {
            candidate = a;
        }
        else if (a.y == b.y || a.x == b.x)
        {
            const double da = double(a.x) * double(a.x) + double(a.y) * double(a.y);
            const double db = double(b.x) * double(b.x) + double(b.y) * double(b.y);
            candidate = da > db ? a : b;
        }
        else
        {
            // The line's axis crossings; the point of largest x * y on it
            // is half way to both.
            const double xi = double(a.x) - double(a.y) * dx / dy;
            const double yi = double(a.y) - double(a.x) * dy / dx;
            const double mx = xi / 2.0;
            const double my = yi / 2.0;
            const double t = ((mx - double(a.x)) * dx + (my - double(a.y)) * dy) / (length * length);
            if (t <= 0.0)
                candidate = a;
            else if (t >= 1.0)
                candidate = b;
            else
                candidate = cv::Point2f(float(mx), float(my));
        }
        const double product = double(candidate.x) * double(candidate.y);
        if (product > bestProduct)
        {
            bestProduct = product;
            best = candidate;
        }
    }
    const cv::Point2f lo = centre - best;
    const cv::Point2f hi = centre + best;
    return cv::Rect2f(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y));
}
