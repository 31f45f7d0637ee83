#!/usr/bin/env bash
# End to end on an installed tree: `cmake --install` into a temporary prefix ("install") or the
# built .deb unpacked with dpkg-deb ("deb"); then Setup's default run, which starts Grenna, and
# Pellar's first start up to the first-start wizard, all on the offscreen platform.
# "build" runs the programs where the build put them (in or out of the source tree).
# Usage: install-e2e.sh install|deb|build <build dir> <Pellar executable of the build> [<Setup executable>]
set -euo pipefail
mode=$1 build=$2 built_pellar=$3 built_setup=${4:-}

work=$(mktemp -d /tmp/pellar-e2e.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do echo "--- $f" >&2; cat "$f" >&2 || true; done; exit 1; }

case "$mode" in
install)
    cmake --install "$build" --prefix "$work/root/usr" --strip >/dev/null
    ;;
deb)
    deb=$(ls "$build"/package/pellar_*_amd64.deb 2>/dev/null | head -n1 || true)
    if [ -z "$deb" ]; then
        echo "no .deb in $build/package (cpack -G DEB builds it)"; exit 77
    fi
    if [ "$deb" -ot "$built_pellar" ]; then
        echo "$deb is older than the build; run cpack -G DEB again"; exit 77
    fi
    dpkg-deb -x "$deb" "$work/root"
    dpkg-deb -f "$deb" Depends | grep -q "libqt6sql6-sqlite" || fail "Depends lacks the SQLite driver"
    # Debian's own checks of a package: no error may remain.
    if command -v lintian >/dev/null; then
        lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 \
            || fail "lintian reports errors on $deb"
        grep -q '^E:' "$work/lintian.log" && fail "lintian reports errors on $deb"
    else
        echo "lintian missing (scripts/install-deps.sh installs it)"; exit 77
    fi
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    case "$maintainer" in *@localhost*|"") fail "maintainer address: $maintainer" ;; esac
    [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no extended description"
    ;;
build) ;;
*) echo "mode: install, deb or build" >&2; exit 2 ;;
esac

if [ "$mode" = build ]; then
    setup_program=$built_setup pellar_program=$built_pellar templates="$(dirname "$0")/../../data/templates"
else
    prefix="$work/root/usr"
    setup_program="$prefix/bin/pellar-setup" pellar_program="$prefix/bin/pellar" templates="$prefix/share/pellar/templates"
    [ -L "$prefix/bin/pellar" ] && [ -L "$prefix/bin/pellar-setup" ] || fail "bin links missing"
    for f in lib/pellar/Pellar lib/pellar/Setup lib/pellar/Grenna lib/pellar/Hovet lib/pellar/definicjaZq.pas \
             lib/pellar/help/index.html share/pellar/schema/pellar.sql share/applications/pellar.desktop \
             share/applications/pellar-setup.desktop share/icons/hicolor/scalable/apps/pellar.svg \
             share/doc/pellar/copyright share/doc/pellar/changelog.Debian.gz \
             share/man/man1/pellar.1.gz share/man/man1/pellar-setup.1.gz; do
        [ -e "$prefix/$f" ] || fail "missing $f"
    done
    # The menu entries as the desktop reads them, and the icon they name.
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix"/share/applications/pellar*.desktop >"$work/desktop.log" 2>&1 \
            || fail "desktop entries: $(cat "$work/desktop.log")"
    else
        echo "desktop-file-validate missing (scripts/install-deps.sh installs it)"; exit 77
    fi
    for entry in "$prefix"/share/applications/pellar*.desktop; do
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ -n "$icon" ] && [ -e "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon for $entry"
    done
    for page in pellar pellar-setup; do
        command -v man >/dev/null || break
        out=$(LC_ALL=C.UTF-8 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null) || fail "man $page"
        [ -z "$out" ] || fail "man $page: $out"
    done
fi

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$TMPDIR"

# Setup with no configuration: the wizard in its default mode, Next twice; it starts Grenna.
PELLAR_SCRIPTED_RUN="$work/setup.log" PELLAR_SCRIPTED_WINDOWS=default,default \
    timeout 120 "$setup_program" || fail "Setup ended with $?"
for _ in $(seq 1200); do
    grep -q "^installer " "$work/setup.log" && break
    sleep 0.1
done
grep -q "^installer finished" "$work/setup.log" || fail "Grenna did not finish"
grep -qx "WomZq=$HOME/WomZq/WomZq.ini" "$XDG_CONFIG_HOME/win.ini" || fail "win.ini lacks WomZq"
grep -qx "Pellar=$HOME/WomZq/WomZq.ini" "$XDG_CONFIG_HOME/win.ini" || fail "win.ini lacks Pellar"
for t in "$templates"/*; do
    cmp -s "$t" "$HOME/WomZq/Dane/Frm/$(basename "$t")" || fail "template $(basename "$t") not in PathFrm"
done

# Pellar's first start: the database is created from the installed schema and the first-start
# wizard comes up (closed by the scripted run, so the start stops there, with status 1).
status=0
PELLAR_SCRIPTED_RUN="$work/pellar.log" timeout 120 "$pellar_program" || status=$?
[ "$status" -eq 1 ] || fail "Pellar's stopped start ended with $status, not 1"
grep -q '^window frmStartWiz ' "$work/pellar.log" || fail "first-start wizard not reached"
if grep -q "Brak plików instalacyjnych" "$work/pellar.log"; then fail "schema not found"; fi
/usr/bin/python3 - "$HOME/WomZq/Dane/Pellar.sqlite" <<'PY' || fail "database without the schema"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
assert db.execute("select count(*) from S_TYPSPR").fetchone()[0] > 0
assert db.execute("select count(*) from PARAMS").fetchone()[0] == 0
PY
# Setup again over the installation: the upgrade, which starts Hovet; a template changed at this
# computer is kept as .bak and the shipped one put back.
frm="$HOME/WomZq/Dane/Frm"
first=$(basename "$(ls "$templates"/* | head -n1)")
echo "changed here" > "$frm/$first"
PELLAR_SCRIPTED_RUN="$work/upgrade.log" PELLAR_SCRIPTED_WINDOWS=accept \
    timeout 120 "$setup_program" || fail "Setup (upgrade) ended with $?"
for _ in $(seq 1200); do
    grep -q "^installer " "$work/upgrade.log" && break
    sleep 0.1
done
grep -q '^window FrmUpg ' "$work/upgrade.log" || fail "upgrade window not shown"
grep -q "^installer finished" "$work/upgrade.log" || fail "Hovet did not finish"
[ "$(cat "$frm/$first.bak")" = "changed here" ] || fail "changed template not kept"
cmp -s "$templates/$first" "$frm/$first" || fail "template not refreshed"
[ -s "$HOME/WomZq/Dane/Pellar.sqlite" ] || fail "database touched by the upgrade"

echo "ok: $mode"
