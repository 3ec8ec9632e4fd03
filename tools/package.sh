#!/bin/sh
# Makes the Debian package build-package/kerfwerks_<version>_amd64.deb and its
# debug symbols, build-package/kerfwerks-dbgsym_<version>_amd64.deb, from a
# Release build of its own (the install rules in cmake/KwInstall.cmake, packed
# by CPack) and checks both with lintian, which must find no error and no
# warning.
#
# KW_JOBS sets how many compilers run at once (all processors by default).
# Two runs on the same commit, in any folders, make the same bytes: every
# date in the package is the commit's (SOURCE_DATE_EPOCH, from git; outside
# a checkout the one given in SOURCE_DATE_EPOCH, else the newest time of the
# source files).
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/tools/install-deps.sh"

BUILD="$ROOT/build-package"
JOBS="${KW_JOBS:-$(nproc)}"
# From an empty folder every time: files an earlier build made (moc's and
# rcc's among them) are not always made again when their inputs change, and
# they would end up in the package.
rm -rf "$BUILD"
cd "$ROOT"
if COMMIT_TIME="$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null)" && [ -n "$COMMIT_TIME" ]; then
    SOURCE_DATE_EPOCH="$COMMIT_TIME"
elif [ -z "$SOURCE_DATE_EPOCH" ]; then
    SOURCE_DATE_EPOCH="$(find "$ROOT" -path "$BUILD" -prune -o -path "$ROOT/build-*" -prune -o \
        -type f -printf '%T@\n' | sort -n | tail -n 1 | cut -d. -f1)"
fi
export SOURCE_DATE_EPOCH
# The flags a Debian build gets (all the hardening, and sources named
# relative to the source folder): dpkg-buildflags maps the folder it runs in.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCH=OFF -DKW_SHARED_LIBS=OFF -DKW_SANITIZE=OFF \
      "-DCMAKE_CXX_FLAGS=$CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" \
      "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_MODULE_LINKER_FLAGS=$LDFLAGS"
# GCC's precompiled headers hold pointers into the compiler's memory, and
# some objects made with them (their debug information's location lists)
# follow where the system put that memory: the compilers run with the same
# placement every time.
FIXED_PLACEMENT=""
if setarch "$(uname -m)" -R true 2>/dev/null; then
    FIXED_PLACEMENT="setarch $(uname -m) -R"
else
    echo "package.sh: address randomisation cannot be turned off here; two builds may differ" >&2
fi
$FIXED_PLACEMENT cmake --build "$BUILD" -j "$JOBS"

# CPack's staging folder would hold a second copy of each package.
rm -rf "$BUILD"/kerfwerks_*.deb "$BUILD"/kerfwerks-dbgsym_*.deb "$BUILD"/kerfwerks-dbgsym_*.ddeb \
       "$BUILD/_CPack_Packages"
(cd "$BUILD" && cpack -G DEB)
rm -rf "$BUILD/_CPack_Packages"
# Debian names a debug-symbol package's file as any other package's.
for ddeb in "$BUILD"/kerfwerks-dbgsym_*.ddeb; do
    if [ -f "$ddeb" ]; then
        mv "$ddeb" "${ddeb%.ddeb}.deb"
    fi
done
set -- "$BUILD"/kerfwerks_*_amd64.deb
if [ ! -f "$1" ]; then
    echo "package.sh: CPack made no kerfwerks_<version>_amd64.deb" >&2
    exit 1
fi
PACKAGE="$1"
set -- "$BUILD"/kerfwerks-dbgsym_*_amd64.deb
if [ ! -f "$1" ]; then
    echo "package.sh: CPack made no kerfwerks-dbgsym_<version>_amd64.deb" >&2
    exit 1
fi
lintian --pedantic --fail-on error,warning --display-info "$PACKAGE" "$1"
echo "Package: $PACKAGE"
echo "Debug symbols: $1"
