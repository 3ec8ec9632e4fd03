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
# app/canvas/tools/ToolCursors.cpp): a black cross with a white rim and a mark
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

# The picture of the selection's rotate handles, drawn for the lower-left
# corner (an arc about the corner with arrows at both ends).
convert -size 128x128 xc:none -fill none -stroke white -strokewidth 14 -draw "ellipse 100,28 68,68 95,175" \
    -stroke "#323232" -strokewidth 8 -draw "ellipse 100,28 68,68 95,175" \
    -fill "#323232" -stroke white -strokewidth 3 -draw "polygon 14,40 50,40 32,12" \
    -draw "polygon 88,78 88,114 116,96" -depth 8 -define png:color-type=6 "$RES/icons/rotate-128.png"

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
# Camera pictures: the ten control tabs (128 x 128: a dark disc with the
# control's mark), the camera chooser's window icon and the two mounting
# pictures of the mounting question (192 x 192).
camicon() {
    name="$1"; colour="$2"; shift 2
    icon "$RES/icons/Icons_Camera_${name}_128.png" -fill "#2C3E50" -draw "circle 64,64 64,6" \
        -fill "$colour" -stroke "$colour" "$@"
}
camicon Contrast "#ECF0F1" -draw "path 'M 64,22 A 42,42 0 0,1 64,106 Z'"
camicon Brightness "#F1C40F" -draw "circle 64,64 64,40" -strokewidth 8 \
    -draw "line 64,14 64,28" -draw "line 64,100 64,114" -draw "line 14,64 28,64" -draw "line 100,64 114,64"
camicon Exposure "#ECF0F1" -font "$FONT" -pointsize 44 -stroke none -gravity center -annotate +0+0 "+/-"
camicon WhiteBalance "#ECF0F1" -font "$FONT" -pointsize 48 -stroke none -gravity center -annotate +0+0 "WB"
camicon Hue "#E74C3C" -draw "circle 48,52 48,30" -fill "#27AE60" -stroke "#27AE60" -draw "circle 80,52 80,30" \
    -fill "#3498DB" -stroke "#3498DB" -draw "circle 64,80 64,58"
camicon Focus "#ECF0F1" -fill none -strokewidth 8 -draw "circle 64,64 64,34" -fill "#ECF0F1" -draw "circle 64,64 64,56"
camicon Pan "#ECF0F1" -draw "polygon 16,64 40,44 40,84" -draw "polygon 112,64 88,44 88,84" -strokewidth 8 \
    -draw "line 40,64 88,64"
camicon Tilt "#ECF0F1" -draw "polygon 64,16 44,40 84,40" -draw "polygon 64,112 44,88 84,88" -strokewidth 8 \
    -draw "line 64,40 64,88"
camicon Roll "#ECF0F1" -fill none -strokewidth 8 -draw "arc 28,28 100,100 200,500" -fill "#ECF0F1" \
    -draw "polygon 84,20 106,30 88,46"
camicon Zoom "#ECF0F1" -fill none -strokewidth 8 -draw "circle 56,56 56,28" -draw "line 76,76 104,104"
icon "$RES/icons/camera-4-128.png" -fill "#34495E" -draw "roundrectangle 10,34 118,110 12,12" \
    -draw "rectangle 40,22 76,36" -fill "#ECF0F1" -draw "circle 64,72 64,46" -fill "#2980B9" -draw "circle 64,72 64,56"
mount() {
    out="$1"; shift
    convert -size 192x192 xc:white -stroke none -fill "#BDC3C7" -draw "rectangle 16,150 176,172" \
        -fill "#7F8C8D" -draw "rectangle 20,20 172,30" "$@" -depth 8 -define png:color-type=6 "$out"
}
# Overhead: the camera fixed on the frame above the bed, looking down.
mount "$RES/graphics/Cam-OverheadMount.png" -fill "#2C3E50" -draw "rectangle 84,30 108,56" \
    -fill "#2980B9" -draw "circle 96,62 96,54" -fill "#E74C3C" -draw "rectangle 40,120 64,140"
# Head mount: the camera beside the laser head on its rail.
mount "$RES/graphics/Cam-HeadMount.png" -fill "#E74C3C" -draw "rectangle 70,30 100,110" \
    -fill "#2C3E50" -draw "rectangle 102,60 126,84" -fill "#2980B9" -draw "circle 114,90 114,82"
# Start-point arrows of the start points tool, 32 x 32: from the picture's
# centre (the start vertex) pointing east; blue for a chosen start, grey
# for the default one.
arrow() {
    convert -size 32x32 xc:none -fill "$1" -stroke none -draw "rectangle 16,14 24,18" \
        -draw "polygon 23,8 31,16 23,24" -depth 8 -define png:color-type=6 "$RES/icons/$2"
}
arrow "#0050FF" direction-e-blue.png
arrow "#808080" direction-e-grey.png
# Node tool bar icons, 128 x 128: a node (square), handles (discs) and
# segments, with a mark for the operation. Open curves run there and back,
# since ImageMagick closes every stroked path.
node_icon() {
    out="$1"; shift
    icon "$RES/icons/$out" "$@"
}
node_icon cursor-128.png -fill "#2C3E50" -stroke white -strokewidth 4 \
    -draw "polygon 30,14 30,104 52,82 68,116 82,110 66,76 96,76"
node_icon add-node-128.png -fill none -stroke "#2C3E50" -strokewidth 8 -draw "line 10,96 118,96" \
    -stroke none -fill "#2980B9" -draw "rectangle 50,82 78,110" -fill "#27AE60" \
    -draw "rectangle 56,10 72,62" -draw "rectangle 38,28 90,44"
