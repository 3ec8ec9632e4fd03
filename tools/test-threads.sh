#!/bin/sh
# Builds the tests that run work on threads with ThreadSanitizer in its own
# build folder (build-tsan/) and runs each of them several times. Qt and the
# other libraries are not built with the sanitizer: tests/tsan.supp leaves
# out kinds of report lying wholly inside them, and tools/tsan-races.py
# fails the check on any report whose two sides lie in our code. Not part of
# .ci/run (it takes long); run it before a change to threaded code lands.
#
#   tools/test-threads.sh              every thread test, 3 runs each
#   tools/test-threads.sh tst_a tst_b  only these
#   KW_THREAD_RUNS=10 tools/test-threads.sh ...   more runs
#   KW_JOBS=4 tools/test-threads.sh    fewer parallel builds and tests
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/tools/install-deps.sh"

BUILD="$ROOT/build-tsan"
JOBS="${KW_JOBS:-$(nproc)}"
RUNS="${KW_THREAD_RUNS:-3}"

# Tests whose code runs on threads of its own: file reads and saves on
# workers, the fan-outs of reading, writing and sharing geometry and of
# walking a big selection, the banded
# canvas, driver and transport threads, the camera's task threads, events
# and logs posted from other threads. Add a test here when it exercises a
# thread.
TESTS="
tst_threadfanout tst_laserevent tst_numbertext tst_toolmodel tst_debuglog tst_highrestimer
tst_dialogfeedback tst_bitmapimage
tst_projectfile tst_vertextextcuts tst_vertextextbatch tst_importedgeometry tst_savequeue tst_geometrypool
tst_snapshotsave tst_shapelist tst_selectionplacement tst_shapepropertiespanel tst_cutlayerlist
tst_shapedisposal tst_windowsave
tst_variabletextsettings tst_optionrecords
tst_protocol tst_gcodedrivers tst_gcodeconnect tst_gcodestream tst_gcodejog tst_gcodeframe
tst_gcodecustom tst_gcodeendtoend tst_gcodeestimate tst_controllersettings
tst_serialtransport tst_portdiscovery
tst_halftone
tst_driverthreadend tst_xtool tst_corvane tst_tessivo tst_fabkitilaser
tst_jczthread tst_jczfield tst_bsldriver tst_bsljobwriter tst_bsllibrary
tst_dspdrivers tst_dspjobsend tst_dsppackets
tst_svgpathdata tst_svgimageuse tst_svgiconthemes
tst_projectfilecommands tst_autosave tst_documentcontroller tst_filecommands
tst_bandeddrawing tst_retaineddrawing tst_outlinecache tst_selectiontool
tst_mainwindowevents tst_mainwindowteardown tst_mainwindowtimers tst_deviceswitch
tst_serialportswitch tst_commandport tst_singleinstance tst_startup tst_gamecontroller
tst_macros tst_rotaryframe tst_rotaryslicing tst_panelforms tst_portbox
tst_controllersettingseditor tst_serialprobe tst_devicediscovery tst_bridgediscovery tst_corvanewifi
tst_taskqueue tst_cameracap tst_visionframe tst_rtvisionapi tst_rtvisionsource
"
if [ "$#" -gt 0 ]; then
    TESTS="$*"
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DKW_SANITIZE_THREAD=ON -DKW_SANITIZE=OFF -DKW_WERROR=ON -DKW_BUILD_TESTS=ON \
      -DKW_SHARED_LIBS=ON -DKW_BUILD_BENCH=OFF
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$JOBS" --target $TESTS

PATTERN="^($(echo $TESTS | tr ' ' '|'))\$"
cd "$BUILD"
# Each test RUNS times; every report lands in tsan-reports/.
rm -rf tsan-reports
mkdir -p tsan-reports
failed=0
# The sanitizer slows drawing tests several times over: Qt Test's own limit
# per test function is raised to match.
QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=1800000 ctest -j "$JOBS" -R "$PATTERN" \
    --repeat "until-fail:$RUNS" --timeout 3600 --output-on-failure || failed=1
# A race with both sides in our code fails the check; reports with one side
# in Qt or another library are listed to be looked at.
python3 "$ROOT/tools/tsan-races.py" tsan-reports || failed=1
if [ "$failed" -ne 0 ]; then
    echo "test-threads: a test failed or a race lies in our code (reports in $BUILD/tsan-reports)" >&2
    exit 1
fi
echo "test-threads: $(echo $TESTS | wc -w) tests, $RUNS runs each, no race in our code"
