/*
 * Straightens camera frames with the record's lens calibration, shifts and projects homographies,
 * and assembles a head camera's photos into one overlay. The three undistort functions go through
 * Remap, which has ComputeUndistortMaps refresh the maps, and they pass the source on when the
 * record is not calibrated. VisibleWorkspaceRect projects the picture's corners, tests their shape
 * and clips them edge by edge. OverlayComposite::Setup has to succeed before CompositeTile, which
 * reads the scale, tile size and area it stored.
 */
#include "camera/calibration/ImageCorrection.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "camera/calibration/CameraReproject.h"

#include <QDebug>
#include <QPainter>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
bool BothNonZero(QSize size)
{
    return size.width() != 0 && size.height() != 0;
}

// The record's matrix as doubles; an identity when it holds none, so that
// the library reports the problem instead of reading garbage.
cv::Mat CameraMatrixAsDouble(const CameraReproject& record)
{
    cv::Mat k;
    if (record.cameraMatrix.rows == 3 && record.cameraMatrix.cols == 3)
        record.cameraMatrix.convertTo(k, CV_64F);
    else
        k = cv::Mat::eye(3, 3, CV_64F);
    return k;
}

// The lens correction shared by the three forms: remaps `source` into the
// record's `undistorted`; false after a library error.
bool Remap(CameraReproject& record, const cv::Mat& source, const char* form)
{
    // The size has to be stored first: ComputeUndistortMaps builds for resolution and compares it
    // with the size of the maps it has.
    record.resolution = QSize(source.cols, source.rows);
    ComputeUndistortMaps(record);
    try
    {
        // A fresh buffer, so that a matrix handed out earlier keeps its pixels.
        record.undistorted.release();
        cv::remap(source, record.undistorted, record.map1, record.map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                  cv::Scalar::all(0));
        return true;
    }
    catch (const cv::Exception& e)
    {
        qDebug().noquote()
            << QStringLiteral("UndistortImage.%1 cv::remap Exception ").arg(QLatin1String(form)) +
                   QString::fromUtf8(e.what());
        // The source stands in for the result, so the callers can use undistorted without looking
        // at the return value.
        record.undistorted = source;
        record.mapsSize = QSize(source.cols, source.rows);
        return false;
    }
}

double Cross(const cv::Point2f& a, const cv::Point2f& b, const cv::Point2f& c)
{
    const double ux = double(b.x) - double(a.x);
    const double uy = double(b.y) - double(a.y);
    const double vx = double(c.x) - double(b.x);
    const double vy = double(c.y) - double(b.y);
    return ux * vy - uy * vx;
}

bool IsConvexQuad(const std::vector<cv::Point2f>& q)
{
    if (q.size() != 4)
        return false;
    bool positive = false;
    for (size_t i = 0; i < 3; ++i)
    {
        const double t = Cross(q[i], q[i + 1], q[(i + 2) % 4]);
        // Corners on one line or on one point give a turn near zero. NaN would pass the fabs
        // comparison, hence the second test.
        if (std::fabs(t) < 1e-9 || !std::isfinite(t))
            return false;
        // The first turn sets the direction the next ones must share; either direction will do, as
        // a mirroring homography reverses the corners.
        if (i == 0)
            positive = t >= 0.0;
        else if ((t >= 0.0) != positive)
            return false;
    }
    return true;
}

// Walks the edges against one axis-parallel line: a start point on the kept side is copied, and an
// edge that changes sides adds its crossing point. The order round the outline is kept, so calls
// can be chained.
template <bool onX>
std::vector<cv::Point2f> ClipPolygon(const std::vector<cv::Point2f>& p, float bound, bool keepLow)
{
    std::vector<cv::Point2f> out;
    const size_t n = p.size();
    if (n == 0)
        return out;
    auto coord = [](const cv::Point2f& pt) { return onX ? pt.x : pt.y; };
    auto inside = [&](const cv::Point2f& pt) { return keepLow ? coord(pt) <= bound : coord(pt) > bound; };
    for (size_t k = 0; k < n; ++k)
    {
        const cv::Point2f& prev = p[k];
        const cv::Point2f& cur = p[(k + 1) % n];
        const bool prevIn = inside(prev);
        if (prevIn)
            out.push_back(prev);
        if (prevIn != inside(cur))
        {
            if constexpr (onX)
            {
                // One end is inside and the other is not, so the divisor is not zero. From (2, 0)
                // to (6, 4) with bound 4 this gives 0 + 2 / 4 * 4 = 2, the point (4, 2).
                const float y = prev.y + (bound - prev.x) / (cur.x - prev.x) * (cur.y - prev.y);
                out.emplace_back(bound, y);
            }
            else
            {
                const float x = prev.x + (bound - prev.y) / (cur.y - prev.y) * (cur.x - prev.x);
                out.emplace_back(x, bound);
            }
        }
    }
    return out;
}

