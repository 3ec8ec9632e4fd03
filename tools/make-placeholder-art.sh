#!/bin/sh
# Draws the program's placeholder pictures and its font-refresh font into
# resources/. Needs ImageMagick, the DejaVu fonts and python3-fonttools; run
# by hand when the art changes, the outputs are kept in the repository.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RES="$ROOT/resources"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# Splash pictures, 1640 x 924. The dark one is transparent around its art,
# so the theme's window colour shows through; the light one is opaque.
splash() {
    bg="$1"; fg="$2"; accent="$3"; out="$4"
    convert -size 1640x924 "xc:$bg" \
        -fill none -stroke "$accent" -strokewidth 6 -draw "roundrectangle 220,150 1420,620 40,40" \
        -stroke "$accent" -strokewidth 10 -draw "line 300,560 1340,210" \
        -stroke none -fill "$fg" -font "$FONT" -pointsize 150 -gravity center -annotate +0-60 "Kerfwerks" \
        -pointsize 46 -annotate +0+110 "design - plan - cut" \
        -depth 8 -define png:color-type=6 "$out"
}
splash none "#ECF0F1" "#E74C3C" "$RES/graphics/Kerfwerks_Dark_Splash.png"
splash white "#2C3E50" "#E74C3C" "$RES/graphics/Kerfwerks_Light_Splash.png"

# Alert pictures, 64 x 64: a disc or a triangle with a mark.
alert() {
    shape="$1"; colour="$2"; mark="$3"; out="$4"
    convert -size 64x64 xc:none -fill "$colour" -stroke none -draw "$shape" \
        -fill white -font "$FONT" -pointsize 40 -gravity center -annotate +0+2 "$mark" \
        -depth 8 -define png:color-type=6 "$out"
}
alert "circle 32,32 32,2" "#3498DB" "i" "$RES/icons/icoAlertInformation64.png"
alert "circle 32,32 32,2" "#8E44AD" "?" "$RES/icons/icoAlertQuestion64.png"
alert "polygon 32,3 62,60 2,60" "#F39C12" "!" "$RES/icons/icoAlertWarning64.png"
alert "circle 32,32 32,2" "#E74C3C" "x" "$RES/icons/icoAlertCritical64.png"
alert "circle 32,32 32,2" "#27AE60" "+" "$RES/icons/icoAlertTick64.png"

# Canvas tool cursors, 32 x 32 (hot spots in the cursor table of
# app/tools/ToolCursors.cpp): a black cross with a white rim and a mark
# telling the tool's state.
cursor() {
    out="$1"; shift
    convert -size 32x32 xc:none -stroke white -strokewidth 3 \
        -draw "line 16,4 16,28" -draw "line 4,16 28,16" \
        -stroke black -strokewidth 1 -draw "line 16,4 16,28" -draw "line 4,16 28,16" \
        "$@" -depth 8 -define png:color-type=6 "$RES/icons/$out"
}
cursor PointCursor.png -fill none -stroke black -draw "rectangle 13,13 19,19"
cursor IntersectionCursor.png -stroke black -draw "line 11,11 21,21" -draw "line 21,11 11,21"
cursor LineCursor.png -stroke black -strokewidth 2 -draw "line 20,28 30,18"
cursor LineCenter.png -fill none -stroke black -draw "circle 16,16 16,11"
cursor PointCursor-Fillet.png -fill none -stroke black -draw "arc 18,18 30,30 180,270"
cursor FilletCursor-NoCurved.png -stroke red -strokewidth 2 -draw "line 20,20 30,30" -draw "line 30,20 20,30"
cursor FilletCursor-NoSpace.png -stroke red -strokewidth 2 -draw "line 20,25 30,25"
cursor PointCursor-Corner.png -fill none -stroke black -draw "polyline 20,30 20,20 30,20"
cursor BendCursor.png -fill none -stroke black -draw "bezier 18,30 22,18 30,22 30,30"
# Hot spots in a corner or off the cross get pictures of their own.
pointer() {
    out="$1"; shift
    convert -size 32x32 xc:none -fill black -stroke white -strokewidth 1 \
        -draw "polygon 2,2 2,20 7,15 11,23 14,22 10,14 17,14" \
        "$@" -depth 8 -define png:color-type=6 "$RES/icons/$out"
}
pointer Cursor-TwoPointRot.png -fill none -stroke black -strokewidth 2 -draw "arc 16,16 30,30 0,270"
convert -size 32x32 xc:none -fill none -stroke red -strokewidth 3 -draw "circle 8,8 8,2" -draw "line 4,4 12,12" \
    -depth 8 -define png:color-type=6 "$RES/icons/CursorInvalid.png"
