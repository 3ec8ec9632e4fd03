/*
 * Works out the top view of the bed from four clicked marks and writes it to the device.
 * ComputeCameraAlignment goes from mark spacing to millimetres per pixel, then to a target square
 * and the transform onto it, and sets valid only as its last step. StoreCameraAlignment relies on
 * that flag alone.
 */
#include "camera/wizards/CameraAlignment.h"

#include "camera/calibration/CameraReproject.h"
#include "camera/calibration/PartnerLensData.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QLatin1StringView>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kBedMargin = 1.1f;
constexpr float kPartnerWidening = 1.14f;
constexpr float kNominalWidth = 2592.0f;
constexpr float kNominalDpm = 5800.0f;
constexpr double kMinDeterminant = 1e-9;

float Distance(cv::Point2f a, cv::Point2f b)
{
    const cv::Point2f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

bool AllFinite(const cv::Mat& m)
{
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            if (!std::isfinite(m.at<double>(r, c)))
                return false;
    return true;
}
} // namespace

CameraAlignment ComputeCameraAlignment(const QList<QPointF>& marks, QSize picture, float scale, float bedWidth,
                                       float bedHeight, bool corvane2)
{
    CameraAlignment a;
    if (marks.size() < 4 || !(scale > 0.0f) || bedWidth <= 0.0f || bedHeight <= 0.0f || picture.isEmpty())
        return a;
    cv::Point2f* p = a.source;
    // The marks have y up and OpenCV pictures have y down, hence the sign change.
    for (int i = 0; i < 4; ++i)
        p[i] = cv::Point2f(float(marks[i].x()), float(-marks[i].y()));

    // Dividing by the cut scale makes targets of any size comparable: marks 450 pixels apart at
    // scale 0.5 give 900. The shortest side counts.
    a.diff = std::min({Distance(p[0], p[1]) / scale, Distance(p[1], p[2]) / scale, Distance(p[2], p[3]) / scale,
                       Distance(p[3], p[0]) / scale});
    const int imgW = picture.width();
    const int imgH = picture.height();
    // With diff 900 this is 180 / 900 = 0.2 mm per pixel.
    a.initialI2W = kTargetMarkSpacing / a.diff;
    float i2w = a.initialI2W;
    a.w = float(imgW) * i2w;
    a.h = float(imgH) * i2w;
    a.xs = a.w / (bedWidth * kBedMargin);
    a.ys = a.h / (bedHeight * kBedMargin);
    if (corvane2)
        i2w *= kPartnerWidening;
    // Shrinks the view only if it exceeds 1.1 beds on both axes. A 2592 x 1944 picture at 0.2
    // covers 518 x 389 mm; on a 300 mm square bed the smaller ratio is 1.18, so i2w drops to 0.17
    // and the height covers 330 mm.
    const float smaller = std::min(a.xs, a.ys);
    if (smaller > 1.0f)
        i2w /= smaller;
    a.i2w = i2w;
    a.imgScale = 1.0f / i2w;
    a.half = scale * kTargetMarkSpacing * 0.5f * a.imgScale;
    const float cx = float(imgW / 2);
    const float cy = float(imgH / 2);
    // Top left, top right, bottom right, bottom left: the marks must come in this order.
    a.destination[0] = cv::Point2f(cx - a.half, cy - a.half);
    a.destination[1] = cv::Point2f(cx + a.half, cy - a.half);
    a.destination[2] = cv::Point2f(cx + a.half, cy + a.half);
    a.destination[3] = cv::Point2f(cx - a.half, cy + a.half);
    a.dpm = a.imgScale * 1000.0f;
    a.mapScale = a.dpm / (float(imgW) / kNominalWidth * kNominalDpm);

    qDebug() << "scale:" << scale * 100.0f;
    qDebug() << "diff:" << a.diff;
    qDebug() << "I2W" << a.initialI2W << "W" << a.w << "H" << a.h;
    qDebug() << "xs" << a.xs << "ys" << a.ys << "nI2W" << a.i2w << "imgScale" << a.imgScale << "DPM:" << a.dpm;

    // Coincident marks give diff 0 and collinear ones a singular transform:
    // either would break every later overlay.
    if (!(a.diff > 0.0f) || !std::isfinite(a.diff) || !std::isfinite(a.mapScale) || !(a.mapScale > 0.0f) ||
        !(a.imgScale > 0.0f))
        return a;
    try
    {
        a.perspective = cv::getPerspectiveTransform(a.source, a.destination, cv::DECOMP_LU);
    }
    catch (const cv::Exception& e)
    {
        qDebug().noquote() << QStringLiteral("OPENCV: perspective exception") << QString::fromUtf8(e.what());
        a.perspective = cv::Mat();
        return a;
    }
    // A determinant near zero means the transform cannot be inverted.
    if (a.perspective.rows != 3 || a.perspective.cols != 3 || !AllFinite(a.perspective) ||
        std::abs(cv::determinant(a.perspective)) <= kMinDeterminant)
        return a;
    a.valid = true;
    return a;
}

bool StoreCameraAlignment(const CameraAlignment& alignment, QSize picture, CameraReproject& record,
                          DeviceRecord* device, Protocol* driver)
{
    if (!alignment.valid)
        return false;
    if (device == nullptr)
        return true;
    record.SetInversePerspective(alignment.perspective, picture, device);
    device->SetSettingBool(QLatin1StringView("isHeadCamera"), false);
    device->SetSettingFloat(QLatin1StringView("mapScale"), alignment.mapScale);
    // The events follow the writes, so listeners that read the record find the new values.
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    LaserEvent::Send(LaserEvent_CameraCalibrationChanged);
    if (driver != nullptr)
        PartnerLensData(driver, PartnerLensOp::Write);
    return true;
}
