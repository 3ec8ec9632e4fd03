/*
 * Converts points, images and rectangles between Qt, OpenCV and the program's own types, and clips
 * polygons to the side of a line that holds the origin. ClipPolygonSymmetric chains four such
 * clips, each working on the result of the one before.
 */
#include "camera/wizards/WizardGeometry.h"

#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/raster/MatConvert.h"

#include <cmath>

QPolygonF PointsToPolygonF(QList<cv::Point2f> points, float scale, const QPointF& offset)
{
    QPolygonF polygon;
    polygon.reserve(points.size());
    for (const cv::Point2f& p : points)
    {
        // NaN points are left out, so the polygon can be shorter than the list and its indexes
        // need not match.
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
    // The corners run around the rectangle from (x, y): x 10, y 20, width 30 and height 40 give
    // (10, 20), (40, 20), (40, 60), (10, 60).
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
    // The sign of this cross product gives the side. For a (1, 0) and b (1, 1), the origin gives 1
    // and the point (2, 0) gives -1.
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
    // The first vertex is kept untested, so the polygon has to start on the origin's side of the
    // line.
    result.append(polygon.first());
    bool previousInside = true;
    const QPointF la(double(a.x), double(a.y));
    const QPointF lb(double(b.x), double(b.y));
    for (qsizetype i = 1; i < polygon.size(); ++i)
    {
        const cv::Point2f prev = polygon[i - 1];
        const cv::Point2f cur = polygon[i];
        const bool inside = Side(cur, a, b) == origin;
        // The crossing goes in before cur, which keeps the outline in order both leaving and
        // entering. Against the line x = 1, the edge (0, 0) to (2, 0) adds (1, 0) and drops (2,
        // 0).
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
    // The line is used as given, then mirrored in x, in y and in both. With a (100, 0) and b (0,
    // 100), the four clips bound the diamond |x| + |y| <= 100.
    QList<cv::Point2f> result = ClipPolygonToLineSide(polygon, a, b);
    result = ClipPolygonToLineSide(result, cv::Point2f(-a.x, a.y), cv::Point2f(-b.x, b.y));
    result = ClipPolygonToLineSide(result, cv::Point2f(a.x, -a.y), cv::Point2f(b.x, -b.y));
    return ClipPolygonToLineSide(result, cv::Point2f(-a.x, -a.y), cv::Point2f(-b.x, -b.y));
}