node_icon del-node-128.png -fill none -stroke "#2C3E50" -strokewidth 8 -draw "line 10,96 118,96" \
    -stroke none -fill "#2980B9" -draw "rectangle 50,82 78,110" -fill "#C0392B" -draw "rectangle 38,28 90,44"
node_icon del-line-128.png -fill none -stroke "#2C3E50" -strokewidth 8 -draw "line 10,96 40,96" \
    -draw "line 88,96 118,96" -stroke "#C0392B" -strokewidth 6 -draw "line 46,96 82,96" \
    -stroke none -fill "#C0392B" -draw "rectangle 38,28 90,44"
node_icon corner-to-smooth-128.png -fill none -stroke "#2C3E50" -strokewidth 8 \
    -draw "path 'M 10,110 C 40,30 88,30 118,110 C 88,30 40,30 10,110'" -stroke "#2980B9" -strokewidth 4 -draw "line 24,46 104,46" \
    -stroke none -fill "#2980B9" -draw "circle 24,46 24,36" -draw "circle 104,46 104,36" \
    -draw "rectangle 52,34 76,58"
node_icon smooth-to-corner-128.png -fill none -stroke "#2C3E50" -strokewidth 8 \
    -draw "line 10,110 64,30" -draw "line 64,30 118,110" -stroke none -fill "#2980B9" -draw "rectangle 52,18 76,42"
node_icon break-node-128.png -fill none -stroke "#2C3E50" -strokewidth 8 -draw "line 10,96 50,96" \
    -draw "line 78,96 118,96" -stroke none -fill "#2980B9" -draw "rectangle 38,84 62,108" \
    -draw "rectangle 66,84 90,108" -fill "#C0392B" -draw "polygon 64,20 80,56 48,56"
node_icon line-to-curve-128.png -fill none -stroke "#7F8C8D" -strokewidth 6 -draw "line 10,110 118,110" \
    -stroke "#2C3E50" -strokewidth 8 -draw "path 'M 10,110 C 30,20 98,20 118,110 C 98,20 30,20 10,110'" \
    -stroke none -fill "#2980B9" -draw "rectangle 2,102 18,118" -draw "rectangle 110,102 126,118"
node_icon curve-to-line-128.png -fill none -stroke "#7F8C8D" -strokewidth 6 \
    -draw "path 'M 10,110 C 30,20 98,20 118,110 C 98,20 30,20 10,110'" -stroke "#2C3E50" -strokewidth 8 -draw "line 10,110 118,110" \
    -stroke none -fill "#2980B9" -draw "rectangle 2,102 18,118" -draw "rectangle 110,102 126,118"
node_icon align-to-axis-128.png -fill none -stroke "#7F8C8D" -strokewidth 6 -draw "line 14,110 114,40" \
    -stroke "#2C3E50" -strokewidth 8 -draw "line 14,110 114,110" -stroke "#27AE60" -strokewidth 6 \
    -draw "path 'M 92,58 Q 110,80 104,104 Q 110,80 92,58'" -stroke none -fill "#2980B9" -draw "rectangle 6,102 22,118"
# Pictures of the shared widgets and dialogs: the font-row icons (16 x 16),
# the switch check box (128 x 64 drawn on 128 x 128), the dialog icons and
# the profile pictures (SVG, one colour each).
small() {
    out="$1"; shift
    convert -size 16x16 xc:none -stroke none "$@" -depth 8 -define png:color-type=6 "$RES/icons/$out"
}
small shx-16.png -fill "#8E44AD" -draw "roundrectangle 1,1 14,14 3,3" \
    -fill none -stroke white -strokewidth 2 -draw "polyline 4,11 7,4 10,11 12,5"
small menu-header-16.png -fill "#ECF0F1" -draw "rectangle 2,3 13,5" -draw "rectangle 2,7 13,9" \
    -draw "rectangle 2,11 13,13"
# The switch pictures and plus-5-128.png are drawn with the move panel and
# layer settings pictures above.
icon "$RES/icons/ProfileManager.png" -fill "#2980B9" -draw "circle 64,40 64,14" \
    -draw "ellipse 64,112 44,40 180,360"
icon "$RES/icons/CircularArray.png" -fill none -stroke "#7F8C8D" -strokewidth 4 -draw "circle 64,64 64,24" \
    -stroke none -fill "#E67E22" -draw "circle 64,24 64,12" -draw "circle 104,64 104,52" \
    -draw "circle 64,104 64,92" -draw "circle 24,64 24,52"
profile() {
    cat > "$RES/icons/$1.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <rect x="8" y="8" width="112" height="112" rx="20" fill="$2"/>
  <circle cx="64" cy="36" r="18" fill="#FFFFFF"/>
  <path d="M28 112 C28 84 100 84 100 112 Z" fill="#FFFFFF"/>
  <text x="64" y="44" font-family="DejaVu Sans" font-size="20" font-weight="bold" text-anchor="middle" fill="$2">$3</text>
</svg>
SVG
}
profile profile_0 "#2980B9" 0
profile profile_1 "#27AE60" 1
profile profile_2 "#E67E22" 2
profile profile_3 "#8E44AD" 3
profile profile_4 "#C0392B" 4
profile profile_5 "#16A085" 5
profile profile_logo "#2C3E50" K

# Scan pattern pictures of the layer settings dialogs, 256 x 256: scan lines
# that all run left to right (an arrow each), lines run back and forth
# (joined at alternate ends, an arrow at the last), and outlines followed
# inwards.
set --
for y in 40 96 152 208; do
    set -- "$@" -draw "line 24,$y 206,$y" -draw "polygon 204,$((y - 16)) 240,$y 204,$((y + 16))"
