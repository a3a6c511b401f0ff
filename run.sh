#!/usr/bin/env bash
# Builds orvessa.exe and opens it under Wine, with the bundled horoscope
# pages (sample-site/) served on loopback so a forecast works offline.
#
#   ./run.sh               on your display; the program runs until you close it
#   ./run.sh --screenshot  on a virtual display (also what happens when there
#                          is no display): types a couple into the window,
#                          clicks the forecast button, saves a screenshot of
#                          the forecast and closes the program
#   ./run.sh --dpi N ...   the same with the screen at N dots per inch
#                          (96, 120, 144, 192, ...)
#
# BUILD_ROOT (default build/) holds the build, the Wine prefix of these runs
# (run/wineprefix, apart from the tests' one) and the logs.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
source tools/test-env.sh

screenshot=0 dpi=96
usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) screenshot=1 ;;
    --dpi) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || usage; dpi=$2; shift ;;
    *) usage ;;
  esac
  shift
done
# A length of the window's 96-dpi layout at the run's DPI, rounded as the
# program rounds it.
px() { echo $((($1 * dpi + 48) / 96)); }
# Wine reads the screen's DPI when a program starts.
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >>"$logdir/wineserver.log" 2>&1
}

orvessa_install_deps

build_root=$(mkdir -p "${BUILD_ROOT:-build}" && cd "${BUILD_ROOT:-build}" && pwd)
run_dir=$build_root/run
logdir=$run_dir/logs
mkdir -p "$logdir"

echo "Building orvessa.exe ..."
cmake --preset windows -B "$build_root/windows" >"$logdir/configure.log" 2>&1 \
  || { cat "$logdir/configure.log"; exit 1; }
cmake --build "$build_root/windows" -j "$(nproc)" --target orvessa >"$logdir/build.log" 2>&1 \
  || { tail -n 40 "$logdir/build.log"; exit 1; }
exe=$build_root/windows/window/orvessa.exe

trap orvessa_stop_all EXIT
trap 'exit 130' INT TERM

# The program fetches its horoscopes from the address it was built with.
# When that is a loopback address, serve the sample site there.
base=$(sed -n 's/^HoroscopeBaseAddress:[A-Z]*=//p' "$build_root/windows/CMakeCache.txt")
if [[ $base =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]+))?/?$ ]]; then
  port=${BASH_REMATCH[3]:-80}
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port is taken already; the program will talk to whatever listens there."
  else
    orvessa_start_nginx "$run_dir/nginx" "$port"
    echo "Serving sample-site/ at $ORVESSA_NGINX_ADDRESS"
  fi
else
  echo "The program fetches its horoscopes from $base"
fi

if [ "$screenshot" = 0 ] && [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  orvessa_start_wine "$run_dir/wineprefix" "$logdir"
  set_dpi
  echo "Starting orvessa.exe on $DISPLAY at $dpi dpi; close its window to end."
  wine "$exe" </dev/null >>"$logdir/orvessa.log" 2>&1 || true
  exit 0
fi

# --- No display of our own: the same program on a virtual one ------------
# A screen large enough for the window at the run's DPI.
orvessa_start_xvfb "$logdir" "$(( $(px 1024) > 1024 ? $(px 1024) : 1024 ))x$(( $(px 768) > 768 ? $(px 768) : 768 ))"
orvessa_start_wine "$run_dir/wineprefix" "$logdir"
set_dpi
echo "No display to show the window on; running it on Xvfb $DISPLAY at $dpi dpi."

wine "$exe" </dev/null >>"$logdir/orvessa.log" 2>&1 &
program=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Zelvina$' | head -n 1) \
  || { echo "The window did not appear; see $logdir/orvessa.log"; exit 1; }
# There is no window manager, so the X window is exactly the client area.
eval "$(xdotool getwindowgeometry --shell "$window")"
sleep 0.5  # let the first paint finish

at() { xdotool mousemove $((X + $(px "$1"))) $((Y + $(px "$2"))); }
# With no window manager the focus is the pointer root, which xdotool
# grumbles about on every key; the keys reach the window all the same.
key() { xdotool key "$@" 2>/dev/null; }
typed() { xdotool type --delay 150 "$1" 2>/dev/null; }

# The pixels of a client rectangle, as a checksum.
region() {  # left top width height, at 96 dpi
  import -window root -crop "$(px "$3")x$(px "$4")+$((X + $(px "$1")))+$((Y + $(px "$2")))" +repage rgb:- \
    2>/dev/null | md5sum
}

type_name() {  # centre of the field, name
  at "$1" "$2"; xdotool click 1; sleep 0.2
  key End shift+Home Delete
  typed "$3"
}

type_date() {  # left and centre row of the picker, day month year
  at $(($1 + 7)) "$2"; xdotool click 1; sleep 0.2  # the day part
  typed "$3"; key Right
  typed "$4"; key Right
  typed "$5"
}

# Андрей, an Aries, and Мария, a Leo: signs that the table calls a match.
type_name 130 157 "Андрей"
type_date 65 188 12 04 1984
type_name 313 157 "Мария"
type_date 248 188 27 07 1986

# The pair line (pairLine) is empty until a forecast has finished.
pair_before=$(region 342 467 235 14)
at 441 170; xdotool click 1
outcome="no forecast within 20 s"
for _ in $(seq 100); do
  if [ "$(region 342 467 235 14)" != "$pair_before" ]; then outcome=; break; fi
  if xdotool search --name '^(ZLuna|Zluna)$' >/dev/null 2>&1; then
    outcome="a message box instead of a forecast"
    break
  fi
  sleep 0.2
done
[ -z "$outcome" ] || echo "The program showed $outcome; the screenshot shows what there is."
# The focus back to the first name, caret at its end, and the pointer off
# the button, so the ring shows its usual colour.
at 130 157; xdotool click 1; key End
at 560 40
sleep 0.5

shot=$run_dir/orvessa-forecast.png
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$shot"
echo "Screenshot of the forecast: $shot"

# Close it like a user does; closing stores the inputs.
xdotool key --window "$window" alt+F4 2>/dev/null
for _ in $(seq 300); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
wait "$program" 2>/dev/null || true
