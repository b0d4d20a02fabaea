# shellcheck shell=bash disable=SC2154 # client and backend are the caller's
# Sourced by the benchmarks that run the whole client against the demo backend: a private
# home, the backend with its command pipe on fd 3, one sign-in by QR and timed starts.
# The caller sets `client` and `backend` first, and `settle` (seconds) when it has its own.
# The signed-in client's window is driven by xdotool (use_window, open_rows, visit_tabs), at the
# pace of `step` (seconds after each click).
# Sets `work` (removed on exit), `backend_pid` and `client_pid` (both ended on exit).
work=$(mktemp -d)
backend_pid=
client_pid=
bench_cleanup() {
    local pid
    for pid in "$client_pid" "$backend_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap bench_cleanup EXIT
# No stored sign-in: the client stops at its sign-in page until sign_in has run.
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
    local host=${line#*listening on }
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

# Signs in once by QR (the backend's pipe plays the phone); the first catch-up then stores the
# lists, and the session stays in the private home for the measured starts.
sign_in() {
    local log=$work/signin.log
    "$client" >"$log" 2>&1 &
    local pid=$!
    # Home after a QR code was shown: a stale token from an earlier backend shows home first
    # and then falls back to the sign-in page.
    signed_in() { grep -q '二维码已就绪' "$log" && [ "$(grep '\[路由\]' "$log" | tail -1 | grep -c '\[路由\] /（')" = 1 ]; }
    for _ in $(seq 300); do
        signed_in && break
        grep -q '二维码已就绪' "$log" && echo "confirm alice" >&3
        sleep 0.5
    done
    # The token reaches the vault and the first catch-up stores the lists.
    sleep $(( ${settle:-3} + 5 ))
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    signed_in || { echo "QR sign-in did not reach home" >&2; tail -20 "$log" >&2; exit 1; }
}

# Milliseconds from `start_ms` until the log shows a route matching `pattern`; -1 when it
# never does or the program ends first. Taken from the line's own time (the client stamps each
# line to the millisecond), not from when this loop sees it, so the loop can look seldom: the
# bare window, timed inside its own process, has nothing beside it, and a grep forked every
# 20 ms took enough of the machine to put the client's first screen 100-150 ms later.
wait_route() { # log pattern start_ms pid
    local line stamp logged seen
    for _ in $(seq 120); do
        if line=$(grep -m1 "$2" "$1"); then
            seen=$(now_ms)
            stamp=${line%% *}
            if [[ $stamp =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}$ ]]; then
                logged=$(date -d "$(date -d "@$(( $3 / 1000 ))" +%F) $stamp" +%s%3N)
                # Past midnight since the start.
                (( logged < $3 - 43200000 )) && logged=$(( logged + 86400000 ))
                if (( logged >= $3 && logged <= seen )); then
                    echo $(( logged - $3 ))
                    return 0
                fi
            fi
            echo $(( seen - $3 ))
            return 0
        fi
        kill -0 "$4" 2>/dev/null || break
        sleep 0.25
    done
    echo -1
}

# The client started under time -v, left to run `settle_s` seconds once its route shows (what
# it does meanwhile is measured too), then ended: "label run rss_kb route_ms". Given a second
# pattern (a later line, such as the one the client logs when that screen's first frame is on
# screen), its time follows: "label run rss_kb route_ms frame_ms".
timed_start() { # label run route_pattern settle_s [frame_pattern]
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
    local frame=
    if [ -n "${5:-}" ]; then
        frame=" $(wait_route "$log" "$5" "$t0" "${pid:-$tpid}")"
    fi
    sleep "$4"
    if [ -n "$pid" ]; then
        # With a folder in VT_BENCH_SMAPS, the settled process's mappings as <label>-<run>.
        if [ -n "${VT_BENCH_SMAPS:-}" ]; then
            mkdir -p "$VT_BENCH_SMAPS"
            cp "/proc/$pid/smaps" "$VT_BENCH_SMAPS/$1-$2" 2>/dev/null || true
        fi
        kill "$pid" 2>/dev/null || true
    fi
    wait "$tpid" 2>/dev/null || true
    local rss
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$err")
    echo "$1 $2 ${rss:-0} $ms$frame"
}

# The client's window (its first visible one) at 0,0 and 1280x800, the size the positions below
# are taken at.
use_window() { # pid
    window=$(xdotool search --sync --onlyvisible --pid "$1" | head -1)
    xdotool windowmove "$window" 0 0 windowsize "$window" 1280 800
}

# The rail's tabs from the top (message, contacts, compass, mine) and the conversation rows of
# the list column, in the window's pixels.
rail_y() { echo $(( 94 + 52 * $1 )); }
row_x=200
row_y0=${VT_BENCH_ROW_Y0:-54}
row_h=${VT_BENCH_ROW_H:-71}

# A click in the window; a caller's `clicked` function, when it has one, runs after it.
click() { # x y
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep "${step:-1.5}"
    if [ "$(type -t clicked)" = function ]; then clicked "click $1,$2"; fi
}

# Opens the chats of the ten rows on the list's first screen.
open_rows() {
    local i
    for i in $(seq 0 9); do click "$row_x" $(( row_y0 + row_h * i + row_h / 2 )); done
}

# Scrolls the list down by ten rows' worth of wheel steps.
scroll_rows() {
    xdotool mousemove --window "$window" "$row_x" 400
    for _ in $(seq 10); do
        xdotool click 5
        sleep 0.05
    done
    sleep "${step:-1.5}"
}

# Goes to each tab in turn (contacts, compass, mine) and back to messages.
visit_tabs() {
    local tab
    for tab in 1 2 3 0; do click 30 "$(rail_y "$tab")"; done
}