done
picture "$RES/icons/unidirectional.png" 256x256 -fill "#2C3E50" -stroke "#2C3E50" -strokewidth 10 "$@"
picture "$RES/icons/bidirectional_256.png" 256x256 -fill none -stroke "#2C3E50" -strokewidth 10 \
    -draw "line 24,40 216,40" -draw "line 216,40 216,96" -draw "line 216,96 40,96" -draw "line 40,96 40,152" \
    -draw "line 40,152 216,152" -draw "line 216,152 216,208" -draw "line 216,208 206,208" \
    -fill "#2C3E50" -draw "polygon 204,192 240,208 204,224"
picture "$RES/icons/offsetfill.png" 256x256 -fill none -stroke "#8E44AD" -strokewidth 10 \
    -draw "roundrectangle 16,16 240,240 36,36" -draw "roundrectangle 48,48 208,208 24,24" \
    -draw "roundrectangle 80,80 176,176 14,14" -draw "roundrectangle 112,112 144,144 4,4"

# ---- Main window actions: 128 x 128 tiles (256 x 256 for the "256"
# names) with a plain mark of the command; a drawing tool's "-C" picture is
# the same mark on the checked colour. ----
act() { # output under resources/, then drawing arguments
    out="$1"; shift
    convert -size 128x128 xc:none -fill "#ECF0F1" -stroke "#95A5A6" -strokewidth 3 \
        -draw "roundrectangle 4,4 123,123 18,18" -fill none -stroke "#2C3E50" -strokewidth 8 "$@" \
        -define png:exclude-chunks=date,time -depth 8 -define png:color-type=6 "$RES/$out"
}
checked() {
    out="$1"; shift
    convert -size 128x128 xc:none -fill "#2E86DE" -stroke "#1B4F72" -strokewidth 3 \
        -draw "roundrectangle 4,4 123,123 18,18" -fill none -stroke white -strokewidth 8 "$@" \
        -define png:exclude-chunks=date,time -depth 8 -define png:color-type=6 "$RES/$out"
}
tool() { # off picture, on picture, drawing arguments
    off="$1"; on="$2"; shift 2
    act "icons/$off" "$@"
    checked "icons/$on" "$@"
}
word() { # output, text, point size
    act "$1" -stroke none -fill "#2C3E50" -font "$FONT" -pointsize "${3:-56}" -gravity center -annotate +0+0 "$2"
}
double() { # a 128 picture made 256
    convert "$RES/$1" -filter point -resize 256x256 -define png:exclude-chunks=date,time "$RES/$1"
}
spot() { # page corner or edge marks: output, x, y of the filled square
    act "icons/$1" -strokewidth 5 -draw "rectangle 22,22 106,106" -stroke none -fill "#E74C3C" \
        -draw "rectangle $2,$3 $(($2 + 24)),$(($3 + 24))"
}
mkdir -p "$RES/corvane"

# Drawing and editing tools, with their checked pictures.
tool square-outline-128.png square-outline-C-128.png -draw "rectangle 28,36 100,92"
tool circle-outline-128.png circle-outline-C-128.png -draw "circle 64,64 64,30"
tool polygon-128.png polygon-C-128.png -draw "polyline 24,96 48,32 100,44 92,100 24,96" \
    -strokewidth 12 -draw "point 24,96" -draw "point 48,32" -draw "point 100,44" -draw "point 92,100"
tool tabs-128.png tabs-C-128.png -draw "line 16,64 50,64" -draw "line 78,64 112,64" \
    -strokewidth 5 -draw "line 50,48 50,80" -draw "line 78,48 78,80"
tool edit-2-128.png edit-C-128.png -draw "line 36,92 96,32" -strokewidth 5 -draw "polyline 36,92 26,102 40,98"
tool letter-a-128.png letter-a-C-128.png -draw "polyline 34,104 64,24 94,104" -draw "line 46,76 82,76"
tool offset.png offset-C.png -draw "roundrectangle 22,22 106,106 18,18" -strokewidth 5 \
    -draw "roundrectangle 46,46 82,82 8,8"
tool pin-5-128.png pin-C-128.png -draw "circle 64,46 64,24" -draw "line 64,68 64,108"
tool hexagon-128.png hexagon-C-128.png -draw "polygon 64,22 100,43 100,85 64,106 28,85 28,43"
tool star-128.png star-C-128.png -draw "polygon 64,18 75,50 108,50 81,70 92,104 64,84 36,104 47,70 20,50 53,50"
tool dualstar-128.png dualstar-C-128.png -draw "polygon 64,16 72,46 98,30 82,56 112,64 82,72 98,98 72,82 64,112 56,82 30,98 46,72 16,64 46,56 30,30 56,46"
tool triangle-128.png triangle-C-128.png -draw "polygon 64,24 106,100 22,100"
tool pentagon-128.png pentagon-C-128.png -draw "polygon 64,20 106,52 90,104 38,104 22,52"
tool octagon-128.png octagon-C-128.png -draw "polygon 48,22 80,22 106,48 106,80 80,106 48,106 22,80 22,48"
tool pnc-target-1.png pnc-target-c1.png -strokewidth 6 -draw "circle 64,64 64,30" -draw "line 64,16 64,112" \
    -draw "line 16,64 112,64" -strokewidth 14 -draw "point 96,30"
tool pnc-target-2.png pnc-target-c2.png -strokewidth 6 -draw "circle 64,64 64,30" -draw "line 64,16 64,112" \
    -draw "line 16,64 112,64" -strokewidth 14 -draw "point 88,30" -draw "point 104,30"
act icons/padlock-4-128.png -draw "rectangle 34,60 94,106" -draw "arc 58,14 98,74 180,360" -draw "line 94,44 94,50"
act icons/padlock-3-128.png -draw "rectangle 34,60 94,106" -draw "arc 42,24 86,96 180,360"

