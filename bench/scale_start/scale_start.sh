#!/usr/bin/env bash
# A signed-in start of the whole client (time to the home route, peak memory) against the demo
# backend with its seed data, then with 10 000 more conversations and 1 000 000 more messages
# for the same account. The client signs in once per backend by QR (the backend confirms it),
# then starts three times signed in; figures are compared within this one run.
# Usage: scale_start.sh <vantorell> <vantorell-backend>
set -euo pipefail
client=$1
backend=$2
runs=${VT_BENCH_RUNS:-3}
scale=${VT_BENCH_SCALE:-alice:10000:1000000}
settle=${VT_BENCH_SETTLE_S:-5}
# shellcheck source=../common/client_bench.sh
source "$(dirname "$0")/../common/client_bench.sh"

# The catch-up after the start runs inside the measured window.
home='\[路由\] /（'

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
start_backend
sign_in
for run in $(seq "$runs"); do timed_start seed "$run" "$home" "$settle"; done | tee "$work/figures"
stop_backend

t=$(now_ms)
start_backend --scale "$scale"
echo "backend with $scale ready in $(( $(now_ms) - t )) ms"
sign_in
for run in $(seq "$runs"); do timed_start scale "$run" "$home" "$settle"; done | tee -a "$work/figures"
stop_backend

awk '
    $1 == "seed" { srss[$2] = $3; sms[$2] = $4 }
    $1 == "scale" { xrss[$2] = $3; xms[$2] = $4 }
    END {
        for (r in srss) {
            printf "RATIO run %d: peak memory at scale above the seed start: %.1f MB (goal <= 30); ", \
                r, (xrss[r] - srss[r]) / 1024
            printf "home route %d ms at scale, %d ms with the seed\n", xms[r], sms[r]
        }
    }' "$work/figures"
