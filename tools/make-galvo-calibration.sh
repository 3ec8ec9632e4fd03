#!/bin/sh
# Writes the galvo lens calibration pattern (resources/misc/GalvoCalibration.kwrk2)
# with the program's own project writer, and the two pictures that show its
# orientation figure. Run from the repository root after a test build
# (build-test/).
set -e
BUILD=${1:-build-test}
cmake --build "$BUILD" --target kw_make_galvo_calibration
"$BUILD/tests/kw_make_galvo_calibration" resources/misc/GalvoCalibration.kwrk2 \
    resources/graphics/OrientationDragon.png resources/graphics/CalibrationGuide.png
echo "wrote resources/misc/GalvoCalibration.kwrk2 and its pictures"
