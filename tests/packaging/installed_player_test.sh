#!/bin/sh
# The installed player, in a temporary prefix T (build/ is left alone):
#   - `cmake --install --strip` lays out bin/, lib/zelstudy/, share/zelstudy/, the desktop
#     entry, icons and AppStream data, and the binary names no build-tree path;
#   - `zelstudy --version` answers without a display;
#   - started offscreen against a study server on loopback, with every XDG folder in T,
#     the window paints, the RC page loads the web module from T/prefix/lib/zelstudy,
#     the settings files win in order, and nothing is written under the prefix;
#   - the desktop path: the entry installed for the user, xdg-mime makes it the handler of
#     zelstudy: links, and xdg-open of a link starts the player on that session.
# usage: installed_player_test.sh SOURCE_DIR BUILD_DIR VERSION
set -eu
SRC=$1
BUILD=$2
VERSION=$3
T=$(mktemp -d /tmp/zelstudy-installed.XXXXXX)
P=$T/prefix
SERVER_PID=
PLAYER_PIDS=
cleanup() {
    for pid in $PLAYER_PIDS $SERVER_PID; do kill "$pid" 2>/dev/null || true; done
    for pid in $PLAYER_PIDS $SERVER_PID; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$T"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in "$T"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }; done
    exit 1
}

# --- layout -------------------------------------------------------------------------
cmake --install "$BUILD" --prefix "$P" --strip --component player >/dev/null
for f in bin/zelstudy bin/zelpack lib/zelstudy/libzelstudy_web.so lib/zelstudy/libzelstudy_voice.so share/zelstudy/ZelStudy.ini \
         share/zelstudy/GCheck.ini share/applications/zelstudy.desktop \
         share/metainfo/org.zelstudy.Player.metainfo.xml share/icons/hicolor/scalable/apps/zelstudy.svg \
         share/doc/zelstudy/copyright share/doc/zelstudy/changelog.gz; do
    [ -f "$P/$f" ] || fail "missing $f"
done
for s in 16 32 48 64 128 256; do
    file "$P/share/icons/hicolor/${s}x${s}/apps/zelstudy.png" | grep -q "PNG image data, $s x $s" ||
        fail "icon ${s}x${s} is not a $s-pixel PNG"
done
BUILD_ABS=$(cd "$BUILD" && pwd)
if grep -q -a -F "$BUILD_ABS" "$P/bin/zelstudy"; then fail "the installed player names the build tree"; fi
file "$P/bin/zelstudy" | grep -q "not stripped" && fail "the installed player is not stripped"
desktop-file-validate "$P/share/applications/zelstudy.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$P/share/metainfo/org.zelstudy.Player.metainfo.xml" >"$T/appstream.log" 2>&1 ||
    fail "appstreamcli validate"

# --- --version without a display ----------------------------------------------------
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$P/bin/zelstudy" --version) || fail "--version failed"
[ "$out" = "zelstudy $VERSION" ] || fail "--version said '$out'"

# --- a study server on loopback -----------------------------------------------------
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$BUILD/bin/zelstudy-server" --port "$PORT" --course "$BUILD/content/sample/course" --data "$T/data" \
    >"$T/server.log" 2>&1 &
SERVER_PID=$!
i=0
until grep -q "listening on" "$T/server.log"; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "zelstudy-server did not start"; sleep 0.1
done

# Every folder the player may use lives in T. The settings: the shipped defaults name port
# 8080; the less important system folder (sys2) names this server as the web host and
# turns Network off, the more important one (sys1) names a wrong study server, and the
# user's file names the right one and turns Network on again.
export HOME="$T/home" XDG_CONFIG_HOME="$T/config" XDG_CACHE_HOME="$T/cache" XDG_DATA_HOME="$T/data-home"
export XDG_CONFIG_DIRS="$T/sys1:$T/sys2" XDG_DATA_DIRS="$T/no-system-data"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION XDG_SESSION_DESKTOP || true
mkdir -p "$HOME" "$T/sys1/zelstudy" "$T/sys2/zelstudy" "$XDG_CONFIG_HOME/zelstudy"
printf '[Settings]\nWebHost=127.0.0.1:%s\nDictionaryHost=127.0.0.1:%s\nNetwork=NO\nStudyServer=127.0.0.1:1\n' \
    "$PORT" "$PORT" >"$T/sys2/zelstudy/ZelStudy.ini"
printf '[Settings]\nStudyServer=127.0.0.1:2\n' >"$T/sys1/zelstudy/ZelStudy.ini"
printf '[Settings]\nStudyServer=127.0.0.1:%s\nNetwork=YES\n' "$PORT" >"$XDG_CONFIG_HOME/zelstudy/ZelStudy.ini"

snapshot() { find "$P" -printf '%y %p %s %T@ %m\n' | sort; }
snapshot >"$T/before"

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy QTWEBENGINE_DISABLE_SANDBOX=1 ZELSTUDY_FIRST_PAINT=1
SESSION="semester=ESL5;volumn=Vol04;date=20080619;id=zelinst01;editable=1;lect=RC"
"$P/bin/zelstudy" "zelstudy:$SESSION" >"$T/player.log" 2>&1 &
PLAYER=$!
PLAYER_PIDS=$PLAYER
WEB=
i=0
while [ $i -lt 900 ]; do
    WEB=$(grep -o '/[^ ]*libzelstudy_web\.so' "/proc/$PLAYER/maps" 2>/dev/null | head -1 || true)
    [ -n "$WEB" ] && grep -q "Rc_onlineStudy.asp" "$T/server.log" && break
    kill -0 "$PLAYER" 2>/dev/null || fail "the installed player ended early"
    i=$((i + 1)); sleep 0.1
