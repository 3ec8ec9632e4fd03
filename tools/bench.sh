#!/bin/sh
# Builds the benchmarks in their own Release folder and prints one table:
# each benchmark at each of its sizes, with time and peak memory of that run.
# Optional arguments pick benchmarks by name (bench_pathtree ...).
# -r N runs each size N times, each in a process of its own as a single run
# is, and prints the median time and the highest peak: a single run of a
# short size swings with the machine.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUNS=1
if [ "$1" = "-r" ]; then
    RUNS="$2"
    shift 2
    case "$RUNS" in
        '' | *[!0-9]* | 0)
            echo "usage: $0 [-r runs] [bench_name ...]" >&2
            exit 2
            ;;
    esac
fi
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
RUN_ROWS="$(mktemp)"
trap 'rm -f "$ROWS" "$RUN_ROWS"' EXIT
for b in $BENCHES; do
    # With several runs the sizes take turns, so that a slow spell of the
    # machine falls on all of them rather than on one.
    : >"$RUN_ROWS"
    i=0
    while [ "$i" -lt "$RUNS" ]; do
        for n in $(QT_QPA_PLATFORM=offscreen "./$b" --sizes); do
            QT_QPA_PLATFORM=offscreen "./$b" "$n" >>"$RUN_ROWS"
        done
        i=$((i + 1))
    done
    # One row per measure and size, in the order the first run printed
    # them: the median time (the lower middle of an even count), with the
    # text that run printed (a measure may name a figure of its own run in
    # it), and the highest peak.
    awk -F '\t' -v OFS='\t' '
        {
            key = $1 FS $3
            if (!(key in count)) order[++keys] = key
            t = $4 + 0
            c = ++count[key]
            # Insertion into the sorted times of the key; the row as the
            # run printed it goes along.
            while (c > 1 && time[key, c - 1] > t) {
                time[key, c] = time[key, c - 1]
                what[key, c] = what[key, c - 1]
                text[key, c] = text[key, c - 1]
                c--
            }
            time[key, c] = t
            what[key, c] = $2
            text[key, c] = $4
            if (!(key in peak) || $5 + 0 > peak[key]) peak[key] = $5 + 0
        }
        END {
            for (k = 1; k <= keys; k++) {
                key = order[k]
                split(key, f, FS)
                m = int((count[key] + 1) / 2)
                print f[1], what[key, m], f[2], text[key, m], peak[key]
            }
        }' "$RUN_ROWS" >>"$ROWS"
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
