#pragma once

#include "CoreGui/foundation/Rect2.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// Conversions and clipping the camera wizards and frames share. Pure
// functions: any thread.

// Every point scaled and shifted, x' = x * scale + offset.x: the product in
// single precision, the sum in double. Points with a NaN coordinate are
// dropped; infinite ones are kept.
QPolygonF PointsToPolygonF(QList<cv::Point2f> points, float scale, const QPointF& offset);

// A new matrix owning a copy of the pixels: CV_8UC4 (bytes B, G, R, A with
// A forced to 255) with `colour`, else CV_8UC1 grey. A null image gives an
// empty matrix.
cv::Mat MatFromQImage(const QImage& image, bool colour);

// (x, y), (x + w, y), (x + w, y + h), (x, y + h), the sums in single
// precision, whatever the signs of w and h.
QList<cv::Point2f> RectToCornerPoints(const Rect2& rect);

// One clipping pass: keeps the part of `polygon` on the origin's side of the
// line through a and b. The first vertex is always kept and the closing edge
// back to it is not walked, so callers pass a closed polygon that starts on
// the kept side (the wizards start at the origin itself). a == b keeps all.
QList<cv::Point2f> ClipPolygonToLineSide(const QList<cv::Point2f>& polygon, cv::Point2f a, cv::Point2f b);

// The same clip by the line and its three mirror images in the axes, so
// that what is kept is symmetric about both axes.
QList<cv::Point2f> ClipPolygonSymmetric(const QList<cv::Point2f>& polygon, cv::Point2f a, cv::Point2f b);

// The area centroid of a polygon (fan from the first point); the mean of
// the points when the area is 0; a point and the midpoint for one and two
// points; (0, 0) for none.
cv::Point2f PolygonCentroid(QList<cv::Point2f> polygon);

// The largest axis-aligned rectangle centred on `centre` that lies inside
// the polygon and its mirror images through the centre (for a convex
// polygon about its centre: the largest centred rectangle inside it).
cv::Rect2f LargestCentredRect(QList<cv::Point2f> polygon, cv::Point2f centre);
