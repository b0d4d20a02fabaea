#!/usr/bin/env bash
# Runs scripts/check-layers, scripts/check-format, scripts/check-theme and scripts/check-starts
# on throw-away trees.
set -uo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() { # expect <status 0|1> <name> <command...>
    local want=$1 name=$2
    shift 2
    local out status=0
    out=$("$@" 2>&1) || status=$?
    if { [ "$want" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$want" = 1 ] && [ "$status" -eq 0 ]; }; then
        echo "FAIL: $name (exit $status)"
        printf '%s\n' "$out"
        failures=$((failures + 1))
    else
        echo "PASS: $name"
    fi
    LAST_OUTPUT=$out
}

# Layers: downward and same-layer includes pass; one upward include fails, named.
tree=$work/layers
mkdir -p "$tree/app/core/a" "$tree/app/data/b" "$tree/app/domain/c" "$tree/app/features/d"
printf '#include "core/a/a.h"\n' >"$tree/app/data/b/b.cpp"
printf '#include "data/b/b.h"\n#include "domain/c/other.h"\n#include <QObject>\n' \
    >"$tree/app/domain/c/c.cpp"
printf '#include "domain/c/c.h"\n#include "features/d/e.h"\n' >"$tree/app/features/d/d.h"
printf '#include "features/d/d.h"\n' >"$tree/app/engine.cpp"
expect 0 "layers: downward includes pass" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
printf '#include "core/a/a.h"\n  #  include "domain/c/c.h"\n' >"$tree/app/data/b/b.cpp"
expect 1 "layers: data including domain fails" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
grep -q "app/data/b/b.cpp:2" <<<"$LAST_OUTPUT" || { echo "FAIL: the upward include is not named"; failures=$((failures + 1)); }
printf '#include "core/a/a.h"\n' >"$tree/app/data/b/b.cpp"

# The composition and the top-level files are layers too; features stay apart.
mkdir -p "$tree/app/composition" "$tree/app/features/f"
printf '#include "features/d/d.h"\n#include "features/f/f.h"\n' >"$tree/app/composition/c.cpp"
printf '#include "composition/c.h"\n#include "engine.h"\n' >"$tree/app/engine.cpp"
printf '#pragma once\n' >"$tree/app/engine.h"
printf '#include "domain/c/c.h"\n' >"$tree/app/features/f/f.cpp"
expect 0 "layers: composition and top level above the features pass" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
printf '#include "composition/c.h"\n' >"$tree/app/features/f/f.cpp"
expect 1 "layers: a feature including the composition fails" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
printf '#include "engine.h"\n' >"$tree/app/composition/c.cpp"
expect 1 "layers: the composition including the engine fails" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
printf '#include "features/d/d.h"\n' >"$tree/app/composition/c.cpp"
printf '#include "features/f/f.h"\n#include "features/d/d.h"\n' >"$tree/app/features/f/f.cpp"
expect 1 "layers: one feature including another fails" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
grep -q "app/features/f/f.cpp:2: feature f includes feature d" <<<"$LAST_OUTPUT" \
    || { echo "FAIL: the feature include is not named"; failures=$((failures + 1)); }

# The music service's client is reached through its repository only.
mkdir -p "$tree/app/data/tunora" "$tree/app/data/repo"
printf '#include "data/repo/tunora_repository.h"\n' >"$tree/app/features/f/f.cpp"
expect 0 "layers: a feature using a repository passes" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
printf '#include "data/repo/tunora_repository.h"\n#include "data/tunora/tunora_api.h"\n' \
    >"$tree/app/features/f/f.cpp"
expect 1 "layers: a feature including the music client fails" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
grep -q "app/features/f/f.cpp:2: features include a service client" <<<"$LAST_OUTPUT" \
    || { echo "FAIL: the client include is not named"; failures=$((failures + 1)); }
printf '#include "data/repo/tunora_repository.h"\n' >"$tree/app/features/f/f.cpp"
printf 'vt_add_qml_area(vt_feature_f\n    URI Vantorell.F\n    LIBS vt_data_repo vt_data_tunora)\n' \
    >"$tree/app/features/f/CMakeLists.txt"
expect 1 "layers: a feature linking the music client fails" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
grep -q "app/features/f/CMakeLists.txt:3: feature f links a service client" <<<"$LAST_OUTPUT" \
    || { echo "FAIL: the client link is not named"; failures=$((failures + 1)); }
rm "$tree/app/features/f/CMakeLists.txt"

# Links and QML imports between features: only the listed pairs pass.
printf '#include "domain/c/c.h"\n' >"$tree/app/features/f/f.cpp"
mkdir -p "$tree/app/features/chat" "$tree/app/features/chat_info" "$tree/app/features/home"
printf 'vt_add_qml_area(vt_feature_chat_info\n    URI Vantorell.ChatInfo)\n' >"$tree/app/features/chat_info/CMakeLists.txt"
printf 'vt_add_qml_area(vt_feature_home\n    URI Vantorell.Home)\n' >"$tree/app/features/home/CMakeLists.txt"
printf 'vt_add_qml_area(vt_feature_chat\n    URI Vantorell.Chat\n    LIBS vt_feature_chat_info)\n' \
    >"$tree/app/features/chat/CMakeLists.txt"
printf 'import QtQuick\nimport Vantorell.ChatInfo\nItem {}\n' >"$tree/app/features/chat/Page.qml"
expect 0 "layers: a listed link and import between features pass" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
printf 'import QtQuick\nimport Vantorell.Home\nItem {}\n' >"$tree/app/features/chat/Page.qml"
expect 1 "layers: an unlisted QML import of another feature fails" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
grep -q "app/features/chat/Page.qml:2: feature chat imports feature home" <<<"$LAST_OUTPUT" \
    || { echo "FAIL: the import is not named"; failures=$((failures + 1)); }
printf 'import QtQuick\nItem {}\n' >"$tree/app/features/chat/Page.qml"
printf 'vt_add_qml_area(vt_feature_chat\n    URI Vantorell.Chat\n    LIBS vt_feature_home)\n' \
    >"$tree/app/features/chat/CMakeLists.txt"
expect 1 "layers: an unlisted link to another feature fails" \
    env VT_CHECK_ROOT="$tree" "$repo/scripts/check-layers"
grep -q "app/features/chat/CMakeLists.txt:3: feature chat links feature home" <<<"$LAST_OUTPUT" \
    || { echo "FAIL: the link is not named"; failures=$((failures + 1)); }

# Format: a drifting file fails with the fix named; --fix makes the tree pass.
tree=$work/format
mkdir -p "$tree/app" "$tree/host" "$tree/tests" "$tree/bench"
cp "$repo/.clang-format" "$tree/"
printf 'int f(){return 1;}\n' >"$tree/app/drift.cpp"
expect 1 "format: drift fails" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-format"
grep -q "scripts/check-format --fix" <<<"$LAST_OUTPUT" || { echo "FAIL: the fix is not named"; failures=$((failures + 1)); }
expect 0 "format: --fix" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-format" --fix
expect 0 "format: clean after --fix" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-format"

# Theme: tokens, "transparent" and colours derived from a token pass; a written colour fails,
# named with its line, whatever its form; the theme itself may hold colours.
tree=$work/theme
mkdir -p "$tree/app/core/ui" "$tree/app/features/a"
printf 'QtObject { readonly property color text: "#1A1A1A" }\n' >"$tree/app/core/ui/Theme.qml"
printf 'Rectangle {\n    color: hovered ? Theme.surface : "transparent"\n    border.color: Qt.darker(Theme.text, 1.1)\n}\n' \
    >"$tree/app/features/a/Ok.qml"
expect 0 "theme: tokens pass" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-theme"
for literal in '"#fff"' '"#1A1A1A"' '"#801A1A1A"' "'#1a1a1a'" '"white"' 'Qt.rgba(0, 0, 0, 0.5)'; do
    printf 'Rectangle {\n    color: Theme.surface\n    border.color: %s\n}\n' "$literal" \
        >"$tree/app/features/a/Bad.qml"
    expect 1 "theme: $literal fails" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-theme"
    grep -q "app/features/a/Bad.qml:3" <<<"$LAST_OUTPUT" || { echo "FAIL: $literal is not named"; failures=$((failures + 1)); }
done

# Starts: spawn passes; a task started with QCoro::connect fails, named with its line.
tree=$work/starts
mkdir -p "$tree/app/features/a"
printf 'void A::go()\n{\n    spawn(load(), tag);\n}\n' >"$tree/app/features/a/a.cpp"
expect 0 "starts: spawn passes" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-starts"
printf 'void A::go()\n{\n    QCoro::connect(load(), this, [] {});\n}\n' >"$tree/app/features/a/a.cpp"
expect 1 "starts: QCoro::connect fails" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-starts"
grep -q "app/features/a/a.cpp:3" <<<"$LAST_OUTPUT" || { echo "FAIL: the bare start is not named"; failures=$((failures + 1)); }

# A call of a task cast to void fails, named; other calls cast to void pass.
mkdir -p "$tree/app/core/b"
printf 'class Store {\n    QCoro::Task<bool> save(QString v);\n    OwnedTask<> load();\n};\n' \
    >"$tree/app/core/b/store.h"
printf 'void A::go()\n{\n    (void)files::makeFolders(path);\n    (void)QtConcurrent::run(save, v);\n    spawn(this, m_store.save(v), tag);\n}\n' \
    >"$tree/app/features/a/a.cpp"
expect 0 "starts: other calls cast to void pass" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-starts"
for cast in '(void)m_store.save(v);' 'static_cast<void>(store->load());' '(void) Store::save(v);'; do
    printf 'void A::go()\n{\n    %s\n}\n' "$cast" >"$tree/app/features/a/a.cpp"
    expect 1 "starts: $cast fails" env VT_CHECK_ROOT="$tree" "$repo/scripts/check-starts"
    grep -q "app/features/a/a.cpp:3" <<<"$LAST_OUTPUT" || { echo "FAIL: $cast is not named"; failures=$((failures + 1)); }
done

exit $((failures > 0))
