#!/bin/sh
# scripts/install-deps against a stand-in package system: dpkg-query and apt-get are small
# scripts on PATH that keep the installed names in a file. Checks that
#  - nothing runs and nothing is printed when every name is installed,
#  - missing names are installed and the script succeeds,
#  - a name apt-get does not leave installed (a virtual name) fails the script, named,
#  - createcluster.conf says create_main_cluster = false before apt-get installs anything,
#    replacing a setting that says otherwise and keeping the rest of the file.
# Usage: install_deps_test.sh SOURCE_DIR
set -u
src=${1:?usage: install_deps_test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/scripts" "$work/bin"
cp "$src/scripts/install-deps" "$work/scripts/"
: >"$work/installed"
: >"$work/apt.log"
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
# dpkg-query -W -f='\${Status}' NAME
for last; do :; done
if grep -qx "\$last" "$work/installed"; then printf 'install ok installed'; exit 0; fi
exit 1
STUB
export ZEL_CREATECLUSTER_CONF="$work/etc/createcluster.conf"
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$work/apt.log"
# What createcluster.conf said when apt-get ran.
cat "$work/etc/createcluster.conf" >>"$work/conf-at-apt.log" 2>/dev/null
[ "\$1" = install ] || exit 0
shift
for p; do
    case "\$p" in -*) continue ;; virtual-*) continue ;; esac
    echo "\$p" >>"$work/installed"
done
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"

run() { "$work/scripts/install-deps" >"$work/out" 2>"$work/err"; }

# Everything installed: no apt-get, no output.
printf '# a comment\npkg-a\n\npkg-b\n' >"$work/scripts/deps.txt"
printf 'pkg-a\npkg-b\n' >"$work/installed"
run || fail "all installed: exit status $?"
[ -s "$work/apt.log" ] && fail "all installed: apt-get ran: $(cat "$work/apt.log")"
[ -s "$work/out" ] || [ -s "$work/err" ] && fail "all installed: output: $(cat "$work/out" "$work/err")"

# One missing: installed, success; a second run is silent.
printf 'pkg-a\n' >"$work/installed"
run || fail "one missing: exit status $? ($(cat "$work/err"))"
grep -q "install .*pkg-b" "$work/apt.log" || fail "one missing: pkg-b not installed"
: >"$work/apt.log"
run || fail "second run: exit status $?"
[ -s "$work/apt.log" ] && fail "second run: apt-get ran again"
[ -s "$work/out" ] && fail "second run printed: $(cat "$work/out")"

# A virtual name stays uninstalled: the script fails and names it.
printf 'pkg-a\nvirtual-dev\n' >"$work/scripts/deps.txt"
if run; then fail "virtual name: the script succeeded"; fi
grep -q "virtual-dev" "$work/err" || fail "virtual name: not named on stderr: $(cat "$work/err")"
grep -q "pkg-a" "$work/err" && fail "virtual name: an installed name was reported"

# createcluster.conf: an existing "true" is replaced before apt-get runs; other lines stay.
mkdir -p "$work/etc"
printf '# keep me\nssl = on\ncreate_main_cluster = true' >"$work/etc/createcluster.conf"
printf 'pkg-a\npkg-c\n' >"$work/scripts/deps.txt"
printf 'pkg-a\n' >"$work/installed"
: >"$work/conf-at-apt.log"
run || fail "createcluster: exit status $? ($(cat "$work/err"))"
grep -qx 'create_main_cluster = false' "$work/conf-at-apt.log" || fail "createcluster: not set before apt-get: $(cat "$work/conf-at-apt.log")"
grep -q 'create_main_cluster = true' "$work/conf-at-apt.log" && fail "createcluster: the old setting stayed"
grep -qx 'ssl = on' "$work/etc/createcluster.conf" || fail "createcluster: other settings were lost"
# No file yet: it is made.
rm -f "$work/etc/createcluster.conf"
printf 'pkg-a\n' >"$work/installed"
run || fail "createcluster (no file): exit status $?"
[ "$(cat "$work/etc/createcluster.conf")" = "create_main_cluster = false" ] || fail "createcluster (no file): $(cat "$work/etc/createcluster.conf")"

echo "install-deps: all cases pass"
