#!/usr/bin/env bash
# Start-up memory and first frame of the client's first screen beside a bare Qt Quick window,
# each started the same way under /usr/bin/time -v, three runs each, in one X server. Given the
# real client and the demo backend too, the product itself beside the same bare window: its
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
work=$(mktemp -d)
backend_pid=
cleanup() {
    if [ -n "$backend_pid" ]; then
        kill "$backend_pid" 2>/dev/null || true
        wait "$backend_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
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

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start_backend() {
    rm -f "$work/commands" && mkfifo "$work/commands"
    exec 3<>"$work/commands"
    "$backend" <&3 >"$work/backend.out" 2>"$work/backend.err" &
    backend_pid=$!
    local line=
    for _ in $(seq 1200); do
        line=$(grep -m1 'listening on ' "$work/backend.out" || true)
        [ -n "$line" ] && break
        sleep 0.1
    done
    [ -n "$line" ] || { echo "backend did not start" >&2; cat "$work/backend.err" >&2; exit 1; }
    local host=${line#*listening on }
    host=${host%% *}
    export VANTORELL_API_HOST=$host VANTORELL_CA_FILE=${line##*ca=}
    export VANTORELL_GEOIP_URL_1=https://$host/demo/geoip VANTORELL_GEOIP_URL_2=https://$host/demo/geoip
    export VANTORELL_GEOIP_URL_3=https://$host/demo/geoip
}

# Milliseconds from the start until the client's log shows a route matching the pattern;
# -1 when it never does.
wait_route() { # log pattern start_ms pid
    for _ in $(seq 1500); do
        if grep -q "$2" "$1"; then
            echo $(( $(now_ms) - $3 ))
            return 0
        fi
        kill -0 "$4" 2>/dev/null || break
        sleep 0.02
    done
    echo -1
}

# The real client started under time -v, left to settle once its route shows, then ended:
# "label run rss_kb route_ms".
measure_client() { # label run route_pattern
    local log=$work/client.log err=$work/client.err
    local t0
    t0=$(now_ms)
    /usr/bin/time -v -o "$err" "$client" >"$log" 2>&1 &
    local tpid=$!
    local pid=
    for _ in $(seq 100); do
        pid=$(pgrep -P "$tpid" || true)
        [ -n "$pid" ] && break
        sleep 0.01
    done
    local ms
    ms=$(wait_route "$log" "$3" "$t0" "${pid:-$tpid}")
    sleep "$(( VT_BENCH_SETTLE_MS / 1000 ))"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    wait "$tpid" 2>/dev/null || true
    local rss
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$err")
    echo "$1 $2 ${rss:-0} $ms"
}

# Signs in once by QR (the backend's pipe plays the phone) and lets the first catch-up store
# the lists; the session stays in the private home for the measured starts.
sign_in() {
    local log=$work/signin.log
    "$client" >"$log" 2>&1 &
    local pid=$!
    signed_in() { grep -q '\[路由\] /（' "$log"; }
    for _ in $(seq 300); do
        signed_in && break
        grep -q '二维码已就绪' "$log" && echo "confirm alice" >&3
        sleep 0.5
    done
    sleep 8
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    signed_in || { echo "QR sign-in did not reach home" >&2; tail -20 "$log" >&2; exit 1; }
}

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load average: $load"
for run in $(seq "$runs"); do
    measure "$bare" bare "$run"
    measure "$app" app "$run"
done | tee "$work/figures"
if [ -n "$client" ]; then
    start_backend
    for run in $(seq "$runs"); do
        measure_client signin "$run" '\[路由\] /login'
    done | tee -a "$work/figures"
    sign_in
    for run in $(seq "$runs"); do
        measure_client home "$run" '\[路由\] /（'
    done | tee -a "$work/figures"
fi
awk '
    $1 == "bare" { brss[$2] = $3; bms[$2] = $4 }
    $1 == "app" { arss[$2] = $3; ams[$2] = $4 }
    $1 == "signin" { srss[$2] = $3; sms[$2] = $4 }
    $1 == "home" { hrss[$2] = $3; hms[$2] = $4 }
    END {
        for (r in brss) {
            printf "RATIO run %d: sign-in page memory above a bare window: %.1f MB (goal <= 40); ", \
                r, (arss[r] - brss[r]) / 1024
            printf "first frame %.0f ms / %.0f ms = %.2f (goal <= 1.5)\n", \
                ams[r], bms[r], (bms[r] > 0 ? ams[r] / bms[r] : 0)
            if (r in srss) {
                printf "RATIO run %d: vantorell: sign-in page %.1f MB above a bare window, " \
                    "route shown %.0f ms / bare first frame %.0f ms = %.2f (goal <= 1.5); ", \
                    r, (srss[r] - brss[r]) / 1024, sms[r], bms[r], (bms[r] > 0 ? sms[r] / bms[r] : 0)
                printf "signed-in home %.1f MB above a bare window (goal <= 40), home route %.0f ms\n", \
                    (hrss[r] - brss[r]) / 1024, hms[r]
            }
        }
    }' "$work/figures"
