#!/usr/bin/env bash
# Takes the picture of the setup's welcome page that the README shows,
# docs/setup-welcome.png: the setup of dist/ (./release.sh), or of the
# windows build when there is no release, started in a fresh Wine prefix on
# a virtual display, as a first installation on a Russian Windows at 96 dpi.
# Nothing is installed: the setup is ended on its welcome page.
#
#   tools/screenshot-setup.sh [OUT.png]    (default docs/setup-welcome.png)
#
# BUILD_ROOT (default build/) holds the prefix (setup-shot/) and the logs.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
source tools/test-env.sh
[ $# -le 1 ] || { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
out=$(realpath -m "${1:-docs/setup-welcome.png}")
orvessa_install_deps

build_root=$(mkdir -p "${BUILD_ROOT:-build}" && cd "${BUILD_ROOT:-build}" && pwd)
work=$build_root/setup-shot
logdir=$work/logs
setup=$(ls dist/orvessa-*-setup.exe 2>/dev/null | head -n 1 || true)
if [ -z "$setup" ]; then
  echo "No release in dist/; making the setup of the windows build ..."
  mkdir -p "$build_root/logs"
  cmake --preset windows -B "$build_root/windows" >"$build_root/logs/configure-windows.log" 2>&1
  cmake --build "$build_root/windows" --target installer -j "$(nproc)" >/dev/null
  setup=$(sed -n 's/^ORVESSA_SETUP:INTERNAL=//p' "$build_root/windows/CMakeCache.txt")
fi
setup=$(realpath "$setup")

rm -rf "$work"
mkdir -p "$logdir"
trap orvessa_stop_all EXIT
orvessa_start_xvfb "$logdir"
# The profile of a user named as on a typical machine, not the build's own.
export USER=user
orvessa_start_wine "$work/wineprefix" "$logdir" unmanaged

wine "$setup" </dev/null >>"$logdir/setup.log" 2>&1 &
window=$(timeout 120 xdotool search --sync --onlyvisible --name 'Orvessa' | head -n 1) \
  || { echo "The setup's window did not appear; see $logdir/setup.log"; exit 1; }
# Wait until the welcome page has drawn: two grabs a moment apart agree.
eval "$(xdotool getwindowgeometry --shell "$window")"
grab() { import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$1" 2>/dev/null; }
previous=
for _ in $(seq 100); do
  sleep 0.3
  grab "$work/shot.png"
  current=$(md5sum <"$work/shot.png")
  [ "$current" = "$previous" ] && break
  previous=$current
done
mkdir -p "$(dirname "$out")"
# No time or tool name in the file, so the same page gives the same bytes.
convert "$work/shot.png" -strip "$out"
echo "The setup's welcome page: $out"
