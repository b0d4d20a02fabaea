#!/usr/bin/env bash
# Start-up memory and first frame of the client's first screen beside a bare Qt Quick window,
# each started the same way under /usr/bin/time -v, three runs each, in one X server. Given the
# real client and the demo backend too, the product itself, each start beside a bare window's: its
# settled sign-in page (no stored sign-in), then its home signed in (a session stored by a QR
# sign-in against the seed data, which needs the session bus's keyring as scripts/bench has).
# Usage: start_memory.sh <bare_window> <app_window> [<vantorell> <vantorell-backend>]
set -euo pipefail
bare=$1
app=$2
client=${3:-}
backend=${4:-}
runs=${VT_BENCH_RUNS:-3}
export VT_BENCH_SETTLE_MS=${VT_BENCH_SETTLE_MS:-3000}
# A private home: no stored sign-in, so the client stops at its sign-in page.
# shellcheck source=../common/client_bench.sh
source "$(dirname "$0")/../common/client_bench.sh"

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
if [ -n "$client" ]; then
    start_backend
    # Each client start right after a bare window's, so a ratio compares two starts made under
    # the same load, not starts a minute apart. Memory is measured beside that bare window too:
    # the first bare start of a fresh home also compiles its shaders into the cache, which
    # takes it 6-7 MB above the later ones.
    for run in $(seq "$runs"); do
        measure "$bare" pair "$run"
        timed_start signin "$run" '\[路由\] /login' $(( VT_BENCH_SETTLE_MS / 1000 )) \
            '\[启动\] 首屏已上屏'
    done | tee -a "$work/figures"
    sign_in
    for run in $(seq "$runs"); do
        timed_start home "$run" '\[路由\] /（' $(( VT_BENCH_SETTLE_MS / 1000 ))
    done | tee -a "$work/figures"
fi
awk '
    $1 == "bare" { brss[$2] = $3; bms[$2] = $4 }
    $1 == "app" { arss[$2] = $3; ams[$2] = $4 }
    $1 == "pair" { prss[$2] = $3; pms[$2] = $4 }
    $1 == "signin" { srss[$2] = $3; sms[$2] = $4; sfs[$2] = $5 }
    $1 == "home" { hrss[$2] = $3; hms[$2] = $4 }
    END {
        for (r in brss) {
            printf "RATIO run %d: sign-in page memory above a bare window: %.1f MB (goal <= 40); ", \
                r, (arss[r] - brss[r]) / 1024
            printf "first frame %.0f ms / %.0f ms = %.2f (goal <= 1.5)\n", \
                ams[r], bms[r], (bms[r] > 0 ? ams[r] / bms[r] : 0)
            if (r in srss) {
                printf "RATIO run %d: vantorell: sign-in page %.1f MB above a bare window, " \
                    "route shown %.0f ms / bare first frame just before %.0f ms = %.2f (goal <= 1.5); ", \
                    r, (srss[r] - prss[r]) / 1024, sms[r], pms[r], (pms[r] > 0 ? sms[r] / pms[r] : 0)
                printf "sign-in page on screen %.0f ms = %.2f (goal <= 1.3); ", \
                    sfs[r], (pms[r] > 0 ? sfs[r] / pms[r] : 0)
                printf "signed-in home %.1f MB above a bare window (goal <= 30), home route %.0f ms\n", \
                    (hrss[r] - prss[r]) / 1024, hms[r]
            }
        }
    }' "$work/figures"