// Nearest integer, halves upward.
int RoundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}
} // namespace

void CameraReproject::ScaledCameraMatrix(cv::Mat& out, QSize size)
{
    out = CameraMatrixAsDouble(*this);
    mapsSize = resolution;
    if (size != cameraSize && BothNonZero(cameraSize))
    {
        out.row(0) *= double(size.width()) / double(cameraSize.width());
        out.row(1) *= double(size.height()) / double(cameraSize.height());
    }
}

void CameraReproject::ScaledInversePerspective(cv::Mat& out, QSize size) const
{
    out = inversePerspective.clone();
    if (out.rows != 3 || out.cols != 3 || out.type() != CV_64F)
        return;
    if (size != cameraSize && BothNonZero(cameraSize))
    {
        // S H S^-1 with S = diag(sx, sy, 1): the same mapping in the pixels
        // of the other size. The shear terms matter only when the aspect
        // ratio differs from the calibration's.
        const double sx = double(size.width()) / double(cameraSize.width());
        const double sy = double(size.height()) / double(cameraSize.height());
        // From 2000 x 1000 to 1000 x 500 both factors are 0.5: the shear terms stay, a shift of 40
        // becomes 20 and a perspective term of 0.001 becomes 0.002.
        out.at<double>(0, 1) *= sx / sy;
        out.at<double>(0, 2) *= sx;
        out.at<double>(1, 0) *= sy / sx;
        out.at<double>(1, 2) *= sy;
        out.at<double>(2, 0) /= sx;
        out.at<double>(2, 1) /= sy;
    }
}

void ComputeUndistortMaps(CameraReproject& record)
{
    // Maps of another size would remap a new photo size through the old
    // grid, so a size change rebuilds them as well.
    if (!record.mapsStale && record.mapsSize == record.resolution)
        return;
    try
    {
        cv::Mat k = CameraMatrixAsDouble(record);
        record.mapsSize = record.resolution;
        const QSize res = record.resolution;
        if (res != record.cameraSize && BothNonZero(record.cameraSize))
        {
            // The matrix is in pixels of the calibration's size, so its x row follows the width
            // and its y row the height. Calibrated at 1920 and used at 1280 wide, a focal length
            // of 1500 becomes 1000 and a centre of 960 becomes 640.
            k.row(0) *= double(res.width()) / double(record.cameraSize.width());
            k.row(1) *= double(res.height()) / double(record.cameraSize.height());
        }
        const cv::Mat r = cv::Mat::eye(3, 3, CV_64F);
        const cv::Size size(res.width(), res.height());
        if (record.cameraIsFisheye)
        {
            cv::Mat p;
            // Balance 1.0 picks the smaller focal length, which keeps the whole fisheye view at
            // the price of empty areas near the edges.
            cv::fisheye::estimateNewCameraMatrixForUndistortRectify(k, record.distortionMatrix, size, r, p,
                                                                    1.0, cv::Size(0, 0), 1.0);
            cv::fisheye::initUndistortRectifyMap(k, record.distortionMatrix, r, p, size, CV_16SC2,
                                                 record.map1, record.map2);
        }
        else
        {
            // The plain lens model keeps its own matrix for the output, so the scale at the
            // picture's centre does not change.
            const cv::Mat p = k.clone();
            cv::initUndistortRectifyMap(k, record.distortionMatrix, r, p, size, CV_16SC2, record.map1,
                                        record.map2);
        }
    }
    catch (const cv::Exception& e)
    {
        qDebug().noquote() << QStringLiteral("ComputeUndistortMaps exception") << QString::fromUtf8(e.what());
    }
    // Cleared after a library error too; with mapsSize set above, a failing setup is not tried
    // again for each frame of the same size.
    record.mapsStale = false;
}

cv::Mat UndistortMat(CameraReproject& record, const cv::Mat& source)
{
    if (record.isCalibrated)
    {
        Remap(record, source, "1");
    }
    else
    {
        record.undistorted = source;
        record.mapsSize = QSize(source.cols, source.rows);
    }
    return record.undistorted;
}

void UndistortToImage(CameraReproject& record, const cv::Mat& source, QImage& out, bool colour)
{
    if (record.isCalibrated)
    {
        Remap(record, source, "2");
    }
    else
    {
        record.undistorted = source;
        record.mapsSize = QSize(source.cols, source.rows);
    }
    MatToQImage(record.undistorted, out, colour);
}

cv::Mat UndistortPhoto(CameraReproject& record, const QImage& photo, bool colour, bool rotate)
{
    cv::Mat scratch;
    QSize size;
    QImageToMat(photo, scratch, size, colour, rotate);
    if (!record.isCalibrated || scratch.empty())
    {
        record.undistorted = scratch;
        return record.undistorted;
    }
    // Remap takes the resolution from the converted matrix, so after a quarter turn the maps are
    // built for the turned sides.
    Remap(record, scratch, "3");
    return record.undistorted;
}

