#pragma once

// Shared input of the camera benchmarks: a lens calibrated on 2592 x 1944
// pictures, a photo of n pixels width at 4:3 or 16:9, and a mild alignment.

#include "camera/calibration/CameraReproject.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <opencv2/core.hpp>

// n is the photo width; 2592 is 4:3, the others 16:9 as cameras give them.
inline QSize BenchPhotoSize(long n)
{
    return n == 2592 ? QSize(2592, 1944) : QSize(int(n), int(n * 9 / 16));
}

inline QImage BenchPhoto(QSize size)
{
    QImage photo(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb((x * 3) & 255, (y * 5) & 255, int(random.bounded(256)));
    }
    return photo;
}

inline CameraReproject BenchRecord()
{
    CameraReproject record;
    record.cameraSize = QSize(2592, 1944);
    record.cameraMatrix = (cv::Mat_<double>(3, 3) << 1500, 0, 1296, 0, 1500, 972, 0, 0, 1);
    record.distortionMatrix = (cv::Mat_<double>(5, 1) << -0.35, 0.15, 0.001, 0.0005, -0.03);
    record.isCalibrated = true;
    record.inversePerspective =
        (cv::Mat_<double>(3, 3) << 1.05, 0.02, -40, -0.01, 1.04, -30, 0.00001, 0.00002, 1);
    record.hasInversePerspective = true;
    return record;
}
