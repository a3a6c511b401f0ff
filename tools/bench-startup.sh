#!/usr/bin/env bash
# Start-up benchmark: orvessa.exe from its start until its window is on the
# screen complete (its inputs painted) and takes input, against two Win32
# yardsticks built with the same toolchain and flags (bench/startup/): an
# empty window, and the same window with the four inputs the program must
# show (two name fields, two date pickers, Common Controls 6). All three
# run under Wine on Xvfb, in turns, in one run. Prints the medians, the
# program's ratio to each yardstick (target: at most 1.1 times the
# four-control window for the first complete frame), the peak working sets
# and the size of orvessa.exe; fails when the target is missed.
#
#   tools/bench-startup.sh [REPETITIONS]     (default 30)
#
# Also prints the time line of the start-up phases that orvessa.exe marks
# (window/runtime/startup_marks.h), from the process's start to its first paint.
# bench/startup/launcher.cpp says what exactly is timed. ./test.sh does not
# run this. BUILD_ROOT (default build/) holds the builds and the Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
source tools/test-env.sh
source tools/bench-common.sh

repetitions=${1:-30}
orvessa_install_deps

build_root=$(mkdir -p "${BUILD_ROOT:-build}" && cd "${BUILD_ROOT:-build}" && pwd)
bench_dir=$build_root/bench-startup
logdir=$bench_dir/logs
mkdir -p "$logdir"

orvessa_build_program_and_bench "$build_root" "$bench_dir" "$logdir"

exe=$build_root/windows/window/orvessa.exe
trap orvessa_stop_all EXIT
trap 'exit 130' INT TERM
orvessa_start_xvfb "$logdir"
orvessa_start_wine "$bench_dir/wineprefix" "$logdir"

echo "orvessa.exe: $(stat -c %s "$exe") bytes"
status=0
wine "$bench_dir/build/startup_launcher.exe" "$repetitions" \
  "Z:$bench_dir/build/minimal_window.exe" "Z:$bench_dir/build/four_controls_window.exe" \
  "Z:$exe" 1.1 </dev/null || status=$?
exit $status