# Arranging.
act icons/align-horizontal.png -strokewidth 4 -draw "line 14,64 114,64" -strokewidth 8 \
    -draw "rectangle 28,44 50,84" -draw "rectangle 78,30 100,98"
act icons/align-vertical.png -strokewidth 4 -draw "line 64,14 64,114" -strokewidth 8 \
    -draw "rectangle 44,28 84,50" -draw "rectangle 30,78 98,100"
for d in h-center h-spaced horizontal; do
    act "icons/distribute-$d$( [ $d = horizontal ] && echo .png || echo -128.png)" -strokewidth 6 \
        -draw "rectangle 18,40 36,88" -draw "rectangle 55,40 73,88" -draw "rectangle 92,40 110,88" \
        -strokewidth 4 -draw "line $( [ $d = h-spaced ] && echo '40,108 88,108' || echo '27,108 101,108')"
done
for d in v-center v-spaced vertical; do
    act "icons/distribute-$d$( [ $d = vertical ] && echo .png || echo -128.png)" -strokewidth 6 \
        -draw "rectangle 40,18 88,36" -draw "rectangle 40,55 88,73" -draw "rectangle 40,92 88,110" \
        -strokewidth 4 -draw "line $( [ $d = v-spaced ] && echo '108,40 108,88' || echo '108,27 108,101')"
done
act icons/conference-128.png -strokewidth 6 -draw "circle 40,52 40,38" -draw "circle 88,52 88,38" \
    -draw "circle 64,80 64,66" -draw "rectangle 18,18 110,110"
act icons/user-4-128.png -draw "circle 64,46 64,26" -draw "arc 28,76 100,140 180,360"
act icons/weld-128.png -draw "polyline 22,40 74,40 74,28 106,28 106,92 54,92 54,100 22,100 22,40"
act icons/cornerfillet.png -draw "line 28,100 28,64" -draw "arc 28,28 100,100 180,270" -draw "line 64,28 100,28"
act icons/boolean.png -strokewidth 6 -draw "circle 50,64 50,32" -draw "circle 78,64 78,32"
act icons/flip-horizontal-128.png -strokewidth 4 -draw "line 64,16 64,112" -strokewidth 6 \
    -draw "polygon 52,32 52,96 18,96" -draw "polygon 76,32 76,96 110,96"
act icons/flip-vertical-128.png -strokewidth 4 -draw "line 16,64 112,64" -strokewidth 6 \
    -draw "polygon 32,52 96,52 96,18" -draw "polygon 32,76 96,76 96,110"
act icons/mirror-along-line.png -strokewidth 4 -draw "line 20,108 108,20" -strokewidth 6 \
    -draw "polygon 24,80 48,104 24,104" -draw "polygon 80,24 104,48 104,24"
act icons/picture-size-height_128.png -draw "line 64,20 64,108" -draw "polyline 48,36 64,20 80,36" \
    -draw "polyline 48,92 64,108 80,92"
act icons/picture-size-width_128.png -draw "line 20,64 108,64" -draw "polyline 36,48 20,64 36,80" \
    -draw "polyline 92,48 108,64 92,80"
act icons/cenetered-128.png -strokewidth 5 -draw "rectangle 22,22 106,106" -stroke none -fill "#E74C3C" \
    -draw "rectangle 52,52 76,76"
act icons/cenetered-menu.png -strokewidth 5 -draw "rectangle 22,22 106,106" -draw "line 30,98 58,70" \
    -stroke none -fill "#E74C3C" -draw "rectangle 56,44 84,72"
spot upper-left-128.png 30 30
spot upper-right-128.png 74 30
spot lower-left-128.png 30 74
spot lower-right-128.png 74 74
spot mid-top.png 52 30
spot mid-bottom.png 52 74
spot mid-left.png 30 52
spot mid-right.png 74 52
act icons/dock-left-128.png -draw "line 20,20 20,108" -strokewidth 6 -draw "line 100,64 34,64" \
    -draw "polyline 52,46 34,64 52,82"
act icons/dock-right-128.png -draw "line 108,20 108,108" -strokewidth 6 -draw "line 28,64 94,64" \
    -draw "polyline 76,46 94,64 76,82"
act icons/dock-up-128.png -draw "line 20,20 108,20" -strokewidth 6 -draw "line 64,100 64,34" \
    -draw "polyline 46,52 64,34 82,52"
act icons/dock-down-128.png -draw "line 20,108 108,108" -strokewidth 6 -draw "line 64,28 64,94" \
    -draw "polyline 46,76 64,94 82,76"

# Files, edits and the window.
convert -size 128x128 xc:none -define png:exclude-chunks=date,time -depth 8 -define png:color-type=6 \
    "$RES/icons/blank.png"
act icons/Window-New.png -strokewidth 6 -draw "rectangle 18,26 96,96" -draw "line 18,42 96,42" \
    -strokewidth 8 -draw "line 100,70 100,110" -draw "line 80,90 120,90"
act icons/open-folder-128.png -strokewidth 6 -draw "polyline 18,100 18,30 52,30 60,42 104,42 104,58" \
    -draw "polygon 18,100 34,58 114,58 98,100"
act icons/save-as-128.png -strokewidth 6 -draw "polygon 22,22 90,22 106,38 106,106 22,106" \
    -draw "rectangle 40,22 80,48" -strokewidth 8 -draw "line 64,96 104,56"
act icons/export-icon.png -strokewidth 6 -draw "polyline 70,22 22,22 22,106 106,106 106,58" \
    -strokewidth 8 -draw "line 56,72 104,24" -draw "polyline 76,24 104,24 104,52"
act icons/notes-icon.png -strokewidth 6 -draw "rectangle 28,18 100,110" -strokewidth 5 \
    -draw "line 40,42 88,42" -draw "line 40,62 88,62" -draw "line 40,82 72,82"
