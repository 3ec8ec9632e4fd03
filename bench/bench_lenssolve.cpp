// One lens solve over nine views of the board, 0.2 px noise, 2592 x 1944:
// size 1 pinhole, 2 fisheye, 3 pinhole with the rational model.

#include "BenchSupport.h"
#include "support/camera/BoardRender.h"

#include <opencv2/calib3d.hpp>

#include <memory>

namespace
{
std::unique_ptr<CameraReproject> g_record;
}

int main(int argc, char** argv)
{
    BenchSpec spec{"lenssolve", "model (1 pinhole, 2 fisheye, 3 rational)", {1, 2, 3},
                   [](long n)
                   {
                       const cv::Size size(2592, 1944);
                       // Sizes 1 and 3 take their views from the same pinhole lens, so their rows
                       // differ only by the model being solved for; size 2 has its own fisheye
                       // lens.
                       const LensModel model =
                           n == 2 ? LensModel::Fisheye((cv::Mat_<double>(3, 3) << 2071, 0, 1335, 0, 2063, 930, 0, 0, 1),
                                                       (cv::Mat_<double>(4, 1) << -0.12, -0.02, -0.037, 0.067), size)
                                  : LensModel::Pinhole(1500, 1296, 972, -0.3, 0.1, size);
                       g_record = std::make_unique<CameraReproject>();
                       g_record->cameraIsFisheye = n == 2;
                       // Added to the record's default flags, not put in their place.
                       if (n == 3)
                           g_record->pinholeFlags |= cv::CALIB_RATIONAL_MODEL;
                       g_record->resolution = QSize(size.width, size.height);
                       // The fixed seed gives the same noise on every run, so timings of different
                       // runs compare the same problem.
                       cv::RNG rng(9);
                       // Projecting the corners is done here, which leaves the solve alone in the
                       // timed step.
                       for (const BoardPose& pose : NineBoardPoses(n == 2 ? 700.0 : 560.0))
                           g_record->AddMarkerSample(ProjectBoardCorners(model, pose, 0.2, rng));
                   },
                   [](long)
                   {
                       g_record->Calibrate();
                       // A failed solve is reported on stderr but does not end the run, so its
                       // time has to be read together with this message.
                       if (!g_record->isCalibrated)
                           std::fprintf(stderr, "solve failed\n");
                   }};
    return BenchMain(argc, argv, spec);
}
