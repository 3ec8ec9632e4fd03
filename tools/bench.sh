#!/bin/sh
# Builds the benchmarks in their own Release folder and prints one table:
# each benchmark at each of its sizes, with time and peak memory of that run.
# Optional arguments pick benchmarks by name (bench_pathtree ...).
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/tools/install-deps.sh"

BUILD="$ROOT/build-bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" >/dev/null

cd "$BUILD/bench"
if [ $# -gt 0 ]; then
    BENCHES="$*"
else
    BENCHES="$(find . -maxdepth 1 -name 'bench_*' -type f -perm -u+x | sed 's#^\./##' | sort)"
fi

ROWS="$(mktemp)"
trap 'rm -f "$ROWS"' EXIT
for b in $BENCHES; do
    for n in $(QT_QPA_PLATFORM=offscreen "./$b" --sizes); do
        QT_QPA_PLATFORM=offscreen "./$b" "$n" >>"$ROWS"
    done
done

printf '%-22s %-48s %10s %12s %12s\n' benchmark measures size "time ms" "peak KiB"
awk -F '\t' '{ printf "%-22s %-48s %10s %12s %12s\n", $1, $2, $3, $4, $5 }' "$ROWS"
[ -s "$ROWS" ] || echo "(no benchmarks)"
