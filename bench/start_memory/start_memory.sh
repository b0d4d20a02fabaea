#!/usr/bin/env bash
# Start-up memory and first frame of the client's first screen beside a bare Qt Quick window,
# each started the same way under /usr/bin/time -v, three runs each, in one X server.
# Usage: start_memory.sh <bare_window> <app_window>
set -euo pipefail
bare=$1
app=$2
runs=${VT_BENCH_RUNS:-3}
export VT_BENCH_SETTLE_MS=${VT_BENCH_SETTLE_MS:-3000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private home: no stored sign-in, so the client stops at its sign-in page.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

measure() { # program label run -> "label run rss_kb first_frame_ms"
    local out=$work/out err=$work/err
    VT_BENCH_T0_NS=$(date +%s%N) /usr/bin/time -v -o "$err" "$1" >"$out" 2>/dev/null || true
    local rss ms
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$err")
    ms=$(sed -n 's/^FIRST_FRAME_MS //p' "$out")
    echo "$2 $3 ${rss:-0} ${ms:-0}"
}

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load average: $load"
for run in $(seq "$runs"); do
    measure "$bare" bare "$run"
    measure "$app" app "$run"
done | tee "$work/figures"
awk '
    $1 == "bare" { brss[$2] = $3; bms[$2] = $4 }
    $1 == "app" { arss[$2] = $3; ams[$2] = $4 }
    END {
        for (r in brss) {
            printf "RATIO run %d: sign-in page memory above a bare window: %.1f MB (goal <= 40); ", \
                r, (arss[r] - brss[r]) / 1024
            printf "first frame %.0f ms / %.0f ms = %.2f (goal <= 1.5)\n", \
                ams[r], bms[r], (bms[r] > 0 ? ams[r] / bms[r] : 0)
        }
    }' "$work/figures"
