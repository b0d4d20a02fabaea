#!/usr/bin/env bash
# Writes the start-up order of the app library (app/startup_order.txt): the functions that run
# while the client starts to its sign-in page and to its signed-in home, then those that opening
# chats and going through every tab runs (the use memory_kept.sh measures), found under callgrind
# against the demo backend, then the compiled QML files those runs load, in the same order. The
# link lays these out together (app/CMakeLists.txt), so a start touches a few hundred kB of the
# library instead of nearly all of it, and the chats and tabs then map their code from one block
# rather than a page here and there. An order that has aged only costs memory: a name that no
# longer exists is skipped, a new function sits with the rest of the code.
# Run it again after larger changes to what starts or to the chat and the tabs:
#   scripts/with-session-bus xvfb-run -a -s "-screen 0 1280x800x24" \
#       bench/start_memory/startup_order.sh build/bin/vantorell build/bin/vantorell-backend \
#       app/startup_order.txt
set -euo pipefail
client=$1
backend=$2
output=$3
# Under callgrind a chat takes seconds to open, longer on a loaded machine: after each click the
# use below waits until the client is nearly idle (clicked), `step` seconds at least.
step=${VT_ORDER_STEP_S:-2}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../common/client_bench.sh
source "$here/../common/client_bench.sh"
export QT_LOGGING_RULES="qt.qml.import.debug=true"

# Runs the client under callgrind until each pattern has been logged in turn, then lets it
# settle: under callgrind the client runs some fifty times slower, and the bench's three seconds
# after the screen (the catch-up after sign-in among them) take minutes. With --then, that
# function runs (given the client's pid) once the patterns are logged, and the settling follows.
profile() { # label [--then function] pattern...
    local label=$1 log=$work/$1.profile.log then=
    shift
    if [ "$1" = --then ]; then
        then=$2
        shift 2
    fi
    valgrind --tool=callgrind --demangle=no --dump-instr=no --dump-line=no \
        --callgrind-out-file="$work/$label.cg" "$client" >"$log" 2>&1 &
    local pid=$! pattern
    for pattern in "$@"; do
        for _ in $(seq 1200); do
            grep -q "$pattern" "$log" && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        grep -q "$pattern" "$log" \
            || { echo "$label: the client never logged $pattern" >&2; tail -20 "$log" >&2; exit 1; }
    done
    [ -z "$then" ] || "$then" "$pid"
    sleep "${VT_ORDER_SETTLE_S:-90}"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

start_backend
profile signin '\[启动\] 首屏已上屏' '二维码已就绪'
sign_in
profile home '\[路由\] /（' '\[启动\] 首屏已上屏' 'WsStatus.connected'

# What memory_kept.sh does once the home has settled, against a backend at its scale in a home of
# its own (signed in afresh): twenty chats from the list, then every tab, twice.
stop_backend
start_backend --scale "${VT_ORDER_SCALE:-alice:10000:200000}"
export HOME=$work/use XDG_CONFIG_HOME=$work/use/.config XDG_DATA_HOME=$work/use/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME/Documents"
settle=5 sign_in

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# After each click, until the client uses under half a core over a second; a chat's spinner can
# keep it busier than that, so VT_ORDER_WAIT_S seconds at most.
clicked() {
    local before after
    for _ in $(seq "${VT_ORDER_WAIT_S:-20}"); do
        before=$(cpu_ticks "$use_pid") || return 0
        sleep 1
        after=$(cpu_ticks "$use_pid") || return 0
        if (( after - before < $(getconf CLK_TCK) / 2 )); then return 0; fi
    done
    return 0
}
use() { # pid
    use_pid=$1
    use_window "$1"
    clicked
    open_rows
    scroll_rows
    open_rows
    visit_tabs
    visit_tabs
}
profile use --then use '\[路由\] /（' '\[启动\] 首屏已上屏' 'WsStatus.connected'

python3 - "$work" "$output" <<'EOF'
import re, sys
work, output = sys.argv[1], sys.argv[2]

def functions(path):
    """Mangled names of the app library's functions that ran (callgrind compresses names:
    "(id) name" defines an id, "(id)" refers to it)."""
    names, ids = set(), {"ob": {}, "fn": {}}
    current_ob = None
    for line in open(path, errors="replace"):
        m = re.match(r"c?(ob|fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, key, name = m.groups()
        if name:
            ids[kind][key] = name
        if line.startswith("ob="):
            current_ob = ids["ob"].get(key, "")
        elif line.startswith("fn=") and "libvantorell_app" in (current_ob or ""):
            fn = re.sub(r"'\d+$", "", ids["fn"].get(key, ""))
            if fn and not fn.startswith("0x"):
                names.add(fn)
    return names

def qml_data(log):
    """The compiled data of the project's QML files a start loaded."""
    files = []
    for m in re.finditer(r"qrc:/qt/qml/(Vantorell/[A-Za-z0-9_/]+)\.qml", open(log, errors="replace").read()):
        name = "_qt_qml_" + m.group(1).replace("/", "_") + "_qml"
        if name not in files:
            files.append(name)
    return ["_ZN21QmlCacheGeneratedCode%d%s7qmlDataE" % (len(n), n) for n in files]

runs = ["signin", "home", "use"]
profiles = [functions(work + "/" + run + ".cg") for run in runs]
if not all(profiles):
    sys.exit("no functions of the app library in a profile")
lines, seen = [], set()
for names in profiles:
    lines += sorted(names - seen)
    seen |= names
data = []
for run in runs:
    data += [d for d in qml_data(work + "/" + run + ".profile.log") if d not in data]
with open(output, "w") as out:
    out.write("\n".join(lines + data) + "\n")
print("%d functions (%d at sign-in, %d more at home), %d QML files"
      % (len(seen), len(profiles[0]), len(profiles[1] - profiles[0]), len(data)))
EOF
