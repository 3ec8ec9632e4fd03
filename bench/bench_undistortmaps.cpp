// Building the lens undistortion maps for a photo size (once per
// calibration and size).

#include "BenchSupport.h"
#include "CameraBench.h"

#include "camera/calibration/ImageCorrection.h"

#include <cstdlib>

namespace
{
CameraReproject record;
}

int main(int argc, char** argv)
{
    BenchSpec spec{"bench_undistortmaps",
                   "undistortion maps for an n-wide photo",
                   {1280, 1920, 2592},
                   [](long n)
                   {
                       // Each size starts from a fresh record. The resolution is set before the
                       // timed call, which takes its input from the record and leaves the maps
                       // there.
                       record = BenchRecord();
                       record.resolution = BenchPhotoSize(n);
                   },
                   [](long n)
                   {
                       ComputeUndistortMaps(record);
                       // The map has a column for each photo column, so another width means the
                       // maps were not built for n.
                       if (record.map1.cols != int(n))
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
