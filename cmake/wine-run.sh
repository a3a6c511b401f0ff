#!/bin/sh
# Runs one Windows program under Wine with the project's test settings.
# WINEPREFIX and DISPLAY come from the test environment that ./test.sh sets up
# (tools/test-env.sh).
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEDEBUG WINEDLLOVERRIDES
exec wine "$@"
