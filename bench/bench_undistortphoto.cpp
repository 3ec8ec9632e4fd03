// Correcting one colour photo through cached maps: the copy into a matrix
// and the remap.

#include "BenchSupport.h"
#include "CameraBench.h"

#include "camera/calibration/ImageCorrection.h"

#include <QGuiApplication>

#include <cstdlib>

namespace
{
CameraReproject record;
QImage photo;
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_undistortphoto",
                   "lens correction of an n-wide colour photo, maps built",
                   {1280, 1920, 2592},
                   [](long n)
                   {
                       record = BenchRecord();
                       photo = BenchPhoto(BenchPhotoSize(n));
                       // The resolution is taken from the photo itself, so maps and picture agree
                       // in size. Building the maps here keeps that cost out of the timed
                       // correction.
                       record.resolution = photo.size();
                       ComputeUndistortMaps(record);
                   },
                   [](long n)
                   {
                       const cv::Mat out = UndistortPhoto(record, photo, true, false);
                       // The result must keep the photo's width and have four 8-bit channels;
                       // anything else aborts the benchmark instead of giving a time for wrong
                       // output.
                       if (out.cols != int(n) || out.type() != CV_8UC4)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
