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

# The last column compares each size with the benchmark's previous one:
# how many times longer it took, for how many times the size.
printf '%-22s %-48s %10s %12s %12s  %s\n' benchmark measures size "time ms" "peak KiB" "growth"
awk -F '\t' '{
    growth = ""
    if ($1 == name && prevTime > 0 && prevSize > 0)
        growth = sprintf("x%.1f for x%g", $4 / prevTime, $3 / prevSize)
    printf "%-22s %-48s %10s %12s %12s  %s\n", $1, $2, $3, $4, $5, growth
    name = $1; prevTime = $4; prevSize = $3
}' "$ROWS"
[ -s "$ROWS" ] || echo "(no benchmarks)"