convert -size 32x32 xc:none -fill "#00C000" -stroke black -draw "circle 8,8 8,3" \
    -stroke black -strokewidth 2 -draw "line 18,24 28,24" -draw "line 23,19 23,29" \
    -depth 8 -define png:color-type=6 "$RES/icons/CursorInsertTab.png"
convert -size 32x32 xc:none -fill "#00C000" -stroke black -draw "circle 8,8 8,3" \
    -stroke black -strokewidth 2 -draw "line 16,24 30,24" -draw "line 23,17 23,31" \
    -depth 8 -define png:color-type=6 "$RES/icons/CursorMoveTab.png"
convert -size 32x32 xc:none -fill none -stroke black -strokewidth 2 -draw "circle 11,11 11,5" \
    -draw "line 15,15 28,28" -depth 8 -define png:color-type=6 "$RES/icons/TrimCursor.png"
convert -size 32x32 xc:white -fill black -draw "rectangle 3,4 5,27" -draw "rectangle 8,4 9,27" \
    -draw "rectangle 12,4 15,27" -draw "rectangle 18,4 19,27" -draw "rectangle 22,4 24,27" \
    -draw "rectangle 27,4 28,27" -depth 8 -define png:color-type=6 "$RES/icons/barcode.png"
# The rotate-handle cursor, drawn for the lower-left corner; the canvas
# mirrors it for the other three.
convert -size 128x128 xc:none -fill none -stroke white -strokewidth 14 -draw "arc 24,24 104,104 0,90" \
    -stroke black -strokewidth 8 -draw "arc 24,24 104,104 0,90" \
    -fill black -stroke white -strokewidth 3 -draw "polygon 104,40 122,70 86,70" \
    -draw "polygon 40,104 70,86 70,122" -depth 8 -define png:color-type=6 \
    "$RES/icons/cursor_rotate_lowerleft_128.png"