done
[ "$WEB" = "$P/lib/zelstudy/libzelstudy_web.so" ] || fail "web module loaded from '$WEB'"
grep -q "^first-paint ms=" "$T/player.log" || fail "the window did not paint"
# The voice analysis (aubio and what it brings) is loaded only when a take is compared.
! grep -q -e 'libaubio' -e 'libzelstudy_voice' "/proc/$PLAYER/maps" || fail "the voice analysis was loaded at start"
grep -q "GET /onlinestudy_v2_proc/daystudy_info.asp" "$T/server.log" || fail "no day-study request"
grep -q "Rc_onlineStudy.asp" "$T/server.log" || fail "the RC page was not asked of the web host"
[ -d "$XDG_CACHE_HOME/zelstudy/temp" ] || fail "the working folder is not in the user's cache"
kill "$PLAYER"; wait "$PLAYER" 2>/dev/null || true
PLAYER_PIDS=
snapshot >"$T/after"
diff "$T/before" "$T/after" >&2 || fail "the installed player wrote under its prefix"

# --- the desktop path: xdg-mime and xdg-open --------------------------------------------
mkdir -p "$XDG_DATA_HOME/applications"
cp "$P/share/applications/zelstudy.desktop" "$XDG_DATA_HOME/applications/"
PATH="$P/bin:$PATH"
export PATH
xdg-mime default zelstudy.desktop x-scheme-handler/zelstudy
[ "$(xdg-mime query default x-scheme-handler/zelstudy)" = "zelstudy.desktop" ] || fail "xdg-mime query default"
unset ZELSTUDY_FIRST_PAINT
MARK=$(wc -l <"$T/server.log")
# xdg-open finds a scheme handler only with a display; the player itself stays offscreen.
DISPLAY=${DISPLAY:-:997} xdg-open "zelstudy:semester=ESL5;volumn=Vol04;date=20080619;id=zelxdg01;editable=1;lect=VS" \
    >"$T/xdg-open.log" 2>&1 &
XDG_PID=$!
PLAYER_PIDS=$XDG_PID
i=0
while [ $i -lt 300 ]; do
    tail -n +"$((MARK + 1))" "$T/server.log" | grep -q "GET /onlinestudy_v2_proc/lect_file.asp" && break
    kill -0 "$XDG_PID" 2>/dev/null || fail "xdg-open ended without the player"
    i=$((i + 1)); sleep 0.1
done
tail -n +"$((MARK + 1))" "$T/server.log" | grep -q "GET /onlinestudy_v2_proc/daystudy_info.asp" ||
    fail "xdg-open: no day-study request"
tail -n +"$((MARK + 1))" "$T/server.log" | grep -q "GET /onlinestudy_v2_proc/lect_file.asp" ||
    fail "xdg-open: the VS lesson was not asked for"
# The player xdg-open started, found by its executable.
for d in /proc/[0-9]*; do
    if [ "$(readlink "$d/exe" 2>/dev/null)" = "$P/bin/zelstudy" ]; then PLAYER_PIDS="$PLAYER_PIDS ${d#/proc/}"; fi
done
[ "$PLAYER_PIDS" != "$XDG_PID" ] || fail "no player process under xdg-open"
for pid in $PLAYER_PIDS; do kill "$pid" 2>/dev/null || true; done
for pid in $PLAYER_PIDS; do wait "$pid" 2>/dev/null || true; done
PLAYER_PIDS=

# --- a 1280 x 720 screen: the window is placed in what is free, its caption strip with
# the close button on the screen (it was at y -24, centred on the whole screen).
Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp >"$T/xvfb.display" 2>"$T/xvfb.log" &
XVFB=$!
PLAYER_PIDS=$XVFB
i=0
until [ -s "$T/xvfb.display" ]; do i=$((i + 1)); [ $i -lt 100 ] || fail "Xvfb did not start"; sleep 0.1; done
export DISPLAY=":$(head -1 "$T/xvfb.display")"
unset QT_QPA_PLATFORM
"$P/bin/zelstudy" "zelstudy:semester=ESL5;volumn=Vol04;date=20080619;id=zelsmall01;editable=1;lect=LS" \
    >"$T/small.log" 2>&1 &
PLAYER=$!
PLAYER_PIDS="$PLAYER $XVFB"
WIN=$(xdotool search --sync --onlyvisible --name "Listening & Speaking - Study" | head -1) || fail "no LS window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$WIN")"
[ "$X" -eq 128 ] && [ "$Y" -eq 0 ] && [ "$WIDTH" -eq 1024 ] ||
    fail "window at $X,$Y size ${WIDTH}x$HEIGHT: not centred across and at the top of the 1280 x 720 screen"
if [ -n "${ZEL_SHOTS_DIR:-}" ]; then import -window root "$ZEL_SHOTS_DIR/small-screen-1280x720.png"; fi
echo "installed player: layout, --version, settings order, web module, no writes, xdg-open, small screen: ok"
