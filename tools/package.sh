#!/bin/sh
# Makes the Debian package build-package/kerfwerks_<version>_amd64.deb from a
# Release build of its own (the install rules in cmake/KwInstall.cmake, packed
# by CPack) and checks it with lintian, which must find no error.
# KW_JOBS sets how many compilers run at once.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/tools/install-deps.sh"

BUILD="$ROOT/build-package"
JOBS="${KW_JOBS:-$(nproc)}"
# The flags a Debian build gets (all the hardening, and sources named
# relative to the source folder): dpkg-buildflags maps the folder it runs in.
cd "$ROOT"
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCH=OFF -DKW_SHARED_LIBS=OFF -DKW_SANITIZE=OFF \
      "-DCMAKE_CXX_FLAGS=$CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" \
      "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_MODULE_LINKER_FLAGS=$LDFLAGS"
cmake --build "$BUILD" -j "$JOBS"

rm -f "$BUILD"/kerfwerks_*.deb
(cd "$BUILD" && cpack -G DEB)
set -- "$BUILD"/kerfwerks_*_amd64.deb
if [ ! -f "$1" ]; then
    echo "package.sh: CPack made no kerfwerks_<version>_amd64.deb" >&2
    exit 1
fi
lintian --fail-on error --display-info "$1"
echo "Package: $1"
