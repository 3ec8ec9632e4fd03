#!/bin/sh
# Builds the tests that run work on threads with ThreadSanitizer in its own
# build folder (build-tsan/) and runs each of them several times. First the
# check tests itself: tools/tsan-races.py must judge written reports right,
# fail each race planted in tests/threadcheck/ and pass its clean twin;
# the real tests run only when it does. Qt and the other libraries are not
# built with the sanitizer: tests/tsan.supp leaves out reports on memory
# they own, and tools/tsan-races.py fails the check on any report with a
# frame of ours on both sides (unless an entry of tests/tsan-reviewed.txt
# names the library function of one side and our function of the other), a
# use of freed memory with a frame of ours or a free against our access,
# a lost stack against ours, or our own access (a Qt header's code in our
# modules on our data included) against a library's thread.
# Not part of .ci/run (it takes long); run it before a change to threaded
# code lands.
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
# workers, the fan-outs of reading, writing and sharing geometry, of
# planning a job and of walking a big selection, the banded
# canvas, driver and transport threads, the camera's task threads, events
# and logs posted from other threads. Add a test here when it exercises a
# thread.
TESTS="
tst_threadfanout tst_threadhandoff tst_laserevent tst_numbertext tst_toolmodel tst_debuglog tst_highrestimer
tst_dialogfeedback tst_bitmapimage
tst_projectfile tst_vertextextcuts tst_vertextextbatch tst_importedgeometry tst_savequeue tst_geometrypool
tst_snapshotsave tst_shapelist tst_selectionplacement tst_shapepropertiespanel tst_cutlayerlist
tst_shapedisposal tst_windowsave tst_undoshapelist tst_undoarrange
tst_variabletextsettings tst_optionrecords
tst_protocol tst_gcodedrivers tst_gcodeconnect tst_gcodestream tst_gcodejog tst_gcodeframe
tst_gcodecustom tst_gcodeendtoend tst_gcodeestimate tst_controllersettings
tst_serialtransport tst_portdiscovery
tst_halftone
tst_driverthreadend tst_xtool tst_corvane tst_tessivo tst_fabkitilaser
tst_jczthread tst_jczfield tst_bsldriver tst_bsljobwriter tst_bsllibrary
tst_dspdrivers tst_dspjobsend tst_dsppackets
tst_svgpathdata tst_svgimageuse tst_svgiconthemes tst_importranges
tst_cutbuilder tst_pathtree tst_pathtreerules tst_orderplan tst_shape
tst_textoutlines tst_shaperenderer
tst_projectfilecommands tst_autosave tst_documentcontroller tst_filecommands
tst_bandeddrawing tst_editwindowframe tst_retaineddrawing tst_outlinecache tst_selectiontool tst_arrange
tst_mainwindowevents tst_mainwindowteardown tst_mainwindowtimers tst_deviceswitch
tst_serialportswitch tst_commandport tst_singleinstance tst_startup tst_gamecontroller
tst_macros tst_rotaryframe tst_rotaryslicing tst_panelforms tst_portbox
tst_controllersettingseditor tst_serialprobe tst_devicediscovery tst_bridgediscovery tst_corvanewifi
tst_taskqueue tst_cameracap tst_visiondevice tst_visionframe tst_rtvisionapi tst_rtvisionsource
"
if [ "$#" -gt 0 ]; then
    TESTS="$*"
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DKW_SANITIZE_THREAD=ON -DKW_SANITIZE=OFF -DKW_WERROR=ON -DKW_BUILD_TESTS=ON \
      -DKW_SHARED_LIBS=ON -DKW_BUILD_BENCH=OFF
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$JOBS" --target kw_planted_races $TESTS

judge() {
    python3 "$ROOT/tools/tsan-races.py" --reviewed "$ROOT/tests/tsan-reviewed.txt" --build "$BUILD" "$@"
}

# The check's own test. Each planted race must fail the check and its clean
# twin pass it; a race whose first side's stack is gone (the shortest
# history) must be judged unknown.
selftest=0
python3 "$ROOT/tests/threadcheck/test_tsan_races.py" || selftest=1
rm -rf "$BUILD/tsan-selftest"
for plant in plain-int shared-text write-against-atomic deleted-wait-condition unrelated-hand-offs \
    timer-after-hand-off reviewed-one-side freed-qt-object lost-stack queued-lambda \
    call-before-unrelated-release own-shared-pointers read-of-what-qt-frees after-child-process; do
    options="$(cat "$BUILD/tsan-options")"
    if [ "$plant" = lost-stack ]; then
        options="$options:history_size=0"
    fi
    for form in race clean; do
        reports="$BUILD/tsan-selftest/$plant-$form"
        mkdir -p "$reports"
        if ! TSAN_OPTIONS="$options:log_path=$reports/report" "$BUILD/tests/kw_planted_races" "$plant" "$form" \
            > "$reports.out" 2>&1; then
            echo "test-threads: the planted $plant ($form) did not run through:" >&2
            cat "$reports.out" >&2
            selftest=1
            continue
        fi
        judged=0
        judge --reviewed "$ROOT/tests/threadcheck/planted-reviewed.txt" "$reports" > "$reports.judged" 2>&1 ||
            judged=1
        if [ "$form" = race ] && { [ "$judged" -eq 0 ] || ! grep -q "reports fail the run" "$reports.judged"; }; then
            echo "test-threads: the check passes the planted race $plant:" >&2
            cat "$reports.judged" >&2
            selftest=1
        elif [ "$form" = clean ] && [ "$judged" -ne 0 ]; then
            echo "test-threads: the check fails the clean twin of $plant:" >&2
            cat "$reports.judged" >&2
            selftest=1
        elif [ "$plant-$form" = lost-stack-race ] && ! grep -q "^ *1  unknown" "$reports.judged"; then
            echo "test-threads: the lost stack of $plant is not judged unknown:" >&2
            cat "$reports.judged" >&2
            selftest=1
        elif [ "$form" = race ] && { [ "$plant" = reviewed-one-side ] || [ "$plant" = own-shared-pointers ]; } &&
            ! grep -q "^ *0  ours on both sides, reviewed" "$reports.judged"; then
            echo "test-threads: a reviewed entry took a report of the planted $plant:" >&2
            cat "$reports.judged" >&2
            selftest=1
        fi
    done
done
if [ "$selftest" -ne 0 ]; then
    echo "test-threads: the check's own test failed (reports in $BUILD/tsan-selftest): the real tests were not run" >&2
    exit 1
fi
echo "test-threads: the check fails every planted race and passes every clean twin"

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
# Every report not wholly inside the libraries is listed with its class.
judge tsan-reports || failed=1
if [ "$failed" -ne 0 ]; then
    echo "test-threads: a test failed or a report fails the check (reports in $BUILD/tsan-reports)" >&2
    exit 1
fi
echo "test-threads: $(echo $TESTS | wc -w) tests, $RUNS runs each, no race in our code"