cv::Mat TranslateHomography(const cv::Mat& homography, float dx, float dy)
{
    cv::Mat h;
    homography.convertTo(h, CV_64F);
    if (h.rows != 3 || h.cols != 3)
        return h;
    cv::Mat out = h.clone();
    for (int j = 0; j < 3; ++j)
    {
        // A mapped point is (X / W, Y / W) with W from the third row. Adding dx times that row to
        // the first gives (X + dx * W) / W = X / W + dx, a plain shift even under perspective.
        out.at<double>(0, j) += double(dx) * h.at<double>(2, j);
        out.at<double>(1, j) += double(dy) * h.at<double>(2, j);
    }
    return out;
}

std::vector<cv::Point2f> ProjectImageCorners(const cv::Mat& homography, QSize size)
{
    const float w = float(size.width());
    const float h = float(size.height());
    // Listed round the outline, because IsConvexQuad and the clipping treat neighbours in the list
    // as joined by an edge.
    const std::vector<cv::Point2f> corners{{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    std::vector<cv::Point2f> mapped;
    try
    {
        cv::perspectiveTransform(corners, mapped, homography);
    }
    catch (const cv::Exception& e)
    {
        qDebug().noquote() << QStringLiteral("ProjectImageCorners exception") << QString::fromUtf8(e.what());
        mapped.clear();
    }
    return mapped;
}

QRectF VisibleWorkspaceRect(const cv::Mat& homography, QSize imageSize, const QRectF& workspace)
{
    std::vector<cv::Point2f> q = ProjectImageCorners(homography, imageSize);
    if (!IsConvexQuad(q))
        return workspace;
    const float x = float(workspace.x());
    const float y = float(workspace.y());
    // Clipping comes before the bounding box, since corners outside the workspace would otherwise
    // stretch it. A picture mapped to x -50..250 and y 20..200 over a 400 x 300 workspace at the
    // origin gives (0, 20, 250, 180).
    q = ClipPolygonX(q, x, false);
    q = ClipPolygonX(q, x + float(workspace.width()), true);
    q = ClipPolygonY(q, y, false);
    q = ClipPolygonY(q, y + float(workspace.height()), true);
    if (q.empty())
        return QRectF(0, 0, 0, 0);
    float minX = q[0].x, maxX = q[0].x, minY = q[0].y, maxY = q[0].y;
    for (const cv::Point2f& p : q)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return QRectF(minX, minY, double(maxX) - double(minX), double(maxY) - double(minY));
}

std::vector<cv::Point2f> ClipPolygonX(const std::vector<cv::Point2f>& polygon, float bound, bool keepLow)
{
    return ClipPolygon<true>(polygon, bound, keepLow);
}

std::vector<cv::Point2f> ClipPolygonY(const std::vector<cv::Point2f>& polygon, float bound, bool keepLow)
{
    return ClipPolygon<false>(polygon, bound, keepLow);
}

QImage PrepareTile(const QImage& image)
{
    QImage tile = image.copy();
    const int dpm = int(double(image.width()) / 2592.0 * 5800.0);
    tile.setDotsPerMeterX(dpm);
    tile.setDotsPerMeterY(dpm);
    return tile;
}

void CompositeTile(OverlayComposite& c, const QImage& tile, const Point2& laser, bool fadeVerticalEdge,
                   bool fadeLeftEdge)
{
    if (c.composite.isNull() || tile.isNull())
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;

    QPainter painter(&c.composite);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // ARGB32 keeps colour unmultiplied by alpha, so fade can lower alpha alone, and has the
    // four-byte pixels the QRgb casts need.
    QImage t = PrepareTile(tile).convertToFormat(QImage::Format_ARGB32);
    const int width = t.width();
    const int height = t.height();
    const int fw = std::clamp(RoundHalfUp(double(width) * double(c.featherFraction)), 0, width);
    const int fh = std::clamp(RoundHalfUp(double(height) * double(c.featherFraction)), 0, height);

    auto fade = [](QRgb& px, int factor)
    {
        const int alpha = (factor * qAlpha(px)) / 255;
        px = (px & 0x00ffffffu) | (QRgb(alpha) << 24);
    };
    const bool leftColumns = fadeLeftEdge != mirrorX;
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(t.scanLine(y));
        // The edge column becomes transparent and the fade ends just short of opaque: with fw 40
        // the factors run 0, 6, 12 up to 39 * 255 / 40 = 248. With fw zero neither the loop nor
        // its division runs.
        for (int i = 0; i < fw; ++i)
            fade(row[leftColumns ? i : width - 1 - i], (i * 255) / fw);
    }
    if (fadeVerticalEdge)
    {
        for (int i = 0; i < fh; ++i)
        {
            auto* row = reinterpret_cast<QRgb*>(t.scanLine(mirrorY ? height - 1 - i : i));
            const int factor = (i * 255) / fh;
            for (int x = 0; x < width; ++x)
                fade(row[x], factor);
        }
    }

    const double s = double(c.pixelsPerMm);
    const double hx = double(c.tileSize.x) / 2.0;
    const double hy = double(c.tileSize.y) / 2.0;
    const double ox = double(c.cameraOffset.x);
    const double oy = double(c.cameraOffset.y);
    const double x0 = c.area.x();
    const double y0 = c.area.y();
    const double w0 = c.area.width();
    const double h0 = c.area.height();
    // The view's centre is the laser position minus the camera offset, and the tile's corner lies
    // half a tile before it. Picture y runs down while bed y runs up, hence the subtraction from
    // h0 + y0. With s 2, an area of 400 x 300 at the origin, a 100 x 80 tile, offset (10, 0) and
    // laser (200, 100), x is 2 * (200 - 50 - 10) = 280 and y is 2 * (300 - 100 - 40) = 320.
    double x = s * (mirrorX ? w0 + x0 - double(laser.x) - hx + ox : double(laser.x) - x0 - hx - ox);
    double y = s * (mirrorY ? double(laser.y) - y0 - hy - oy : h0 + y0 - double(laser.y) - hy + oy);
    qDebug() << "laser:" << laser;
    qDebug() << "composite target position:" << x << y;
    const double tw = s * double(c.tileSize.x);
    const double th = s * double(c.tileSize.y);
    // A mirrored position was measured from the far edge and is turned back here: in the example x
    // was 2 * (400 - 200 - 50 + 10) = 320, and 800 - 320 - 200 gives 280 again.
    if (mirrorX)
        x = double(c.composite.width()) - x - tw;
    if (mirrorY)
        y = double(c.composite.height()) - y - th;
    painter.drawImage(QRectF(x, y, tw, th), t, QRectF(0, 0, width, height));
    painter.end();
}

bool OverlayComposite::Setup(const QRectF& bounds, float density)
{
    double d = double(density);
    // A finite area fits after a few dozen halvings; a broken one gives up.
    for (int i = 0;
         i < 64 && (std::trunc(bounds.width() * d) > 12000.0 || std::trunc(bounds.height() * d) > 8000.0);
         ++i)
        d *= 0.5;
    const double width = std::trunc(bounds.width() * d);
    const double height = std::trunc(bounds.height() * d);

    tileSize = Point2(cameraResolution.x / cameraScale.x, cameraResolution.y / cameraScale.y);
    pixelsPerMm = float(d);
    // overlap is the step as a fraction of the tile: 0.75 moves a 100 mm tile by 75 mm, so
    // neighbours share 25 mm.
    const double halfX = double(tileSize.x) * 0.5 * double(overlap);
    const double halfY = double(tileSize.y) * 0.5 * double(overlap);
    area = bounds;
    const Point2 bed = GetAppGlobals().workspace.workAreaSize;
    // To see a point the head stands at that point plus the camera offset. The area's edges are
    // moved in by half a step and then limited to the bed.
    const double left = std::max(bounds.x() + halfX + double(cameraOffset.x), 0.0);
    const double top = std::max(bounds.y() + halfY + double(cameraOffset.y), 0.0);
    const double right =
        std::min(bounds.x() + halfX + double(cameraOffset.x) + bounds.width() - 2.0 * halfX, double(bed.x));
    const double bottom =
        std::min(bounds.y() + halfY + double(cameraOffset.y) + bounds.height() - 2.0 * halfY, double(bed.y));
    headArea = QRectF(left, top, right - left, bottom - top);
    tileStep = Point2(tileSize.x * overlap, tileSize.y * overlap);
    columns = float(std::ceil(bounds.width() / double(tileStep.x)));
    rows = float(std::ceil(bounds.height() / double(tileStep.y)));

    // Dropped before the checks, so after a refusal CompositeTile draws nothing, although the
    // other fields already hold the new plan.
    composite = QImage();
    const double tiles = TileCount();
    // Negated comparisons, because NaN fails every comparison: a zero step that makes the grid
    // infinite or NaN is refused here.
    if (!(tiles <= kMaxGridTiles) || !(width >= 0.0 && width <= 12000.0) ||
        !(height >= 0.0 && height <= 8000.0))
        return false;
    if (columns < 0.0f)
        columns = 0.0f;
    if (rows < 0.0f)
        rows = 0.0f;
    composite = QImage(int(width), int(height), QImage::Format_ARGB32);
    const int dpm = int(d * 1000.0);
    composite.setDotsPerMeterX(dpm);
    composite.setDotsPerMeterY(dpm);
    composite.fill(QColor(255, 255, 255, 0));
    return true;
}
