#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in its own build folder, and runs every test.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/tools/install-deps.sh"

BUILD="$ROOT/build-test"
JOBS="$(nproc)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DKW_SANITIZE=ON -DKW_WERROR=ON -DKW_BUILD_TESTS=ON -DKW_SHARED_LIBS=ON
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest -j "$JOBS" --output-on-failure --timeout 600
