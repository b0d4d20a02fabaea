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
work=$(mktemp -d)
backend_pid=
cleanup() {
    [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME/Documents"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start_backend() { # extra arguments of the backend
    rm -f "$work/commands" "$work/backend.out" && mkfifo "$work/commands"
    exec 3<>"$work/commands"
    "$backend" "$@" <&3 >"$work/backend.out" 2>"$work/backend.err" &
    backend_pid=$!
    local line=
    for _ in $(seq 1200); do
        line=$(grep -m1 'listening on ' "$work/backend.out" || true)
        [ -n "$line" ] && break
        sleep 0.1
    done
    [ -n "$line" ] || { echo "backend did not start" >&2; cat "$work/backend.err" >&2; exit 1; }
    host=${line#*listening on }
    host=${host%% *}
    export VANTORELL_API_HOST=$host VANTORELL_CA_FILE=${line##*ca=}
    export VANTORELL_GEOIP_URL_1=https://$host/demo/geoip VANTORELL_GEOIP_URL_2=https://$host/demo/geoip
    export VANTORELL_GEOIP_URL_3=https://$host/demo/geoip
}

stop_backend() {
    kill "$backend_pid" 2>/dev/null || true
    wait "$backend_pid" 2>/dev/null || true
    backend_pid=
    exec 3>&-
}

# Waits until the client's log shows the home route; prints the milliseconds it took.
wait_home() { # log start_ms pid
    for _ in $(seq 1500); do
        if grep -q '\[路由\] /（' "$1"; then
            echo $(( $(now_ms) - $2 ))
            return 0
        fi
        kill -0 "$3" 2>/dev/null || break
        sleep 0.02
    done
    echo -1
}

sign_in() {
    local log=$work/signin.log
    "$client" >"$log" 2>&1 &
    local pid=$!
    # Home after a QR code was shown: a stale token from an earlier backend shows home first
    # and then falls back to the sign-in page.
    signed_in() { grep -q '二维码已就绪' "$log" && [ "$(grep '\[路由\]' "$log" | tail -1 | grep -c '\[路由\] /（')" = 1 ]; }
    for _ in $(seq 300); do
        signed_in && break
        echo "confirm alice" >&3
        sleep 0.5
    done
    # The token reaches the vault and the first catch-up stores the lists.
    sleep $(( settle + 5 ))
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    signed_in || { echo "QR sign-in did not reach home" >&2; tail -20 "$log" >&2; exit 1; }
}

measure() { # label run
    local log=$work/client.log err=$work/time.err
    local t0
    t0=$(now_ms)
    /usr/bin/time -v -o "$err" "$client" >"$log" 2>&1 &
    local tpid=$!
    sleep 0.2
    local pid
    pid=$(pgrep -P "$tpid" || true)
    local ms
    ms=$(wait_home "$log" "$t0" "${pid:-$tpid}")
    sleep "$settle" # the catch-up after the start runs inside the measured window
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    wait "$tpid" 2>/dev/null || true
    local rss
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$err")
    echo "$1 $2 ${rss:-0} $ms"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
start_backend
sign_in
for run in $(seq "$runs"); do measure seed "$run"; done | tee "$work/figures"
stop_backend

t=$(now_ms)
start_backend --scale "$scale"
echo "backend with $scale ready in $(( $(now_ms) - t )) ms"
sign_in
for run in $(seq "$runs"); do measure scale "$run"; done | tee -a "$work/figures"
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
