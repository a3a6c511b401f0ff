#!/usr/bin/env bash
# Builds everything and runs every test: the native build with the
# sanitizers, the Windows build under Wine, and the fuzzers for a short while.
#
#   ./test.sh                 all of it
#   ./test.sh native windows  only the named parts (native, windows, fuzz)
#
# BUILD_ROOT (default build/) holds the build trees, the Wine prefix and the
# logs, so two checkouts or two people can test side by side.
set -uo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
source tools/test-env.sh

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(native windows fuzz)
wants() { local p; for p in "${parts[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }

orvessa_install_deps || exit 1

build_root=$(mkdir -p "${BUILD_ROOT:-build}" && cd "${BUILD_ROOT:-build}" && pwd)
logdir=$build_root/logs
mkdir -p "$logdir"
jobs=$(nproc)
failed=()

build() {  # preset
  cmake --preset "$1" -B "$build_root/$1" >"$logdir/configure-$1.log" 2>&1 \
    || { cat "$logdir/configure-$1.log"; return 1; }
  cmake --build "$build_root/$1" -j "$jobs"
}

trap orvessa_stop_all EXIT
trap 'exit 130' INT TERM

for part in native windows fuzz; do
  wants "$part" || continue
  echo "=== build: $part"
  build "$part" || failed+=("build $part")
done

# Only what the tests of the builds need is started.
if wants native || wants windows; then
  orvessa_start_nginx "$build_root/nginx" || failed+=("nginx")
fi
if wants windows && [[ ! " ${failed[*]} " =~ " build windows " ]]; then
  orvessa_start_xvfb "$logdir" && orvessa_start_wine "$build_root/wineprefix" "$logdir" unmanaged \
    || failed+=("Xvfb or Wine")
fi

for part in native windows; do
  wants "$part" || continue
  [[ " ${failed[*]} " =~ " build $part " ]] && continue
  echo "=== tests: $part"
  ctest --test-dir "$build_root/$part" --output-on-failure -j "$jobs" || failed+=("tests $part")
done

if wants fuzz && [[ ! " ${failed[*]} " =~ " build fuzz " ]]; then
  echo "=== fuzz"
  tools/run-fuzzers.sh "$build_root/fuzz" "${FUZZ_SECONDS:-8}" || failed+=("fuzz")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All builds and tests passed."