act icons/close-window-128.png -strokewidth 12 -draw "line 36,36 92,92" -draw "line 92,36 36,92"
act icons/cut-clipboard-icon.png -strokewidth 6 -draw "circle 40,92 40,78" -draw "circle 88,92 88,78" \
    -draw "line 48,80 92,24" -draw "line 80,80 36,24"
act icons/cut-128.png -strokewidth 6 -draw "circle 36,92 36,78" -draw "circle 92,92 92,78" \
    -draw "line 44,80 96,20" -draw "line 84,80 32,20"
act icons/paste-icon.png -strokewidth 6 -draw "rectangle 28,24 100,108" -draw "rectangle 48,14 80,32"
act icons/redo-5-128.png -draw "arc 22,34 98,106 90,360" -strokewidth 6 -draw "polyline 110,52 98,72 80,58"
act icons/Print.png -strokewidth 6 -draw "rectangle 18,50 110,94" -draw "rectangle 36,20 92,50" \
    -draw "rectangle 36,78 92,110"
word icons/print_and_cut.png "P+C" 40
word icons/qrcode.png "QR" 56
act icons/hashtag.png -strokewidth 8 -draw "line 48,20 40,108" -draw "line 88,20 80,108" \
    -draw "line 22,48 106,48" -draw "line 22,82 106,82"
word icons/help-128.png "?" 84
word icons/carvessa_icon.png "C" 80
word icons/Pavoline-Icon.png "P" 80
convert -size 320x128 xc:none -fill "#8E44AD" -draw "roundrectangle 2,2 317,125 20,20" \
    -fill white -font "$FONT" -pointsize 52 -gravity center -annotate +0+0 "Pavoline" \
    -define png:exclude-chunks=date,time -depth 8 -define png:color-type=6 "$RES/icons/Pavoline-Logo.png"
word icons/kerfwerks-square-256.png "K" 88
double icons/kerfwerks-square-256.png
act icons/labs_128.png -strokewidth 6 -draw "polygon 50,18 78,18 78,52 104,104 24,104 50,52" \
    -draw "line 40,76 88,76"

# View, canvas and selection.
act icons/hand-3-128.png -strokewidth 6 -draw "roundrectangle 34,54 94,108 16,16" \
    -draw "line 44,54 44,24" -draw "line 60,54 60,18" -draw "line 76,54 76,22" -draw "line 92,66 92,38"
act icons/cursor-move_323814_256.png -draw "line 64,16 64,112" -draw "line 16,64 112,64" -strokewidth 6 \
    -draw "polyline 52,30 64,16 76,30" -draw "polyline 52,98 64,112 76,98" \
    -draw "polyline 30,52 16,64 30,76" -draw "polyline 98,52 112,64 98,76"
double icons/cursor-move_323814_256.png
act icons/zoom-in-2-128.png -draw "circle 54,54 54,24" -strokewidth 12 -draw "line 76,76 108,108" \
    -strokewidth 6 -draw "line 40,54 68,54" -draw "line 54,40 54,68"
act icons/zoom-out-2-128.png -draw "circle 54,54 54,24" -strokewidth 12 -draw "line 76,76 108,108" \
    -strokewidth 6 -draw "line 40,54 68,54"
act icons/zoom-page-128.png -strokewidth 5 -draw "rectangle 18,18 78,90" -strokewidth 8 \
    -draw "circle 78,78 78,58" -strokewidth 10 -draw "line 92,92 112,112"
act icons/desktop-2-128.png -strokewidth 6 -draw "rectangle 16,22 112,86" -draw "line 64,86 64,104" \
    -draw "line 40,106 88,106"
act icons/grid-three-up-128.png -strokewidth 5 -draw "rectangle 20,20 48,48" -draw "rectangle 56,20 84,48" \
    -draw "rectangle 20,56 48,84" -draw "rectangle 56,56 84,84" -draw "rectangle 92,20 108,48" \
    -draw "rectangle 92,56 108,84" -draw "rectangle 20,92 48,108" -draw "rectangle 56,92 84,108"
act icons/startpoint-128.png -strokewidth 6 -draw "rectangle 28,28 100,100" -stroke none -fill "#27AE60" \
    -draw "circle 28,28 28,14"
act icons/laserpos-128.png -strokewidth 5 -draw "circle 64,64 64,30" -draw "line 64,14 64,44" \
    -draw "line 64,84 64,114" -draw "line 14,64 44,64" -draw "line 84,64 114,64" -stroke none -fill "#E74C3C" \
    -draw "circle 64,64 64,56"
act icons/bidirectional.png -strokewidth 6 -draw "line 20,44 100,44" -draw "polyline 86,30 100,44 86,58" \
    -draw "line 28,84 108,84" -draw "polyline 42,70 28,84 42,98"

# Device, machine and set-ups.
act icons/settings-24-128.png -strokewidth 6 -draw "circle 64,64 64,40" -draw "circle 64,64 64,54" \
    -strokewidth 10 -draw "line 64,14 64,26" -draw "line 64,102 64,114" -draw "line 14,64 26,64" \
    -draw "line 102,64 114,64" -draw "line 29,29 37,37" -draw "line 91,91 99,99" -draw "line 29,99 37,91" \
    -draw "line 91,37 99,29"
act icons/settings-5-256.png -strokewidth 6 -draw "circle 64,64 64,34" -strokewidth 14 -draw "line 64,14 64,28" \
    -draw "line 64,100 64,114" -draw "line 14,64 28,64" -draw "line 100,64 114,64"
double icons/settings-5-256.png
act icons/filetype-hotkeys-256.png -strokewidth 6 -draw "roundrectangle 16,34 112,94 10,10" \
    -draw "rectangle 28,46 44,58" -draw "rectangle 56,46 72,58" -draw "rectangle 84,46 100,58" \
    -draw "line 36,78 92,78"
