#!/usr/bin/env bash
# Close benchmark: orvessa.exe from WM_CLOSE to the end of its process,
# under Wine on Xvfb, closed right after start-up and closed after a
# forecast with its HTTP connection kept open (target: at most 200 ms).
# The sample site is served where the Windows build fetches from,
# 127.0.0.1:8047, which must be free.
#
#   tools/bench-close.sh [REPETITIONS]     (default 10)
#
# bench/startup/close_timer.cpp says what exactly is timed. ./test.sh does
# not run this. BUILD_ROOT (default build/) holds the builds and the prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
source tools/test-env.sh
source tools/bench-common.sh

repetitions=${1:-10}
orvessa_install_deps

build_root=$(mkdir -p "${BUILD_ROOT:-build}" && cd "${BUILD_ROOT:-build}" && pwd)
bench_dir=$build_root/bench-close
logdir=$bench_dir/logs
mkdir -p "$logdir"

orvessa_build_program_and_bench "$build_root" "$bench_dir" "$logdir" close_timer

port=$(grep -o 'HoroscopeBaseAddress:STRING=http://127.0.0.1:[0-9]*' "$build_root/windows/CMakeCache.txt" | sed 's/.*://')
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "127.0.0.1:$port is taken; the benchmark needs it for the program's fetch" >&2
  exit 1
fi

exe=$build_root/windows/window/orvessa.exe
trap orvessa_stop_all EXIT
trap 'exit 130' INT TERM
orvessa_start_nginx "$bench_dir/nginx" "$port"
orvessa_start_xvfb "$logdir"
orvessa_start_wine "$bench_dir/wineprefix" "$logdir" unmanaged
wine "$bench_dir/build/close_timer.exe" "$repetitions" "Z:$exe" 200 </dev/null
