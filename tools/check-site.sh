#!/usr/bin/env bash
# Checks a published horoscope site before the users see it: fetches the
# page of every sign with the program's own HTTP client and text extraction
# (tools/check-site/, built natively here) and prints per sign whether a
# non-empty horoscope comes out of it.
#
#   tools/check-site.sh http://www.orvessa.ru
#   tools/check-site.sh http://127.0.0.1:8047
#
# Exit 0 when all twelve signs give a horoscope, 1 when any does not, 2 when
# the tool cannot be built. ORVESSA_CHECK_SITE names an already built tool
# (the tests use the one of their build); BUILD_ROOT (default build/) holds
# the tool's build otherwise.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# = 1 ] || { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }

tool=${ORVESSA_CHECK_SITE:-}
if [ -z "$tool" ]; then
  build=$(mkdir -p "${BUILD_ROOT:-$root/build}" && cd "${BUILD_ROOT:-$root/build}" && pwd)/check-site
  mkdir -p "$build"
  { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$build" --target check_site -j "$(nproc)"; } >"$build/build.log" 2>&1 \
    || { tail -n 30 "$build/build.log"; echo "cannot build the check; see $build/build.log"; exit 2; }
  tool=$build/tools/check-site/check_site
fi
exec "$tool" "$1"
