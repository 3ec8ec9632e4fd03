#!/bin/sh
# Writes resources/misc/alignmenttargets.kwrk with the program's own project
# writer. Run from the repository root after a test build (build-test/).
set -e
BUILD=${1:-build-test}
cmake --build "$BUILD" --target kw_make_alignment_target
"$BUILD/tests/kw_make_alignment_target" resources/misc/alignmenttargets.kwrk
echo "wrote resources/misc/alignmenttargets.kwrk"