double icons/filetype-hotkeys-256.png
act icons/cnc-machine-128.png -strokewidth 6 -draw "rectangle 16,28 112,104" -draw "line 16,50 112,50" \
    -draw "rectangle 54,40 74,64" -draw "line 64,64 64,80"
act icons/conveyor.png -strokewidth 6 -draw "circle 32,72 32,56" -draw "circle 96,72 96,56" \
    -draw "line 32,56 96,56" -draw "line 32,88 96,88"
act icons/cylinder-project.png -strokewidth 6 -draw "ellipse 64,32 36,12 0,360" -draw "line 28,32 28,96" \
    -draw "line 100,32 100,96" -draw "ellipse 64,96 36,12 0,180"
act icons/TaperWarp-Icon.png -strokewidth 6 -draw "polygon 36,24 92,24 108,104 20,104" \
    -strokewidth 4 -draw "line 44,50 84,50" -draw "line 38,78 90,78"
act icons/wireless-128.png -strokewidth 7 -draw "arc 24,40 104,120 225,315" -draw "arc 40,56 88,104 225,315" \
    -stroke none -fill "#2C3E50" -draw "circle 64,94 64,86"
act corvane/VellorBulb.png -strokewidth 6 -draw "circle 64,50 64,22" -draw "rectangle 50,80 78,104" \
    -draw "line 54,92 74,92"
act corvane/calibration.png -strokewidth 6 -draw "line 64,20 64,108" -draw "polyline 48,36 64,20 80,36" \
    -draw "polyline 48,92 64,108 80,92" -draw "line 30,64 98,64"
act corvane/lensClean.png -strokewidth 6 -draw "circle 58,64 58,28" -strokewidth 5 \
    -draw "line 96,26 96,46" -draw "line 86,36 106,36"
# The measure window's ruler and the buttons of the alignment and boolean
# assistants, 128 x 128: grey shapes lined up on a blue guide line, and two
# overlapping squares with the kept area in blue.
icon "$RES/icons/ruler-120.png" -fill "#F1C40F" -stroke "#7F6000" -strokewidth 4 \
    -draw "polygon 8,92 92,8 120,36 36,120" -stroke "#7F6000" -strokewidth 4 \
    -draw "line 30,70 42,82" -draw "line 46,54 54,62" -draw "line 58,42 70,54" -draw "line 74,26 82,34"
align() {
    out="$1"; guide="$2"; shift 2
    icon "$RES/icons/$out" -fill "#7F8C8D" "$@" -stroke "#2980B9" -strokewidth 6 -draw "$guide"
}
align align-left-128.png "line 14,8 14,120" -draw "rectangle 14,20 100,50" -draw "rectangle 14,70 70,100"
align align-right-128.png "line 114,8 114,120" -draw "rectangle 28,20 114,50" -draw "rectangle 58,70 114,100"
align align-top-128.png "line 8,14 120,14" -draw "rectangle 20,14 50,100" -draw "rectangle 70,14 100,70"
align align-bottom-128.png "line 8,114 120,114" -draw "rectangle 20,28 50,114" -draw "rectangle 70,58 100,114"
align align-center-128.png "line 64,8 64,120" -draw "rectangle 21,20 107,50" -draw "rectangle 36,70 92,100"
align align-h-center-128.png "line 8,64 120,64" -draw "rectangle 20,21 50,107" -draw "rectangle 70,36 100,92"
align center-both-icon-128.png "line 64,8 64,120" -draw "rectangle 24,24 104,104" -fill "#BDC3C7" \
    -draw "rectangle 44,44 84,84" -stroke "#2980B9" -strokewidth 6 -draw "line 8,64 120,64"
boolean() {
    out="$1"; shift
    icon "$RES/icons/$out" -fill none -stroke "#2C3E50" -strokewidth 4 \
        -draw "rectangle 12,12 80,80" -draw "rectangle 48,48 116,116" -stroke none -fill "#2980B9" "$@"
}
boolean bool-union.png -draw "polygon 14,14 78,14 78,50 114,50 114,114 50,114 50,78 14,78"
boolean bool-intersection.png -draw "rectangle 50,50 78,78"
boolean bool-difference.png -draw "polygon 14,14 78,14 78,46 46,46 46,78 14,78"
boolean bool-difference2.png -draw "polygon 82,50 114,50 114,114 50,114 50,82 82,82"
icon "$RES/icons/undo-5-128.png" -fill none -stroke "#2C3E50" -strokewidth 12 \
    -draw "arc 24,28 108,112 180,450" -fill "#2C3E50" -stroke none -draw "polygon 6,60 42,60 24,88"

# --- print-and-cut wizard and centre finder: the scaled alignment and the
# three circle-point steps (the wizard's icon and target marks are the
# window actions' pictures).
icon "$RES/icons/pnc_scaled.png" -fill none -stroke "#2C3E50" -strokewidth 6 -draw "rectangle 10,50 68,108" \
    -stroke "#2980B9" -draw "rectangle 40,20 118,98" -draw "line 72,56 104,24"
circlepoint() {
    out="$1"; count="$2"
    dots=""
    [ "$count" -ge 1 ] && dots="$dots -draw \"circle 120,30 120,20\""
    [ "$count" -ge 2 ] && dots="$dots -draw \"circle 30,90 30,80\""
    [ "$count" -ge 3 ] && dots="$dots -draw \"circle 131,111 131,101\""
    eval convert -size 180x140 xc:none -fill none -stroke "'#2C3E50'" -strokewidth 5 \
        -draw "'circle 90,70 90,12'" -stroke none -fill "'#C0392B'" $dots \
        -depth 8 -define png:color-type=6 "$RES/graphics/$out"
}
circlepoint point1.png 1
circlepoint point2.png 2
circlepoint point3.png 3
# --- end of print-and-cut wizard and centre finder ---

