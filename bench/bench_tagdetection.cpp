// AprilTag board detection on a rendered view of the printed board; size =
// picture width (4:3 for 2592, 16:9 otherwise).

#include "BenchSupport.h"
#include "support/camera/BoardRender.h"

#include <QGuiApplication>

namespace
{
cv::Mat g_grey;

cv::Size SizeFor(long width)
{
    // Integer arithmetic: 1280 gives 1280 x 720 and 1920 gives 1920 x 1080, while 2592 takes its
    // 4:3 height from the fixed case.
    return width == 2592 ? cv::Size(2592, 1944) : cv::Size(int(width), int(width * 9 / 16));
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"tagdetection", "picture width", {1280, 1920, 2592},
                   [](long n)
                   {
                       const cv::Size size = SizeFor(n);
                       // The focal length grows with the picture, 742.4 pixels at a width of 1280,
                       // so the horizontal field of view is the same at every size.
                       const double f = size.width * 0.58;
                       const LensModel model =
                           LensModel::Pinhole(f, size.width / 2.0, size.height / 2.0, -0.2, 0.05, size);
                       const QImage picture = RenderBoard(model, NineBoardPoses(f * 0.37)[5]);
                       g_grey = cv::Mat(picture.height(), picture.width(), CV_8UC1);
                       // Copied row by row because QImage and cv::Mat may pad their rows
                       // differently. Taking width bytes a row relies on a picture of one byte per
                       // pixel.
                       for (int y = 0; y < picture.height(); ++y)
                           std::memcpy(g_grey.ptr(y), picture.constScanLine(y), size_t(picture.width()));
                   },
                   [](long)
                   {
                       std::vector<int> ids;
                       std::vector<std::vector<cv::Point2f>> corners;
                       DetectAprilTags(g_grey, ids, corners);
                       // A low count is only reported; the run still yields its time.
                       if (ids.size() < 22)
                           std::fprintf(stderr, "only %zu tags found\n", ids.size());
                   }};
    return BenchMain(argc, argv, spec);
}
