#!/bin/sh
# The player keeps its one native window: under its own Xvfb (no window manager) the main
# window's X id is the same before and after the first web pages show (the RC page, the SS
# lecture, then the dictionary, each opened by a real click on its button), and exactly
# one viewable top-level window has the main window's size. Then, with the caret in the
# dictionary's search box and a word typed there, Escape hides the dictionary (the web view
# hands keys to the engine, which under X gives only the key's release back).
#   one_window_test.sh BIN_DIR SAMPLE_COURSE_DIR
set -eu
BIN=$1
COURSE=$2
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "one_window_test: $tool is missing (scripts/install-deps)"; exit 1; }
done

ROOT=$(mktemp -d "${TMPDIR:-/tmp}/zelstudy-window.XXXXXX")
PIDS=""
cleanup() {
    for p in $PIDS; do kill "$p" 2>/dev/null || true; done
    for p in $PIDS; do wait "$p" 2>/dev/null || true; done
    rm -rf "$ROOT"
}
trap cleanup EXIT
# With ZEL_SHOTS_DIR set, screenshots of the display go there (after each step, and on failure).
shot() {
    [ -n "${ZEL_SHOTS_DIR:-}" ] && [ -n "${DISPLAY:-}" ] && command -v import >/dev/null &&
        mkdir -p "$ZEL_SHOTS_DIR" && import -display "$DISPLAY" -window root "$ZEL_SHOTS_DIR/$1.png" 2>/dev/null
    return 0
}
fail() {
    echo "one_window_test: $*"
    shot failure
    echo "--- server log"; tail -n 20 "$ROOT/server.log" 2>/dev/null || true
    echo "--- player log"; grep -v "^ *\*\|^$" "$ROOT/player.log" | tail -n 30 2>/dev/null || true
    exit 1
}

# The display: Xvfb picks a free number and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ROOT/display" 2>"$ROOT/xvfb.log" &
PIDS="$PIDS $!"
for _ in $(seq 1 100); do [ -s "$ROOT/display" ] && break; sleep 0.1; done
[ -s "$ROOT/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$ROOT/display")"
unset QT_QPA_PLATFORM

# The study server on a free port (the kernel's pick, told back in its first line).
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$BIN/zelstudy-server" --port "$PORT" --course "$COURSE" --data "$ROOT/data" >"$ROOT/server.log" 2>&1 &
PIDS="$PIDS $!"
for _ in $(seq 1 100); do grep -q listening "$ROOT/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q listening "$ROOT/server.log" || fail "the study server did not start"

# The player in a program folder of its own, its settings beside it.
mkdir -p "$ROOT/bin"
# The web engine's module is looked for beside the program.
for f in zelstudy libzelstudy_web.so; do
    ln "$BIN/$f" "$ROOT/bin/$f" 2>/dev/null || cp "$BIN/$f" "$ROOT/bin/$f"
done
printf '[Settings]\r\nStudyServer=127.0.0.1:%s\r\nWebHost=127.0.0.1:%s\r\nDictionaryHost=127.0.0.1:%s\r\nTtsServer=127.0.0.1\r\n' \
    "$PORT" "$PORT" "$PORT" >"$ROOT/bin/ZelStudy.ini"
XDG_DATA_HOME="$ROOT/xdg-data" XDG_CONFIG_HOME="$ROOT/xdg-config" XDG_CACHE_HOME="$ROOT/xdg-cache" \
    "$ROOT/bin/zelstudy" "semester=ESL5;volumn=Vol04;date=20080619;id=window01;editable=1;lect=VS" \
    >"$ROOT/player.log" 2>&1 &
PLAYER=$!
PIDS="$PLAYER $PIDS"

# The viewable top-level windows of 1024 x 768 (xwininfo -root -children lists the
# top-levels; xwininfo -id tells whether each is viewable).
big_windows() {
    xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        echo "$info" | grep -q 'Map State: IsViewable' || continue
        w=$(echo "$info" | awk '/^ +Width:/ {print $2}')
        h=$(echo "$info" | awk '/^ +Height:/ {print $2}')
        [ "$w" = 1024 ] && [ "$h" = 768 ] && echo "$id"
    done
    return 0
}
# The one main window, or a failure that names what was seen.
main_window() {
    ids=$(big_windows)
    [ "$(echo "$ids" | grep -c .)" = 1 ] || fail "$1: expected one viewable 1024x768 top-level, saw: $(echo $ids)"
    echo "$ids"
}
# Absolute position of the window's top-left corner.
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }

for _ in $(seq 1 300); do [ -n "$(big_windows)" ] && break; kill -0 "$PLAYER" 2>/dev/null || fail "the player ended"; sleep 0.1; done
sleep 1
FIRST=$(main_window "at start")
shot start
echo "one_window_test: main window $FIRST at start"

# A click on a module button (its top-left corner in window coordinates, plus a little).
click() {
    set -- "$1" $(origin "$FIRST") "$2" "$3"
    xdotool mousemove $(($2 + $4 + 12)) $(($3 + $5 + 10)) click 1
}
# Waits until the study server has served the page (the web view fetched it).
# (A liveness bound: the web engine's first start takes seconds on a loaded machine.)
served() {
    for _ in $(seq 1 900); do grep -qi "$1" "$ROOT/server.log" && return 0; sleep 0.1; done
    return 1
}

for step in "RC 15 178 Rc_onlineStudy" "SS 15 106 SS_Lect_OnlineStudy" "dictionary 20 585 small_index"; do
    set -- $step
    click "$FIRST" "$2" "$3"
    served "$4" || fail "no web page was fetched after the click on $1"
    # The view paints what it loaded.
    sleep 2
    kill -0 "$PLAYER" 2>/dev/null || fail "the player ended after $1 opened"
    NOW=$(main_window "after $1")
    [ "$NOW" = "$FIRST" ] || fail "the main window was replaced when $1 showed its web page: $FIRST became $NOW"
    echo "one_window_test: main window $NOW after $1"
    shot "after-$1"
done

# The dictionary window (the last step opened it; its caption is "사전" in UTF-8): its
# search box takes the keyboard.
DICT_TITLE=$(printf '\354\202\254\354\240\204')
dictionary_up() { xdotool search --onlyvisible --name "$DICT_TITLE" | head -n1; }
DICT=$(dictionary_up)
[ -n "$DICT" ] || fail "the dictionary window is not up"
xdotool windowfocus --sync "$DICT"
set -- $(origin "$DICT")
xdotool mousemove $(($1 + 100)) $(($2 + 79)) click 1
sleep 0.5
xdotool type --delay 50 app
sleep 0.5
shot dictionary-typed
xdotool key Escape
for _ in $(seq 1 50); do [ -z "$(dictionary_up)" ] && break; sleep 0.1; done
[ -z "$(dictionary_up)" ] || fail "Escape in the dictionary's search box did not hide it"
echo "one_window_test: Escape hid the dictionary"

kill -TERM "$PLAYER"
wait "$PLAYER" || fail "the player did not end cleanly on SIGTERM"
PIDS=$(echo "$PIDS" | sed "s/\b$PLAYER\b//")
echo "one_window_test: passed"
