#!/bin/sh
# Installs what is missing, builds Kerfwerks and starts it.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/tools/install-deps.sh"

BUILD="$ROOT/build"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_BUILD_TESTS=OFF
cmake --build "$BUILD" --target Kerfwerks -j "$(nproc)"

EXE="$BUILD/app/Kerfwerks"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ] || [ -n "$QT_QPA_PLATFORM" ]; then
    exec "$EXE" "$@"
elif command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a "$EXE" "$@"
else
    QT_QPA_PLATFORM=offscreen exec "$EXE" "$@"
fi
