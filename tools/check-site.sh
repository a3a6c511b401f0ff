#!/usr/bin/env bash
# Checks a published site before the users see it:
#  - the page of every sign, fetched with the program's own HTTP client and
#    text extraction (tools/check-site/, built natively here): one line per
#    sign, whether a non-empty horoscope comes out of it;
#  - the home page, its picture and the downloads of the release
#    (tools/check-site/check_home_and_downloads.py): linked over HTTPS,
#    served under the right types, every file matching the checksum that
#    SHA256SUMS and the page show, and SHA256SUMS.asc a good signature by
#    the release key whose fingerprint --key gives (and the page shows).
#
#   tools/check-site.sh --key FINGERPRINT http://www.orvessa.ru
#   tools/check-site.sh [--pages] http://127.0.0.1:8047   (--pages: the signs only)
#   --cacert FILE: the certificates that HTTPS is checked against
#
# Exit 0 when all is well, 1 when anything is not, 2 when the tool cannot be
# built. ORVESSA_CHECK_SITE names an already built tool (the tests use the
# one of their build); BUILD_ROOT (default build/) holds the tool's build
# otherwise.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
pages_only=0 downloads_options=()
while [ $# -gt 1 ]; do
  case $1 in
    --pages) pages_only=1; shift ;;
    --key | --cacert) [ $# -gt 2 ] || usage; downloads_options+=("$1" "$2"); shift 2 ;;
    *) usage ;;
  esac
done
[ $# = 1 ] || usage

tool=${ORVESSA_CHECK_SITE:-}
if [ -z "$tool" ]; then
  build=$(mkdir -p "${BUILD_ROOT:-$root/build}" && cd "${BUILD_ROOT:-$root/build}" && pwd)/check-site
  mkdir -p "$build"
  { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$build" --target check_site -j "$(nproc)"; } >"$build/build.log" 2>&1 \
    || { tail -n 30 "$build/build.log"; echo "cannot build the check; see $build/build.log"; exit 2; }
  tool=$build/tools/check-site/check_site
fi
"$tool" "$1"
status=$?
[ "$status" -le 1 ] || exit "$status"
if [ "$pages_only" = 0 ]; then
  python3 "$root/tools/check-site/check_home_and_downloads.py" "${downloads_options[@]}" "$1" || status=1
fi
exit "$status"