# --- galvo device settings: the active-level pictures of the port buttons
# (a raised and a lowered step of a signal).
signal() {
    out="$1"; points="$2"
    convert -size 32x32 xc:none -fill none -stroke "#2C3E50" -strokewidth 3 -draw "polyline $points" \
        -depth 8 -define png:color-type=6 "$RES/icons/$out"
}
signal Signal_High.png "2,26 10,26 10,6 22,6 22,26 30,26"
signal Signal_Low.png "2,6 10,6 10,26 22,26 22,6 30,6"
# --- end of galvo device settings ---
# -- cylinder correction: the object curving along X or Y, and engraving on
# the outside or inside of the cylinder --
act graphics/project_on_x.png -draw "ellipse 64,64 44,24 0,360" -strokewidth 5 -stroke "#C0392B" \
    -draw "line 14,108 114,108" -draw "polyline 100,98 114,108 100,118"
act graphics/project_on_y.png -draw "ellipse 64,64 24,44 0,360" -strokewidth 5 -stroke "#C0392B" \
    -draw "line 112,14 112,114" -draw "polyline 102,100 112,114 122,100"
act icons/convex.png -draw "arc 20,40 108,128 180,360" -strokewidth 5 -stroke "#C0392B" \
    -draw "line 64,10 64,34" -draw "polyline 54,24 64,36 74,24"
act icons/concave.png -draw "arc 20,0 108,88 0,180" -strokewidth 5 -stroke "#C0392B" \
    -draw "line 64,58 64,82" -draw "polyline 54,72 64,84 74,72"
# -- end of cylinder correction --
# --- controller tools: the file list's refresh and time buttons and the
# portrait orientation picture (a portrait bed, its origin corner marked red
# at the top left, so the turned and mirrored pictures show where it went).
icon "$RES/icons/refresh-256.png" -fill none -stroke "#2980B9" -strokewidth 14 -draw "arc 20,20 108,108 30,320" \
    -stroke none -fill "#2980B9" -draw "polygon 88,18 122,40 90,62"
icon "$RES/icons/time-8-128.png" -fill none -stroke "#2C3E50" -strokewidth 10 -draw "circle 64,64 64,12" \
    -draw "line 64,64 64,28" -draw "line 64,64 92,78"
convert -size 60x100 xc:"#ECF0F1" -fill none -stroke "#2C3E50" -strokewidth 4 -draw "rectangle 2,2 57,97" \
    -stroke none -fill "#FF0000" -draw "rectangle 0,0 15,15" -depth 8 -define png:color-type=6 \
    "$RES/graphics/PortraitOrientation.png"
# --- end of controller tools ---
# -- head-camera wizards: the three steps of the tag-tracking lens
# calibration (a printed tag board, a camera over it, a lens choice) and
# the two head-camera alignment patterns (target and grid; a tag board).
art320() {
    out="$1"; shift
    convert -size 320x240 xc:"#ECF0F1" -stroke "#2C3E50" -strokewidth 4 -fill none "$@" \
        -define png:exclude-chunks=date,time -depth 8 -define png:color-type=6 "$RES/graphics/$out"
}
art320 camera-calibration-step1.png -draw "rectangle 70,30 250,210" -fill "#2C3E50" \
    -draw "rectangle 90,50 120,80" -draw "rectangle 145,50 175,80" -draw "rectangle 200,50 230,80" \
    -draw "rectangle 90,105 120,135" -draw "rectangle 145,105 175,135" -draw "rectangle 200,105 230,135" \
    -draw "rectangle 90,160 120,190" -draw "rectangle 145,160 175,190" -draw "rectangle 200,160 230,190"
art320 camera-calibration-step2.png -draw "rectangle 40,150 280,220" -fill "#2C3E50" \
    -draw "rectangle 130,30 190,80" -draw "polygon 145,80 175,80 190,110 130,110" \
    -fill none -stroke "#E74C3C" -draw "line 130,110 60,150" -draw "line 190,110 260,150"
art320 camera-calibration-step3.png -draw "roundrectangle 40,40 140,200 10,10" \
    -draw "roundrectangle 180,40 280,200 10,10" -stroke "#27AE60" -strokewidth 8 \
    -draw "polyline 200,120 225,150 265,90"
art320 alignment-headmount.png -draw "circle 160,120 160,30" -draw "circle 160,120 160,60" \
    -draw "circle 160,120 160,90" -strokewidth 2 -draw "line 60,120 260,120" -draw "line 160,20 160,220" \
    -draw "line 60,90 260,90" -draw "line 60,150 260,150" -draw "line 130,20 130,220" -draw "line 190,20 190,220"
art320 alignment-headtags.png -fill "#2C3E50" \
    -draw "rectangle 40,50 70,80" -draw "rectangle 85,50 115,80" -draw "rectangle 130,50 160,80" \
    -draw "rectangle 205,50 235,80" -draw "rectangle 250,50 280,80" \
    -draw "rectangle 40,160 70,190" -draw "rectangle 85,160 115,190" -draw "rectangle 205,160 235,190" \
    -draw "rectangle 250,160 280,190" -fill none -draw "line 150,120 170,120" -draw "line 160,110 160,130"
# -- end of head-camera wizards --
# -- icon plug-in and test tools: the interval test's grey ramp, the stroke
# font and the Corvane focus pattern (tools/make-stroke-digits.py), and the
# Corvane wizards' step pictures: simple line drawings with a caption --
convert -size 128x128 gradient:"#f0f0f0"-"#101010" -rotate 90 -colorspace Gray -depth 8 \
    -define png:exclude-chunks=date,time "$RES/icons/HorizontalGradient.png"
