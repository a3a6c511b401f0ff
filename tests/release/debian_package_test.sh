#!/usr/bin/env bash
# The Debian package of a release, as a Linux user gets it:
#  - lintian (on the package), desktop-file-validate (its desktop entry) and
#    appstreamcli validate --no-net (its AppStream metadata, which fails on
#    warnings too) find no error;
#    each is first given a broken copy and must reject it;
#  - its changelog (as dpkg-parsechangelog reads it) and its AppStream
#    <release> list this version's notes of DIST/CHANGES.md, item for item,
#    the release's entry on the site's notes page named beside them;
#  - apt can install it here: Debian's packages satisfy its dependencies;
#  - unpacked into a throwaway root, its launcher, started with a throwaway
#    HOME on an X server of its own, makes the Wine prefix under
#    HOME/.local/share/orvessa/ (not ~/.wine) without a window of Wine's on
#    the screen, and the program comes up: its window "Zelvina" and the
#    taskbar entry's window "Orvessa";
#  - closed as a user closes it (Alt+F4), the program ends, and so does the
#    launcher, with exit code 0.
#
#   tests/release/debian_package_test.sh DIST WORKDIR
# DIST holds orvessa_<version>_all.deb and CHANGES.md (./release.sh's
# dist/); the test's files go to WORKDIR/debian-package.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(cd "$1" && pwd)
work=$(mkdir -p "$2/debian-package" && cd "$2/debian-package" && pwd)
source "$(dirname "$0")/wait_for_start.sh"
fail() { echo "FAIL: $*"; exit 1; }
debs=("$dist"/orvessa_*_all.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "$dist holds no one orvessa_<version>_all.deb"
deb=${debs[0]}
rm -rf "$work"/*

xvfb_pid= launcher_pid= home=
stop() {
  [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
  local wine_prefix
  # The servers of the prefix the launcher should make, and of Wine's
  # default one, should it have made that instead.
  for wine_prefix in ${home:+"$home/.local/share/orvessa/wineprefix" "$home/.wine"}; do
    [ ! -d "$wine_prefix" ] || WINEPREFIX=$wine_prefix wineserver -k </dev/null >/dev/null 2>&1 || true
  done
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
}
trap stop EXIT

# --- The validators, each shown a broken copy first -------------------------
validate() {  # deb|desktop|metainfo FILE LOG: succeeds when the validator finds no error
  case $1 in
    deb) lintian --fail-on error "$2" ;;
    desktop) desktop-file-validate "$2" ;;
    metainfo) appstreamcli validate --no-net "$2" ;;
  esac >"$3" 2>&1
}
dpkg-deb -R "$deb" "$work/root"
desktop=$(cd "$work/root" && ls usr/share/applications/*.desktop)
metainfo=$(cd "$work/root" && ls usr/share/metainfo/*.metainfo.xml)
mkdir "$work/broken"
cp -a "$work/root" "$work/broken/root"
rm -f "$work/broken/root/usr/share/doc/orvessa/copyright"
dpkg-deb --build --root-owner-group -Zgzip "$work/broken/root" "$work/broken/orvessa.deb" >/dev/null
sed '/^Type=/d' "$work/root/$desktop" >"$work/broken/entry.desktop"
sed '/<id>/d' "$work/root/$metainfo" >"$work/broken/entry.metainfo.xml"
rejects() {  # deb|desktop|metainfo FILE
  ! validate "$1" "$2" "$work/broken/$1.log" \
    || { cat "$work/broken/$1.log"; fail "the $1 validator accepts a broken $1"; }
}
rejects deb "$work/broken/orvessa.deb"
rejects desktop "$work/broken/entry.desktop"
rejects metainfo "$work/broken/entry.metainfo.xml"
echo "ok   each validator rejects a broken copy (no copyright, no Type=, no <id>)"
passes() {  # deb|desktop|metainfo FILE
  validate "$1" "$2" "$work/$1.log" || { cat "$work/$1.log"; fail "$(basename "$2") does not pass the $1 validator"; }
  sed 's/^/       /' "$work/$1.log"
  echo "ok   $(basename "$2") passes the $1 validator"
}
passes deb "$deb"
passes desktop "$work/root/$desktop"
passes metainfo "$work/root/$metainfo"

# The notes as apt's changelog view and a software centre show them.
zcat "$work/root/usr/share/doc/orvessa/changelog.gz" >"$work/changelog"
dpkg-parsechangelog -l "$work/changelog" >"$work/changelog.parsed" 2>"$work/changelog.log" \
  || { cat "$work/changelog.log"; fail "dpkg-parsechangelog cannot read the changelog"; }
/usr/bin/python3 - "$root" "$dist/CHANGES.md" "$work/changelog.parsed" "$work/root/$metainfo" \
  "$(dpkg-deb -f "$deb" Version)" <<'PY' || fail "the package's notes are not this version's of CHANGES.md"
import re, sys, xml.etree.ElementTree as ET
root, changes, parsed, metainfo, version = sys.argv[1:]
sys.path.insert(0, root + "/tools")
import release_notes
notes = release_notes.notes_for(open(changes, encoding="utf-8").read(), version)
fields, changes_text = open(parsed, encoding="utf-8").read().split("\nChanges:\n", 1)
fields = dict(re.findall(r"^(\w+): (.*)$", fields, re.M))
# Changes: the entry's lines, each after one space; its items "  * ...",
# an item going on in lines indented further.
items = []
for line in changes_text.splitlines():
    if line.startswith("   * "):
        items.append(line[5:].strip())
    elif line.startswith("     ") and items:
        items[-1] += " " + line.strip()
problems = []
if fields.get("Version") != version:
    problems.append("the changelog's version is %r, not %r" % (fields.get("Version"), version))
if items != notes:
    problems.append("the changelog lists %r, not %r" % (items, notes))
release = ET.parse(metainfo).getroot().find("releases/release[@version='%s']" % version)
shown = [li.text for li in release.findall("description/ul/li")] if release is not None else None
if shown != notes:
    problems.append("the AppStream release of %s lists %r, not %r" % (version, shown, notes))
details = release.findtext("url[@type='details']") if release is not None else None
if details != "https://www.orvessa.ru/changes.html#v" + version:
    problems.append("the AppStream release's details are at %r" % details)
for problem in problems:
    print("FAIL:", problem)
if problems:
    sys.exit(1)
print("ok   the changelog and the AppStream release list the %d notes of %s in CHANGES.md" % (len(notes), version))
PY

apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt cannot install $(basename "$deb") here"; }
echo "ok   apt install resolves its dependencies"

# --- The launcher from an unpacked root, on an X server of its own ---------
# Xvfb picks a free display itself and writes its number once it listens.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for_start "$xvfb_pid" "$work/display" "$work/xvfb.log" Xvfb
export DISPLAY=:$(cat "$work/display")

home=$work/home
mkdir "$home"
prefix=$home/.local/share/orvessa/wineprefix
# As a Russian user starts it: nothing of Wine's or of this machine's
# settings but the locale.
(cd "$home" && exec env -u XDG_DATA_HOME -u WINEPREFIX -u WINEDEBUG -u WINEARCH -u WINEDLLOVERRIDES \
  -u LC_ALL HOME="$home" LANG=ru_RU.UTF-8 "$work/root/usr/bin/orvessa") \
  </dev/null >"$work/orvessa.log" 2>&1 &
launcher_pid=$!

visible_windows() { xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null || true; }
# A fresh prefix takes some 20 s, longer on a loaded machine. Any other
# window seen meanwhile is Wine's own (its "configuration is being updated"
# box, an installer's offer).
up=
for _ in $(seq 1800); do
  kill -0 "$launcher_pid" 2>/dev/null || { cat "$work/orvessa.log"; fail "the launcher ended before the window came up"; }
  windows=$(visible_windows)
  others=$(grep -vx -e Orvessa -e Zelvina <<<"$windows" || true)
  [ -z "$others" ] || fail "a window of Wine's came up: $(echo $others)"
  if grep -qx Orvessa <<<"$windows" && grep -qx Zelvina <<<"$windows"; then up=1; break; fi
  sleep 0.1
done
[ -n "$up" ] || { cat "$work/orvessa.log"; fail "no window \"Orvessa\" within 180 s"; }
echo "ok   the launcher starts the program: windows \"Orvessa\" and \"Zelvina\", no window of Wine's"

[ -f "$prefix/system.reg" ] && [ -d "$prefix/drive_c/windows" ] || fail "no Wine prefix in $prefix"
[ ! -e "$home/.wine" ] || fail "the launcher made ~/.wine as well"
if [ -f /usr/share/wine/fonts/tahoma.ttf ]; then
  [ -f "$prefix/drive_c/windows/Fonts/tahoma.ttf" ] || fail "fonts-wine's Tahoma is not in the prefix"
fi
echo "ok   the prefix is the user's own: $prefix, with fonts-wine's fonts"

# Closed as a user closes it: the program's window ends the program.
xdotool key --window "$(xdotool search --onlyvisible --name '^Zelvina$' | head -n 1)" alt+F4 2>/dev/null
for _ in $(seq 1200); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher_pid" 2>/dev/null && fail "the program did not end within 120 s of Alt+F4"
status=0
wait "$launcher_pid" || status=$?
launcher_pid=
[ "$status" = 0 ] || { cat "$work/orvessa.log"; fail "the launcher ended with exit code $status"; }
echo "ok   Alt+F4 ends the program and the launcher (exit code 0)"
timeout 60 env WINEPREFIX="$prefix" wineserver -w </dev/null >/dev/null 2>&1 || true
