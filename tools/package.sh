#!/bin/sh
# Makes the Debian package build-package/kerfwerks_<version>_amd64.deb and its
# debug symbols, build-package/kerfwerks-dbgsym_<version>_amd64.deb, with
# dpkg-buildpackage from the debian/ folder (the install rules in
# cmake/KwInstall.cmake, stripped and packed by debhelper), and checks both
# with lintian, which must find no error and no warning.
#
# KW_JOBS sets how many compilers run at once (all processors by default).
# Two runs on the same commit, in any folders, with or without ccache, make
# the same bytes: every date in the package is debian/changelog's
# (SOURCE_DATE_EPOCH, set by dpkg-buildpackage).
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/tools/install-deps.sh"

BUILD="$ROOT/build-package"
SOURCE="$BUILD/kerfwerks"
JOBS="${KW_JOBS:-$(nproc)}"
# From an empty folder every time: files an earlier build made (moc's and
# rcc's among them) are not always made again when their inputs change, and
# they would end up in the package.
rm -rf "$BUILD"
mkdir -p "$SOURCE"
# dpkg-buildpackage writes the packages beside the tree it builds: it builds
# a copy of the sources in build-package/, so that they land there and
# nothing is written beside the checkout. In a checkout the copy holds the
# files git knows and the new ones it does not ignore, as they stand in the
# work tree; elsewhere all but the build folders.
cd "$ROOT"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do if [ -e "$f" ] || [ -L "$f" ]; then printf "%s\0" "$f"; fi; done' sh |
        tar --null --no-recursion -T - -cf - | tar -xf - -C "$SOURCE"
else
    find . -path './build-*' -prune -o ! -name . -print0 |
        tar --null --no-recursion -T - -cf - | tar -xf - -C "$SOURCE"
fi

# debhelper gives the build a home of its own, where ccache would start an
# empty cache on every run: the caller's cache stays in use.
if [ -z "$CCACHE_DIR" ] && command -v ccache >/dev/null 2>&1; then
    CCACHE_DIR="$(ccache -k cache_dir)"
    export CCACHE_DIR
fi

cd "$SOURCE"
dpkg-buildpackage -b -us -uc -J"$JOBS"

VERSION="$(dpkg-parsechangelog -S Version)"
ARCH="$(dpkg-architecture -q DEB_HOST_ARCH)"
PACKAGE="$BUILD/kerfwerks_${VERSION}_$ARCH.deb"
DBGSYM="$BUILD/kerfwerks-dbgsym_${VERSION}_$ARCH.deb"
for deb in "$PACKAGE" "$DBGSYM"; do
    if [ ! -f "$deb" ]; then
        echo "package.sh: dpkg-buildpackage made no $deb" >&2
        exit 1
    fi
done
lintian --pedantic --fail-on error,warning --display-info "$PACKAGE" "$DBGSYM"
echo "Package: $PACKAGE"
echo "Debug symbols: $DBGSYM"
