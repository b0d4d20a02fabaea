#!/usr/bin/env bash
# Memory the client keeps after use: signed in to the demo backend with 10 000 more
# conversations, its resident memory once the home has settled, then after opening 20 chats
# from the list and after going through every tab and back (each first return measured), all
# driven by xdotool in this X server. Three starts, one sign-in by QR.
# Usage: memory_kept.sh <vantorell> <vantorell-backend>
set -euo pipefail
client=$1
backend=$2
runs=${VT_BENCH_RUNS:-3}
scale=${VT_BENCH_SCALE:-alice:10000:200000}
settle=${VT_BENCH_SETTLE_S:-5}
step=${VT_BENCH_STEP_S:-1.5}
shots=${VT_BENCH_SHOTS:-} # a folder for a screenshot after each stage
# shellcheck source=../common/client_bench.sh
source "$(dirname "$0")/../common/client_bench.sh"

home_shown() { grep -q '\[路由\] /（' "$1"; }

rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$client_pid/status"; }

shot() { # name
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    import -window root "$shots/$1.png" 2>/dev/null || true
}

# With VT_BENCH_TRACE set, the resident memory after each step on stderr; with a folder in
# VT_BENCH_SMAPS, the process's mappings too, numbered by step.
steps=0
trace() { # what
    steps=$(( steps + 1 ))
    echo "$steps $1: $(rss_kb) kB" >&2
    if [ -n "${VT_BENCH_SMAPS:-}" ]; then
        mkdir -p "$VT_BENCH_SMAPS"
        cp "/proc/$client_pid/smaps" "$VT_BENCH_SMAPS/$steps"
    fi
}
clicked() { [ -z "${VT_BENCH_TRACE:-}" ] || trace "$1"; }

measure() { # run -> "run start chats tab_contacts tab_compass tab_mine tab_message again" (kB)
    local log=$work/client.log
    "$client" >"$log" 2>&1 &
    client_pid=$!
    for _ in $(seq 1500); do
        home_shown "$log" && break
        kill -0 "$client_pid" 2>/dev/null || break
        sleep 0.02
    done
    home_shown "$log" || { echo "home not shown" >&2; tail -20 "$log" >&2; exit 1; }
    use_window "$client_pid"
    sleep "$settle"
    local start chats
    start=$(rss_kb)
    [ -z "${VT_BENCH_TRACE:-}" ] || trace start
    shot "run$1-start"
    # Ten rows on the first screen, then ten more after scrolling the list down.
    open_rows
    shot "run$1-chats1"
    scroll_rows
    open_rows
    shot "run$1-chats2"
    sleep "$settle"
    chats=$(rss_kb)
    local line="$1 $start $chats"
    for tab in 1 2 3 0; do
        click 30 "$(rail_y "$tab")"
        sleep "$settle"
        shot "run$1-tab$tab"
        line="$line $(rss_kb)"
    done
    visit_tabs
    visit_tabs
    sleep "$settle"
    line="$line $(rss_kb)"
    echo "$line"
    if [ -n "${VT_BENCH_TRIM:-}" ]; then
        # How much of it is freed heap the allocator still holds.
        gdb -p "$client_pid" -batch -ex 'call (int) malloc_trim(0)' >/dev/null 2>&1 || true
        trace "after malloc_trim"
    fi
    kill "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
    client_pid=
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
start_backend --scale "$scale"
sign_in
for run in $(seq "$runs"); do measure "$run"; done | tee "$work/figures"

awk '{
    mb = ($8 - $2) / 1024
    printf "RATIO run %d: memory kept after 20 chats and tab switches: %.1f MB above the signed-in start (goal <= 15); ", $1, mb
    printf "after the chats %+.1f MB, first returns: contacts %+.1f, compass %+.1f, mine %+.1f, messages %+.1f MB\n", \
        ($3 - $2) / 1024, ($4 - $3) / 1024, ($5 - $4) / 1024, ($6 - $5) / 1024, ($7 - $6) / 1024
}' "$work/figures"
