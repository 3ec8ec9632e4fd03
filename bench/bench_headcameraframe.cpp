// One frame of the head-camera alignment's scale step, as the wizard's task
// thread runs it: lens correction, tag detection and the board measurement
// (homographies, cross, perspective) and the warp of the corrected picture.
// Sizes are frame widths: 1280 x 720 and 1920 x 1080.

#include "BenchSupport.h"
#include "CameraBench.h"

#include "camera/wizards/HeadCameraAlignmentWizard.h"
#include "camera/wizards/InteractionLayers.h"

#include <QGuiApplication>
#include <QImage>

#include <opencv2/aruco.hpp>

#include <cstring>
#include <memory>

namespace
{
std::shared_ptr<CameraReproject> g_lens;
std::shared_ptr<VisionMarkersInteractionLayer> g_markers;
QImage g_frame;

// The engraved 7 x 5 board (4 mm tags on a 6 mm pitch, the middle one left
// out) at 10 pixels per millimetre about the picture centre.
QImage BoardFrame(QSize size)
{
    cv::Mat picture(size.height(), size.width(), CV_8UC1, cv::Scalar(255));
    const cv::Ptr<cv::aruco::Dictionary> dictionary =
        cv::aruco::getPredefinedDictionary(cv::aruco::DICT_APRILTAG_36h11);
    for (int k = 0; k < 35; ++k)
    {
        if (k == 17)
            continue;
        cv::Mat tag;
        cv::aruco::drawMarker(dictionary, 327 + k, 40, tag, 1);
        const int x = size.width() / 2 + ((k % 7) - 3) * 60 - 20;
        const int y = size.height() / 2 - ((k / 7) - 2) * 60 - 20;
        tag.copyTo(picture(cv::Rect(x, y, 40, 40)));
    }
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.rows; ++y)
        std::memcpy(image.scanLine(y), picture.ptr(y), size_t(picture.cols));
    return image;
}

HeadCameraAlignmentWizard::JobPtr MakeJob()
{
    auto data = std::make_shared<VisionFrameData>();
    data->size = g_frame.size();
    data->image = g_frame;
    auto job = std::make_shared<HeadCameraAlignmentWizard::HeadCameraFrameProcessingJob>();
    job->frame = VisionFrame(data);
    job->token = Cancellable();
    job->detectTags = true;
    job->measureScale = true;
    job->applyPerspective = true;
    job->targetPixelsPerMM = 10.0f;
    job->markers = g_markers;
    job->calibration = g_lens;
    return job;
}

void Prepare(long n)
{
    const QSize size = BenchPhotoSize(n);
    g_frame = BoardFrame(size);
    g_lens = std::make_shared<CameraReproject>(BenchRecord());
    g_lens->distortionMatrix = (cv::Mat_<double>(5, 1) << -0.02, 0.005, 0, 0, 0);
    g_markers = std::make_shared<VisionMarkersInteractionLayer>();
    // The first frame builds the correction maps; the wizard pays that once.
    const auto warm = MakeJob();
    HeadCameraAlignmentWizard::ProcessFrame(*warm);
    if (warm->ids.size() < 30 || warm->output.isNull())
        std::fprintf(stderr, "the board was not measured: %lld tags\n", static_cast<long long>(warm->ids.size()));
}

void Work(long)
{
    const auto job = MakeJob();
    HeadCameraAlignmentWizard::ProcessFrame(*job);
    if (job->output.isNull())
        std::abort();
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return BenchMain(argc, argv, {"bench_headcameraframe", "head-camera frame job", {1280, 1920}, Prepare, Work});
}
