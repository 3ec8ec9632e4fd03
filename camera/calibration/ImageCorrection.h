#pragma once

#include "CoreGui/foundation/MatConvert.h"
#include "CoreGui/foundation/Point2.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <opencv2/core.hpp>

#include <vector>

class CameraReproject;

// The picture corrections between a camera frame and the canvas. Library
// errors never leave these functions: they are logged and the uncorrected
// picture is handed on, so the user still sees something.

// Rebuilds map1/map2 for `resolution` when they are stale or were built for
// another size. For calibrated records only.
void ComputeUndistortMaps(CameraReproject& record);

// The lens correction in its three forms; each sets the record's
// `undistorted` and returns or fills from it.
// Matrix in, matrix out.
cv::Mat UndistortMat(CameraReproject& record, const cv::Mat& source);
// Matrix in, picture out (grey, or ARGB32 with colour).
void UndistortToImage(CameraReproject& record, const cv::Mat& source, QImage& out, bool colour);
// A photo in, converted first with QImageToMat (colour and quarter turn as
// asked; its size becomes the record's resolution), matrix out.
cv::Mat UndistortPhoto(CameraReproject& record, const QImage& photo, bool colour, bool rotate);

// The homography followed by a shift of (dx, dy).
cv::Mat TranslateHomography(const cv::Mat& homography, float dx, float dy);
// The corners (0, 0), (w, 0), (w, h), (0, h) mapped by the homography.
std::vector<cv::Point2f> ProjectImageCorners(const cv::Mat& homography, QSize size);
// The part of `workspace` that the picture covers once mapped by the
// homography: the bounding box of the mapped picture clipped to it. The
// workspace itself when the mapped picture is no proper convex
// quadrilateral; (0, 0, 0, 0) when nothing of it is covered.
QRectF VisibleWorkspaceRect(const cv::Mat& homography, QSize imageSize, const QRectF& workspace);
// Keeps the side of x = bound (keepLow: x <= bound, else x > bound).
std::vector<cv::Point2f> ClipPolygonX(const std::vector<cv::Point2f>& polygon, float bound, bool keepLow);
std::vector<cv::Point2f> ClipPolygonY(const std::vector<cv::Point2f>& polygon, float bound, bool keepLow);

// A head camera's overlay being assembled from tiles. Sizes in millimetres
// unless named otherwise.
struct OverlayComposite
{
    Point2 cameraOffset;     // laser position to the centre of the camera's view
    Point2 cameraResolution; // pixels
    Point2 cameraScale;      // camera pixels per millimetre
    float featherFraction = 0.0f;
    float overlap = 0.0f;
    float columns = 0.0f;
    float rows = 0.0f;
    float pixelsPerMm = 1.0f;
    Point2 tileSize;
    Point2 tileStep;
    QRectF area;      // the bed area the composite shows
    QRectF headArea;  // the area the head positions cover
    QImage composite; // 32-bit with alpha

    // Plans the capture of `area` at `density` pixels per millimetre, halved
    // until the composite fits 12000 x 8000: tile size and step from the
    // camera's view and the overlap, the head's area inside the bed, the
    // grid and an empty composite. False, with no composite made, when the
    // grid would need more than kMaxGridTiles photos (or is not a number).
    bool Setup(const QRectF& area, float density);
    // columns x rows.
    double TileCount() const { return double(columns) * double(rows); }
};

constexpr double kMaxGridTiles = 10000.0;

// A copy whose print resolution is width / 2592 x 5800 dots per metre.
QImage PrepareTile(const QImage& image);
// Fades the tile's edges by featherFraction and draws it into the composite
// where the camera saw it from the laser position `laser`.
void CompositeTile(OverlayComposite& composite, const QImage& tile, const Point2& laser,
                   bool fadeVerticalEdge, bool fadeLeftEdge);
