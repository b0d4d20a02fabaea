#!/usr/bin/env bash
# Counts the instructions of a benchmark's measured runs under callgrind, which a loaded
# machine does not change the way it changes wall times. Only code inside the program's
# `Counted` scopes is collected; each run is dumped under its name.
#   bench/instructions.sh [--ratio NUM DEN]... -- <benchmark program> [its arguments]
# prints "<run> <instructions>" per run and "RATIO NUM/DEN: x" per asked ratio. Fewer
# iterations keep it short: VT_BENCH_ITERATIONS (default here 5).
set -euo pipefail
ratios=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case "$1" in
        --ratio) ratios+=("$2/$3"); shift 3 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: $0 [--ratio NUM DEN]... -- program [args]" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export VT_BENCH_ITERATIONS=${VT_BENCH_ITERATIONS:-5}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
valgrind --tool=callgrind --collect-atstart=no --dump-instr=no --dump-line=no \
    --callgrind-out-file="$out/cg.%p" "$@" >"$out/log" 2>&1 || { tail -20 "$out/log" >&2; exit 1; }
declare -A total
for f in "$out"/cg.*; do
    name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
    [ -n "$name" ] || continue
    count=$(sed -n 's/^totals: \([0-9]*\).*/\1/p; s/^summary: \([0-9]*\).*/\1/p' "$f" | head -1)
    total[$name]=$(( ${total[$name]:-0} + ${count:-0} ))
done
for name in "${!total[@]}"; do
    echo "$name ${total[$name]}"
done | sort
for r in "${ratios[@]}"; do
    num=${r%/*}
    den=${r#*/}
    awk -v n="${total[$num]:-0}" -v d="${total[$den]:-0}" -v l="$r" \
        'BEGIN { if (d > 0) printf "RATIO %s: %.3f\n", l, n / d; else printf "RATIO %s: no count\n", l }'
done
