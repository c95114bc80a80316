#!/bin/sh
# scripts/check-layers against copies of the source tree: it passes on the tree as it is
# and fails on each planted fault (an upward include of app/, a Qt header below the user
# interface, in a new library folder, in a module's plain rules, a sound-device header in
# the decoders or the voice analysis, one module's header in another module's folder, a
# folder it names gone).
root=${1:?source root}
check="$root/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fresh() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    cp -r "$root/src" "$work/tree/src"
    mkdir -p "$work/tree/servers" "$work/tree/tools"
}

expect() {  # expect pass|fail "what"
    if sh "$check" "$work/tree" >"$work/out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$1" ]; then
        echo "FAILED: $2: expected $1, got $got" >&2
        cat "$work/out" >&2
        failures=$((failures + 1))
    else
        echo "ok: $2"
    fi
}

fresh
expect pass "the tree as it is"

for dir in text data settings net audio ui modules; do
    fresh
    printf '#include "app/main_dlg.h"\n' >"$work/tree/src/$dir/planted.h"
    expect fail "app/ included from src/$dir"
done

for dir in decode voice; do
    for header in '"audio/media_player.h"' '<SDL2/SDL.h>' '<alsa/asoundlib.h>'; do
        fresh
        printf '#include %s\n' "$header" >"$work/tree/src/$dir/planted.cpp"
        expect fail "$header included from src/$dir"
    done
done

for dir in text data settings net decode audio voice; do
    fresh
    printf '#include <QString>\n' >"$work/tree/src/$dir/planted.cpp"
    expect fail "Qt included from src/$dir"
done

fresh
mkdir -p "$work/tree/src/layout"
printf '#include <QtCore/QString>\n' >"$work/tree/src/layout/planted.cpp"
expect fail "Qt included from a new library folder"

fresh
mkdir -p "$work/tree/src/modules/xx"
printf '#include <QWidget>\n' >"$work/tree/src/modules/xx/xx_rules.cpp"
expect fail "Qt included from a module's plain rules"

fresh
printf '#include <QWidget>\n' >"$work/tree/src/ui/planted.cpp"
expect pass "Qt in the user interface"

fresh
printf '#include "modules/ls/ls_sheet.h"\n' >"$work/tree/src/modules/vs/planted.cpp"
expect fail "another module's header included from a module's folder"

fresh
printf '#include "../ss/ss_rules.h"\n' >"$work/tree/src/modules/ws/planted_rules.cpp"
expect fail "another module's header included by a relative path"

fresh
printf '#include "modules/vs/vs_sheet.h"\n#include "modules/module.h"\n' >"$work/tree/src/modules/vs/planted.cpp"
expect pass "a module's own headers and the shared ones"

for dir in settings net decode voice; do
    fresh
    rm -rf "$work/tree/src/$dir"
    expect fail "src/$dir missing"
done

exit $failures
