#!/bin/sh
# Writes resources/misc/alignmenttargets.kwrk with the program's own project
# writer, and the wizard's picture of it (resources/graphics/
# alignment-targets.svg and .png) from the job read back, so that the
# picture shows what the job cuts. Run from the repository root after a test
# build (build-test/); needs rsvg-convert and ImageMagick.
set -e
BUILD=${1:-build-test}
cmake --build "$BUILD" --target kw_make_alignment_target
"$BUILD/tests/kw_make_alignment_target" resources/misc/alignmenttargets.kwrk
"$BUILD/tests/kw_make_alignment_target" --picture resources/misc/alignmenttargets.kwrk \
    resources/graphics/alignment-targets.svg
rsvg-convert --background-color=white -o resources/graphics/alignment-targets.tmp.png \
    resources/graphics/alignment-targets.svg
convert resources/graphics/alignment-targets.tmp.png -alpha off -define png:exclude-chunks=date,time \
    -depth 8 -define png:color-type=2 resources/graphics/alignment-targets.png
rm -f resources/graphics/alignment-targets.tmp.png
echo "wrote resources/misc/alignmenttargets.kwrk and its picture"
