#!/bin/sh
# Draws the camera wizards' pictures as SVG sources in resources/ and renders
# the PNG and JPEG files the wizards load beside them (rsvg-convert, and
# ImageMagick for the JPEG files): the lens calibration wizard's nine
# position boards, ours and the Corvane 2's, and its four capture angles.
# The alignment target picture is drawn from the target job itself:
# tools/make-alignment-target.sh. Both outputs are kept in the repository;
# run from anywhere when the art changes.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RES="$ROOT/resources"

# svg file -> picture file, at the SVG's own size.
render() {
    case "$2" in
    *.png)
        rsvg-convert --background-color=white -o "$2.tmp.png" "$1"
        # Opaque RGB, no time stamps: the same SVG gives the same bytes.
        convert "$2.tmp.png" -alpha off -define png:exclude-chunks=date,time -depth 8 \
            -define png:color-type=2 "$2"
        rm -f "$2.tmp.png"
        ;;
    *.jpg)
        rsvg-convert --background-color=white -o "$2.tmp.png" "$1"
        convert "$2.tmp.png" -alpha off -strip -quality 92 "$2"
        rm -f "$2.tmp.png"
        ;;
    esac
}

# ---- Position boards, 320 x 240 (the camera's view): a 3 x 3 board with
# the square where the pattern goes filled and the pattern drawn in it.
# Position 1 is the centre, then the squares clockwise from the top left.
# Arguments: svg out, position 1..9, accent colour.
board() {
    out="$1"; position="$2"; accent="$3"
    case "$position" in
    1) col=1; row=1 ;;
    2) col=0; row=0 ;;
    3) col=1; row=0 ;;
    4) col=2; row=0 ;;
    5) col=2; row=1 ;;
    6) col=2; row=2 ;;
    7) col=1; row=2 ;;
    8) col=0; row=2 ;;
    9) col=0; row=1 ;;
    esac
    # The board's squares are 96 x 72 from (16, 12).
    x=$((16 + col * 96)); y=$((12 + row * 72))
    px=$((x + 22)); py=$((y + 14))
    cat > "$out" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="320" height="240" viewBox="0 0 320 240">
  <rect x="0" y="0" width="320" height="240" fill="#ECF0F1"/>
  <rect x="$x" y="$y" width="96" height="72" fill="$accent"/>
  <path fill="none" stroke="#95A5A6" stroke-width="3" d="M112 12 V228 M208 12 V228 M16 84 H304 M16 156 H304"/>
  <rect x="16" y="12" width="288" height="216" rx="6" fill="none" stroke="#2C3E50" stroke-width="6"/>
  <g transform="translate($px,$py)">
    <rect x="0" y="0" width="52" height="44" fill="#FFFFFF" stroke="#2C3E50" stroke-width="2"/>
    <path fill="#2C3E50" d="M6 6 h10 v10 h-10 Z M21 6 h10 v10 h-10 Z M36 6 h10 v10 h-10 Z M6 28 h10 v10 h-10 Z M21 28 h10 v10 h-10 Z M36 28 h10 v10 h-10 Z"/>
  </g>
</svg>
SVG
}
for n in 1 2 3 4 5 6 7 8 9; do
    board "$RES/graphics/tictac_$n.svg" "$n" "#2980B9"
    render "$RES/graphics/tictac_$n.svg" "$RES/graphics/tictac_$n.jpg"
    board "$RES/corvane/c2_tictac_$n.svg" "$n" "#16A085"
    render "$RES/corvane/c2_tictac_$n.svg" "$RES/corvane/c2_tictac_$n.jpg"
done

# ---- Capture angles, 380 x 240, line drawings seen from the side: the
# camera above the bed looking down, its view drawn dashed, and where the
# pattern goes. Arguments: svg out, then the pattern's drawing (SVG
# elements, may be empty).
angle() {
    out="$1"; pattern="$2"
    cat > "$out" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="380" height="240" viewBox="0 0 380 240">
  <rect x="0" y="0" width="380" height="240" fill="#FFFFFF"/>
  <rect x="20" y="206" width="340" height="14" fill="#BDC3C7" stroke="#2C3E50" stroke-width="3"/>
  <path fill="none" stroke="#7F8C8D" stroke-width="3" stroke-dasharray="10 8" d="M176 60 L40 204 M204 60 L340 204"/>
  <rect x="164" y="18" width="52" height="32" rx="5" fill="#2C3E50"/>
  <rect x="178" y="50" width="24" height="12" fill="#2C3E50"/>
  <circle cx="190" cy="34" r="9" fill="#2980B9"/>
$pattern
</svg>
SVG
}
# The pattern: a board with dark squares, drawn flat (a thick bar) or held
# up facing the camera.
FLAT_CENTRE='  <rect x="140" y="190" width="100" height="14" fill="#FFFFFF" stroke="#E74C3C" stroke-width="4"/>
  <path fill="#E74C3C" d="M150 194 h12 v6 h-12 Z M184 194 h12 v6 h-12 Z M218 194 h12 v6 h-12 Z"/>'
FLAT_SIDE='  <rect x="236" y="190" width="100" height="14" fill="#FFFFFF" stroke="#E74C3C" stroke-width="4"/>
  <path fill="#E74C3C" d="M246 194 h12 v6 h-12 Z M280 194 h12 v6 h-12 Z M314 194 h12 v6 h-12 Z"/>'
# Turned by 35 degrees about its lower end so that it faces the lens.
FACING_SIDE='  <g transform="rotate(-35 226 204)">
    <rect x="226" y="190" width="100" height="14" fill="#FFFFFF" stroke="#E74C3C" stroke-width="4"/>
    <path fill="#E74C3C" d="M236 194 h12 v6 h-12 Z M270 194 h12 v6 h-12 Z M304 194 h12 v6 h-12 Z"/>
  </g>'
angle "$RES/graphics/capture_angle.svg" ""
angle "$RES/graphics/capture_angle_overhead.svg" "$FLAT_CENTRE"
angle "$RES/graphics/capture_angle_overhead_flat.svg" "$FLAT_SIDE"
angle "$RES/graphics/capture_angle_overhead_facing.svg" "$FACING_SIDE"
for name in capture_angle capture_angle_overhead capture_angle_overhead_flat capture_angle_overhead_facing; do
    render "$RES/graphics/$name.svg" "$RES/graphics/$name.png"
done
echo "wrote the wizards' position boards and capture angles"
