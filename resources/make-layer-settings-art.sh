#!/bin/sh
# Draws the placeholder pictures of the layer settings dialogs into
# resources/icons/: the sub-layer buttons, the layer type icons and the dither
# sample. Needs ImageMagick; run by hand when the art changes, the outputs are
# kept in the repository.
set -e
ICONS="$(cd "$(dirname "$0")" && pwd)/icons"

# Output file and size, then ImageMagick drawing arguments.
picture() {
    out="$1"; geometry="$2"; shift 2
    convert -size "$geometry" xc:none -stroke none "$@" -depth 8 -define png:color-type=6 "$out"
}

# Sub-layer buttons, 128 x 128: add, clone and remove.
picture "$ICONS/plus-5-128.png" 128x128 -fill "#27AE60" -draw "circle 64,64 64,6" \
    -fill white -draw "rectangle 56,30 72,98" -draw "rectangle 30,56 98,72"
picture "$ICONS/minus-5-128.png" 128x128 -fill "#C0392B" -draw "circle 64,64 64,6" \
    -fill white -draw "rectangle 30,56 98,72"
picture "$ICONS/copy-128.png" 128x128 -fill "#BDC3C7" -stroke "#2C3E50" -strokewidth 6 \
    -draw "roundrectangle 14,14 80,92 8,8" -fill "#ECF0F1" -draw "roundrectangle 46,36 112,114 8,8"

# Layer type icons, 64 x 64: an outline for cuts, scan lines for fills,
# nested outlines for offset fills and a small landscape for images.
picture "$ICONS/type_cut.png" 64x64 -fill none -stroke "#2980B9" -strokewidth 5 \
    -draw "polygon 32,6 58,26 48,58 16,58 6,26"
picture "$ICONS/type_fill.png" 64x64 -fill "#2C3E50" \
    -draw "rectangle 8,8 56,12" -draw "rectangle 8,18 56,22" -draw "rectangle 8,28 56,32" \
    -draw "rectangle 8,38 56,42" -draw "rectangle 8,48 56,52"
picture "$ICONS/type_offset_fill.png" 64x64 -fill none -stroke "#8E44AD" -strokewidth 4 \
    -draw "roundrectangle 6,6 58,58 10,10" -draw "roundrectangle 16,16 48,48 7,7" \
    -draw "roundrectangle 26,26 38,38 3,3"
picture "$ICONS/type_image.png" 64x64 -fill "#ECF0F1" -stroke "#2C3E50" -strokewidth 4 \
    -draw "rectangle 4,10 60,54" -stroke none -fill "#F39C12" -draw "circle 44,22 44,16" \
    -fill "#27AE60" -draw "polygon 6,52 24,28 36,42 44,34 58,52"

# Dither sample, 758 x 276 with transparent corners: a grey ramp under a few
# shapes, so that every image mode has light, dark and edges to work on.
convert -size 276x758 gradient:white-black -rotate -90 \
    -fill "#404040" -draw "circle 150,138 150,48" \
    -fill "#C8C8C8" -draw "rectangle 300,60 440,216" \
    -fill "#202020" -draw "polygon 520,220 600,56 680,220" \
    -fill "#E0E0E0" -draw "circle 610,170 610,150" \
    \( +clone -alpha extract -fill black -colorize 100 -fill white -draw "roundrectangle 0,0 757,275 28,28" \) \
    -alpha off -compose CopyOpacity -composite -depth 8 -define png:color-type=6 "$ICONS/DitherPreview.png"
