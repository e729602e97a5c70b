#!/bin/bash
# Instructions per byte of each engine stream, interpreter only and whole receive path, counted by
# callgrind: unlike timings these repeat exactly whatever else the machine is doing.
# Usage: bench/instructions_per_byte.sh [BUILD_DIR] [STREAM...]
set -euo pipefail
build=${1:-build}
shift || true
bench="$build/bin/velmo_engine_bench"
streams=("$@")
if [ ${#streams[@]} -eq 0 ]; then
    streams=(ScrollingBig5Text AnsiArt PageRepaints VariedArt ColouredPages ColouredMenus ControlsOnly)
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bench" --write-streams "$out" >/dev/null
printf '%-20s %12s %12s\n' stream interp whole
for s in "${streams[@]}"; do
    bytes=$(stat -c %s "$out/$s.ans")
    row=$(printf '%-20s' "$s")
    for kind in "BM_$s" "BM_Live_$s"; do
        valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
            --toggle-collect='*runStream*' --toggle-collect='velmo::deliver*' \
            "$bench" --benchmark_filter="^$kind/72\$" --benchmark_min_time=0.000001 >/dev/null 2>"$out/log"
        refs=$(grep -o 'refs: *[0-9,]*' "$out/log" | tr -dc 0-9)
        iterations=1
        row+=$(awk -v r="$refs" -v b="$bytes" -v i="$iterations" 'BEGIN { printf " %12.2f", r / (b * i) }')
    done
    echo "$row"
done
