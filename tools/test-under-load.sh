#!/bin/sh
# Runs tools/test.sh beside a machine kept busy: one busy loop for each
# processor this run may use (nproc, so under "taskset -c 0-7" eight, held to
# the same processors), started before the build and ended with the run.
# The tests' waits are bounds that must hold on such a machine too.
#
#   tools/test-under-load.sh                   all processors, as many loops
#   taskset -c 0-7 tools/test-under-load.sh    held to eight processors
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
LOOPS="$(nproc)"

loops=""
stop_loops() {
    for pid in $loops; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $loops; do
        wait "$pid" 2>/dev/null || true
    done
    loops=""
}
trap stop_loops EXIT
trap 'exit 130' INT TERM

i=0
while [ "$i" -lt "$LOOPS" ]; do
    sh -c 'while :; do :; done' &
    loops="$loops $!"
    i=$((i + 1))
done
echo "test-under-load: $LOOPS busy loops beside the run"

status=0
"$ROOT/tools/test.sh" "$@" || status=$?
stop_loops
if [ "$status" -ne 0 ]; then
    echo "test-under-load: the run failed beside $LOOPS busy loops" >&2
    exit "$status"
fi
echo "test-under-load: every test passed beside $LOOPS busy loops"