python3 "$ROOT/tools/make-stroke-digits.py"
step_art() { # output under resources/corvane/, caption, drawing arguments
    out="$1"; caption="$2"; shift 2
    convert -size 372x183 xc:"#FDFEFE" -fill none -stroke "#2C3E50" -strokewidth 3 "$@" \
        -stroke none -fill "#2C3E50" -font "$FONT" -pointsize 14 -gravity south -annotate +0+6 "$caption" \
        -define png:exclude-chunks=date,time -quality 85 "$RES/corvane/$out"
}
step_art Calibration_Lineart_01.png "device linked to a computer" \
    -draw "rectangle 20,40 170,140" -draw "rectangle 240,60 340,130" -draw "line 170,100 240,100"
step_art Calibration_Lineart_02.png "take the nozzle off the laser head" \
    -draw "rectangle 150,30 222,100" -draw "polygon 170,120 202,120 192,150 180,150"
step_art Calibration_Lineart_03.png "silicone mats or metal tray, card in the middle" \
    -draw "rectangle 20,60 160,140" -draw "rectangle 212,60 352,140" -draw "rectangle 262,85 302,115"
step_art Calibration_Lineart_04.png "close the lid, press Enable" \
    -draw "rectangle 40,50 332,140" -draw "line 40,50 332,50" -draw "circle 310,70 310,80"
step_art Calibration_Lineart_05.png "the card with the burnt pattern" \
    -draw "rectangle 60,30 312,150" -draw "line 90,120 280,120" \
    -draw "line 100,50 100,100" -draw "line 130,50 130,100" -draw "line 160,50 160,100" -draw "line 190,45 190,100"
step_art Calibration_Lineart_06.png "put the nozzle back" \
    -draw "rectangle 150,30 222,100" -draw "polygon 170,100 202,100 192,130 180,130"
step_art vellor_bulb_blur.png "" -blur 0x4 -draw "circle 186,80 186,30"
for shot in CPro_FocusBed:"card in the middle of the honeycomb tray" \
            CPro_FunctionButton:"power and function buttons" \
            CPro_FocusCard:"the card with the burnt pattern"; do
    step_art "${shot%%:*}.jpg" "${shot#*:}" -draw "rectangle 30,30 342,150" -draw "rectangle 160,70 212,110"
done
step_art 000_Title.png "lens cleaning" -draw "circle 186,80 186,40" -draw "line 146,80 226,80"
n=2
for what in "loosen the set screw" "release the lens housing" "wrap the housing in tissue" \
            "unscrew the retaining ring" "examine the lens" "clean the lens" "lens back, flat side out" \
            "seat the nozzle" "return the housing" "fasten the set screw"; do
    name=$(printf "%03d_Step_%02d.jpg" "$n" "$n")
    step_art "$name" "$what" -draw "rectangle 150,30 222,110" -draw "circle 186,130 186,$((140 - n))"
    n=$((n + 1))
done
for shot in 1:"unscrew the lens cap" 2:"lens orientation and O-ring" 3:"clean the lens" 5:"screw the cap back"; do
    step_art "c2_cleanG2_${shot%%:*}.jpg" "${shot#*:}" -draw "circle 186,80 186,40" -draw "circle 186,80 186,55"
done
# -- end of icon plug-in and test tools --
# -- settings bundles: the file-type pictures of the bundle rows (a page
# with a mark of its kind), 128 x 128 drawn, kept at 256 x 256 --
act icons/filetype-art-library-256.png -strokewidth 6 -draw "polyline 34,14 78,14 96,32 96,114 34,114 34,14" \
    -stroke "#8E44AD" -draw "circle 64,72 64,52"
double icons/filetype-art-library-256.png
act icons/filetype-material-library-256.png -strokewidth 6 -draw "polyline 34,14 78,14 96,32 96,114 34,114 34,14" \
    -stroke "#D35400" -draw "line 46,56 84,56" -draw "line 46,74 84,74" -draw "line 46,92 84,92"
double icons/filetype-material-library-256.png
act icons/filetype-bit-library-256.png -strokewidth 6 -draw "polyline 34,14 78,14 96,32 96,114 34,114 34,14" \
    -stroke "#7F8C8D" -draw "polyline 58,48 58,88 64,100 70,88 70,48"
double icons/filetype-bit-library-256.png
act icons/filetype-image-presets-256.png -strokewidth 6 -draw "polyline 34,14 78,14 96,32 96,114 34,114 34,14" \
    -stroke "#27AE60" -draw "polyline 42,100 58,70 70,86 78,76 90,100"
double icons/filetype-image-presets-256.png
act icons/filetype-materialtest-presets-256.png -strokewidth 6 \
    -draw "polyline 34,14 78,14 96,32 96,114 34,114 34,14" -stroke "#C0392B" -draw "rectangle 44,50 58,64" \
    -draw "rectangle 72,50 86,64" -draw "rectangle 44,78 58,92" -draw "rectangle 72,78 86,92"
double icons/filetype-materialtest-presets-256.png
# -- end of settings bundles --
# -- material test and galvo correction: the lens calibration wizard's faded
# background. Its orientation figure and measuring guide come from the
# pattern's own writer (tools/make-galvo-calibration.sh). --
convert -size 160x160 xc:none -fill "#2C3E5040" -stroke none -draw "circle 80,80 80,12" \
    -fill "#E74C3C50" -font "$FONT" -pointsize 96 -gravity center -annotate +0+4 "K" \
    -blur 0x6 -depth 8 -define png:color-type=6 "$RES/icons/logo-blur.png"
# -- end of material test and galvo correction --
