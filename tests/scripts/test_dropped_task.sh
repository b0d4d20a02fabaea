#!/usr/bin/env bash
# The build refuses a task started and dropped: the probe builds as it stands and fails, with
# the dropped call named, once it drops one.
set -uo pipefail
build=$1
out=$(cmake --build "$build" --target vt_probe_tasks_kept 2>&1) || {
    printf '%s\nFAIL: the probe that keeps its tasks does not build\n' "$out"
    exit 1
}
echo "PASS: tasks awaited or spawned build"
if out=$(cmake --build "$build" --target vt_probe_tasks_dropped 2>&1); then
    echo "FAIL: a dropped task builds"
    exit 1
fi
if ! grep -q "task_probe.cpp:18:.*QCoro::Task<int>.*unused-result" <<<"$out"; then
    printf '%s\nFAIL: the dropped task is not named\n' "$out"
    exit 1
fi
echo "PASS: a dropped task fails the build, named"
