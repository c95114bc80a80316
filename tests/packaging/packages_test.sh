#!/bin/sh
# The two Debian packages, made by scripts/package from the existing build into a
# temporary folder: lintian finds no error, both unpack into the install layout,
# apt can resolve their dependencies, and the systemd units verify and score as hardened.
# usage: packages_test.sh SOURCE_DIR BUILD_DIR VERSION
set -eu
SRC=$1
BUILD=$2
VERSION=$3
T=$(mktemp -d /tmp/zelstudy-packages.XXXXXX)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

ZEL_PACKAGE_NO_BUILD=1 "$SRC/scripts/package" "$BUILD" "$T/packages" >/dev/null
PLAYER=$T/packages/zelstudy_${VERSION}_amd64.deb
SERVER=$T/packages/zelstudy-server_${VERSION}_amd64.deb
[ -f "$PLAYER" ] && [ -f "$SERVER" ] || fail "packages missing: $(ls "$T/packages")"

# lintian: errors fail the test; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$PLAYER" "$SERVER" >"$T/lintian.log" 2>&1 || {
    cat "$T/lintian.log" >&2
    fail "lintian reports errors"
}
cat "$T/lintian.log"

# Dependencies: computed ones and the typed list.
dpkg-deb -f "$PLAYER" Depends | grep -q "libqt6widgets6" || fail "no computed Qt dependency"
for d in fonts-nanum fonts-nanum-coding fonts-liberation qt6-qpa-plugins; do
    dpkg-deb -f "$PLAYER" Depends | grep -q "$d" || fail "zelstudy does not depend on $d"
done
dpkg-deb -f "$SERVER" Depends | grep -q "espeak-ng-data" || fail "zelstudy-server does not depend on espeak-ng-data"

# The layout.
R=$T/root
dpkg-deb -x "$PLAYER" "$R"
dpkg-deb -x "$SERVER" "$R"
for f in usr/bin/zelstudy usr/bin/zelpack usr/lib/zelstudy/libzelstudy_web.so usr/lib/zelstudy/libzelstudy_voice.so usr/share/zelstudy/ZelStudy.ini \
         usr/share/zelstudy/GCheck.ini usr/share/applications/zelstudy.desktop \
         usr/share/metainfo/org.zelstudy.Player.metainfo.xml usr/share/icons/hicolor/48x48/apps/zelstudy.png \
         usr/share/doc/zelstudy/copyright usr/bin/zelstudy-server usr/bin/zelstudy-tts \
         usr/share/zelstudy-server/course/ESL5/Vol04/20080619/VS.zel lib/systemd/system/zelstudy-study.service \
         lib/systemd/system/zelstudy-tts.service etc/default/zelstudy-study etc/default/zelstudy-tts; do
    [ -f "$R/$f" ] || fail "missing /$f"
done
dpkg-deb -c "$PLAYER" | grep -q "zelstudy-server" && fail "the player package holds a server file"
dpkg-deb -c "$SERVER" | grep -q "bin/zelstudy$" && fail "the server package holds the player"
# Nothing enables or starts the services on install.
if dpkg-deb -e "$SERVER" "$T/control" && ls "$T/control" | grep -q "inst\|rm"; then
    grep -l "systemctl\|deb-systemd" "$T/control"/* 2>/dev/null && fail "a maintainer script starts a service"
fi

# apt can resolve what they need.
apt-get install --simulate "$PLAYER" "$SERVER" >"$T/apt.log" 2>&1 || { cat "$T/apt.log" >&2; fail "apt cannot resolve"; }

# The units: they verify against the unpacked programs and score 2.0 or less.
for u in study tts; do
    unit=$R/lib/systemd/system/zelstudy-$u.service
    grep -q "^ExecStart=/usr/bin/zelstudy-" "$unit" || fail "zelstudy-$u: ExecStart"
    sed "s#=/usr/bin/#=$R/usr/bin/#" "$unit" >"$T/zelstudy-$u.service"
    systemd-analyze verify "$T/zelstudy-$u.service" || fail "systemd-analyze verify zelstudy-$u"
    score=$(systemd-analyze security --offline=yes "$T/zelstudy-$u.service" 2>&1 |
            sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
    [ -n "$score" ] || fail "no security score for zelstudy-$u"
    awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || fail "zelstudy-$u scores $score"
    echo "zelstudy-$u.service: exposure $score"
done
grep -q -- "--data /var/lib/zelstudy-study" "$R/lib/systemd/system/zelstudy-study.service" || fail "--data"
grep -q -- "--course /usr/share/zelstudy-server/course" "$R/lib/systemd/system/zelstudy-study.service" ||
    fail "--course"
grep -q "^ZELSTUDY_STUDY_BIND=127.0.0.1$" "$R/etc/default/zelstudy-study" || fail "not loopback by default"
echo "packages: lintian, layout, dependencies, units: ok"
