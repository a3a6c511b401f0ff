#!/usr/bin/env bash
# Runs a window test program on an X screen of the size it is about, with a
# Wine prefix of its own: Wine keeps the screen it first found for as long
# as its server runs, so the test display's prefix cannot show another.
#
#   run_on_screen.sh WIDTHxHEIGHT DPI PREFIX TEST.exe [ARGS...]
#
# The test program (see run_at_dpi_main.cpp) sets the prefix's screen DPI to
# DPI for its run. The X server has no window manager and no taskbar, so the
# work area is the whole screen. The prefix is made once and kept.
set -uo pipefail
source "$(dirname "$0")/../../tools/test-env.sh"
size=$1 dpi=$2 prefix=$3 exe=$4
shift 4
logdir=$prefix-logs
mkdir -p "$logdir"
trap orvessa_stop_all EXIT
orvessa_start_xvfb "$logdir" "$size" || exit 1
orvessa_start_wine "$prefix" "$logdir" unmanaged || exit 1
ORVESSA_TEST_DPI=$dpi wine "$exe" "$@" </dev/null
