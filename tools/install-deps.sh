#!/bin/sh
# Installs every Debian 12 package that building, running and testing need.
# Does nothing when all of them are present.
set -e

PACKAGES="
build-essential cmake ninja-build ccache pkg-config
qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev
qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
libgl-dev libxkbcommon-dev
libopencv-dev libopencv-contrib-dev libzint-dev libpolyclipping-dev libpotrace-dev
zlib1g-dev libzstd-dev libzip-dev libusb-1.0-0-dev libftdi1-dev libexif-dev libmuparser-dev
zbar-tools dmtx-utils python3-opencv fonts-dejavu-core potrace
libapriltag-dev
xvfb xauth libxml2-utils socat
xdotool imagemagick x11-utils x11-xserver-utils xxd
fontconfig fonts-dejavu-core fonts-dejavu-extra
python3-shapely python3-ezdxf python3-numpy
librsvg2-tests librsvg2-bin inkscape
adwaita-icon-theme elementary-xfce-icon-theme
hp2xx
qt6-image-formats-plugins qpdf zstd poppler-utils
python3-fonttools
jq
unzip
dpkg-dev debhelper fakeroot lintian desktop-file-utils shared-mime-info xdg-utils man-db appstream libglib2.0-bin
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" != "0" ]; then
    SUDO="sudo"
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