# A font with two empty glyphs, only ever added and removed again.
/usr/bin/python3 - "$RES/fonts/GarbageFont.ttf" <<'PY'
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder([".notdef", "space"])
fb.setupCharacterMap({0x20: "space"})
pen = TTGlyphPen(None)
pen.moveTo((100, 0)); pen.lineTo((100, 700)); pen.lineTo((500, 700)); pen.lineTo((500, 0)); pen.closePath()
fb.setupGlyf({".notdef": pen.glyph(), "space": TTGlyphPen(None).glyph()})
fb.setupHorizontalMetrics({".notdef": (600, 100), "space": (300, 0)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "KerfwerksGarbage", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
fb.setupPost()
fb.save(sys.argv[1])
PY

# Button and state icons of the art library, 128 x 128: the output file, then
# ImageMagick drawing arguments.
icon() {
    out="$1"; shift
    convert -size 128x128 xc:none -stroke none "$@" -depth 8 -define png:color-type=6 "$out"
}
icon "$RES/icons/ban-128.png" -fill "#C0392B" -draw "circle 64,64 64,8" \
    -fill none -stroke white -strokewidth 14 -draw "circle 64,64 64,26" -draw "line 37,37 91,91"
icon "$RES/icons/add-file-128.png" -fill "#ECF0F1" -stroke "#2C3E50" -strokewidth 6 \
    -draw "polygon 28,10 80,10 104,34 104,118 28,118" -stroke none -fill "#27AE60" \
    -draw "rectangle 58,50 74,102" -draw "rectangle 40,68 92,84"
icon "$RES/icons/delete-128.png" -fill "#7F8C8D" -draw "rectangle 30,36 98,118" -fill "#2C3E50" \
    -draw "rectangle 20,20 108,32" -draw "rectangle 52,10 76,20" -fill "#ECF0F1" \
    -draw "rectangle 44,48 52,106" -draw "rectangle 60,48 68,106" -draw "rectangle 76,48 84,106"
icon "$RES/icons/import-icon.png" -fill "#2980B9" -draw "rectangle 54,10 74,70" \
    -draw "polygon 34,62 94,62 64,96" -fill "#2C3E50" -draw "rectangle 14,104 114,118"

# ---- Layer settings dialogs: sub-layer buttons, layer type icons and the
# dither sample. ----

# Output file and size, then ImageMagick drawing arguments.
picture() {
    out="$1"; geometry="$2"; shift 2
    convert -size "$geometry" xc:none -stroke none "$@" -depth 8 -define png:color-type=6 "$out"
}

# Sub-layer buttons, 128 x 128: add, clone and remove.
picture "$RES/icons/plus-5-128.png" 128x128 -fill "#27AE60" -draw "circle 64,64 64,6" \
    -fill white -draw "rectangle 56,30 72,98" -draw "rectangle 30,56 98,72"
picture "$RES/icons/minus-5-128.png" 128x128 -fill "#C0392B" -draw "circle 64,64 64,6" \
    -fill white -draw "rectangle 30,56 98,72"
picture "$RES/icons/copy-128.png" 128x128 -fill "#BDC3C7" -stroke "#2C3E50" -strokewidth 6 \
    -draw "roundrectangle 14,14 80,92 8,8" -fill "#ECF0F1" -draw "roundrectangle 46,36 112,114 8,8"

# Layer type icons, 64 x 64: an outline for cuts, scan lines for fills,
# nested outlines for offset fills and a small landscape for images.
picture "$RES/icons/type_cut.png" 64x64 -fill none -stroke "#2980B9" -strokewidth 5 \
    -draw "polygon 32,6 58,26 48,58 16,58 6,26"
picture "$RES/icons/type_fill.png" 64x64 -fill "#2C3E50" \
    -draw "rectangle 8,8 56,12" -draw "rectangle 8,18 56,22" -draw "rectangle 8,28 56,32" \
    -draw "rectangle 8,38 56,42" -draw "rectangle 8,48 56,52"
picture "$RES/icons/type_offset_fill.png" 64x64 -fill none -stroke "#8E44AD" -strokewidth 4 \
    -draw "roundrectangle 6,6 58,58 10,10" -draw "roundrectangle 16,16 48,48 7,7" \
    -draw "roundrectangle 26,26 38,38 3,3"
picture "$RES/icons/type_image.png" 64x64 -fill "#ECF0F1" -stroke "#2C3E50" -strokewidth 4 \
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
    -alpha off -compose CopyOpacity -composite -depth 8 -define png:color-type=6 "$RES/icons/DitherPreview.png"
# --- Move panel, preview and live framing: jog arrows, switches, play,
# stop, pause, save and the frame-mode pictures, 128 x 128 (one 256).
arrow() { # out, polygon
    icon "$1" -fill "#2C3E50" -draw "polygon $2"
}
arrow "$RES/icons/arrow-141-up-128.png" "64,14 114,74 84,74 84,114 44,114 44,74 14,74"
arrow "$RES/icons/arrow-203-down-128.png" "64,114 114,54 84,54 84,14 44,14 44,54 14,54"
arrow "$RES/icons/arrow-88-left-128.png" "14,64 74,14 74,44 114,44 114,84 74,84 74,114"
arrow "$RES/icons/arrow-24-right-128.png" "114,64 54,14 54,44 14,44 14,84 54,84 54,114"
arrow "$RES/icons/arrow-up-6-128.png" "64,20 104,70 78,70 78,108 50,108 50,70 24,70"
arrow "$RES/icons/arrow-down-6-128.png" "64,108 104,58 78,58 78,20 50,20 50,58 24,58"
icon "$RES/icons/ccw-2-128.png" -fill none -stroke "#2C3E50" -strokewidth 12 -draw "arc 24,24 104,104 200,470" \
    -stroke none -fill "#2C3E50" -draw "polygon 6,52 42,52 24,84"
icon "$RES/icons/cw-2-128.png" -fill none -stroke "#2C3E50" -strokewidth 12 -draw "arc 24,24 104,104 70,340" \
    -stroke none -fill "#2C3E50" -draw "polygon 86,52 122,52 104,84"
icon "$RES/icons/home-3-128.png" -fill "#2C3E50" -draw "polygon 64,14 118,62 102,62 102,114 26,114 26,62 10,62" \
    -fill "#ECF0F1" -draw "rectangle 54,78 74,114"
icon "$RES/icons/focus.png" -fill none -stroke "#2C3E50" -strokewidth 8 -draw "circle 64,64 64,28" \
    -draw "line 64,4 64,30" -draw "line 64,98 64,124" -draw "line 4,64 30,64" -draw "line 98,64 124,64"
switch() { # out, knob x, colour
    icon "$1" -fill "$3" -draw "roundrectangle 4,34 124,94 30,30" -fill white -draw "circle $2,64 $2,40"
}
switch "$RES/icons/switch-on-128-g.png" 94 "#27AE60"
switch "$RES/icons/switch-off-128-r.png" 34 "#C0392B"
switch "$RES/icons/switch-on-128-disabled.png" 94 "#95A5A6"
switch "$RES/icons/switch-off-128-disabled.png" 34 "#95A5A6"
icon "$RES/icons/play-128.png" -fill "#27AE60" -draw "polygon 30,14 110,64 30,114"
icon "$RES/icons/stop-128.png" -fill "#C0392B" -draw "rectangle 20,20 108,108"
icon "$RES/icons/pause-128.png" -fill "#2C3E50" -draw "rectangle 26,18 54,110" -draw "rectangle 74,18 102,110"
icon "$RES/icons/save-128.png" -fill "#2980B9" -draw "rectangle 14,14 114,114" -fill "#ECF0F1" \
    -draw "rectangle 32,14 96,50" -draw "rectangle 30,70 98,114"
# plus-5-128.png is drawn with the layer settings pictures above.
icon "$RES/icons/frame-all-128.png" -fill none -stroke "#2C3E50" -strokewidth 8 -draw "rectangle 14,14 114,114" \
    -stroke none -fill "#E74C3C" -draw "circle 64,64 64,40"
convert -size 256x256 xc:none -fill none -stroke "#2C3E50" -strokewidth 14 -draw "circle 128,128 128,28" \
    -stroke "#E74C3C" -strokewidth 8 -draw "line 60,128 196,128" \
    -depth 8 -define png:color-type=6 "$RES/icons/circle-dashed-6-256.png"
# The window's two sounds: short sine tones, 16-bit mono at 22050 Hz (a
# rising pair when a job is done, a low buzz when a transfer failed).
mkdir -p "$RES/audio"
python3 - "$RES/audio" <<'PY'
import math, struct, sys, wave
def tone(path, parts):
    rate = 22050
    frames = bytearray()
    for freq, seconds in parts:
        n = int(rate * seconds)
        for i in range(n):
            fade = min(1.0, i / 200.0, (n - i) / 200.0)
            frames += struct.pack("<h", int(12000 * fade * math.sin(2 * math.pi * freq * i / rate)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
tone(sys.argv[1] + "/JobCompleted.wav", [(660, 0.15), (880, 0.25)])
tone(sys.argv[1] + "/TransferError.wav", [(180, 0.4)])
PY
# Rotary set-up and rotary marking: the set-up's icon, the slice-frame
# button, the chuck and roller pictures (192 x 192; the partner's variants
# in its own colour) and the galvo set-up's axis pictures (96 x 96).
icon "$RES/icons/rotate-rotary.png" -fill "#95A5A6" -draw "rectangle 20,44 108,84" \
    -fill none -stroke "#2C3E50" -strokewidth 8 -draw "arc 34,22 94,106 200,500" \
    -stroke none -fill "#2C3E50" -draw "polygon 20,56 44,44 40,72"
icon "$RES/icons/square-dashed-rounded-128.png" -fill none -stroke "#2C3E50" -strokewidth 10 \
    -draw "stroke-dasharray 18 12 roundrectangle 14,14 114,114 20,20"
rotarytype() { # out, chuck|roller, accent
    if [ "$2" = chuck ]; then
        convert -size 192x192 xc:none -stroke none -fill "$3" -draw "rectangle 10,70 50,130" \
            -draw "polygon 50,78 66,84 66,116 50,122" -fill "#BDC3C7" -draw "rectangle 66,88 180,112" \
            -fill "#7F8C8D" -draw "ellipse 180,100 6,12 0,360" -depth 8 -define png:color-type=6 "$1"
    else
        convert -size 192x192 xc:none -stroke none -fill "$3" -draw "circle 60,150 60,126" \
            -draw "circle 132,150 132,126" -fill "#BDC3C7" -draw "circle 96,96 96,50" \
            -depth 8 -define png:color-type=6 "$1"
    fi
}
rotarytype "$RES/graphics/ChuckRotary.png" chuck "#2C3E50"
rotarytype "$RES/graphics/RollerRotary.png" roller "#2C3E50"
rotarytype "$RES/graphics/ChuckRotary-Carva.png" chuck "#D35400"
rotarytype "$RES/graphics/RollerRotary-Carva.png" roller "#D35400"
convert -size 96x96 xc:none -fill "#BDC3C7" -draw "rectangle 8,36 88,60" -fill none -stroke "#E74C3C" \
    -strokewidth 4 -draw "ellipse 48,48 10,28 0,360" -stroke none -fill "#2C3E50" \
    -font "$FONT" -pointsize 22 -annotate +70+26 "X" -depth 8 -define png:color-type=6 "$RES/graphics/RotaryAxisX.png"
convert -size 96x96 xc:none -fill "#BDC3C7" -draw "rectangle 36,8 60,88" -fill none -stroke "#E74C3C" \
    -strokewidth 4 -draw "ellipse 48,48 28,10 0,360" -stroke none -fill "#2C3E50" \
    -font "$FONT" -pointsize 22 -annotate +68+30 "Y" -depth 8 -define png:color-type=6 "$RES/graphics/RotaryAxisY.png"
