#!/usr/bin/env bash
# Builds everything and runs every test: the native build with the
# sanitizers, the Windows build under Wine, the installer in a fresh Wine
# prefix, two release builds compared byte for byte, then signed and laid
# into the site, and the fuzzers for a short while. The release stage needs
# nothing of the others (its builds are clones of their own), so it runs
# beside them from the start; its output follows theirs. Each stage's wall
# time is printed at the end.
#
#   ./test.sh                 all of it
#   ./test.sh native windows  only the named parts (native, windows,
#                             installer, release, fuzz)
#
# BUILD_ROOT (default build/) holds the build trees, the Wine prefix and the
# logs, so two checkouts or two people can test side by side.
set -uo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
source tools/test-env.sh

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(native windows installer release fuzz)
wants() { local p; for p in "${parts[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }

# Each stage's wall time, printed at the end: what the run spends where.
# The clock is read in whole microseconds: the Russian locale that Wine's
# stages export would write a decimal comma.
stage_names=() stage_seconds=()
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }
seconds_since() { local us=$(($(now_us) - $1)); printf '%d.%d' $((us / 1000000)) $((us % 1000000 / 100000)); }
timed() {  # NAME COMMAND...: runs COMMAND as stage NAME
  local name=$1 start status
  start=$(now_us)
  shift
  "$@"
  status=$?
  stage_names+=("$name")
  stage_seconds+=("$(seconds_since "$start")")
  return $status
}
print_stage_times() {
  local i
  echo "=== stage times (wall clock, seconds)"
  for i in "${!stage_names[@]}"; do printf '  %-50s %7s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"; done
  printf '  %-50s %7s\n' total "$(seconds_since "$run_start")"
}
run_start=$(now_us)

timed "packages" orvessa_install_deps || exit 1

build_root=$(mkdir -p "${BUILD_ROOT:-build}" && cd "${BUILD_ROOT:-build}" && pwd)
logdir=$build_root/logs
mkdir -p "$logdir"
jobs=$(nproc)
failed=()
# A test executable that hangs fails after this long instead of holding the
# run until CI gives up; a passing one takes well under a minute.
test_timeout=600

build() {  # preset
  cmake --preset "$1" -B "$build_root/$1" >"$logdir/configure-$1.log" 2>&1 \
    || { cat "$logdir/configure-$1.log"; return 1; }
  cmake --build "$build_root/$1" -j "$jobs"
}

# The release stage, run beside the others in a subshell of its own: its
# stage times and failures come back to this shell through files.
release_stage() {
  stage_names=() stage_seconds=() failed=()
  echo "=== release: two builds compared"
  if timed "release: two builds" tools/check-reproducible.sh "$build_root/reproducible"; then
    echo "=== release: signed with a throwaway certificate and key, and time-stamped"
    timed "release: signing" tests/release/signed_release_test.sh "$build_root/reproducible" \
      || failed+=("release signing")
    echo "=== release: the package manager's manifest against its schemas"
    timed "release: manifest" /usr/bin/python3 tests/release/winget_manifest_test.py \
      "$build_root/reproducible/first/dist" || failed+=("release manifest")
    echo "=== release: the Debian package, validated and started from an unpacked root"
    timed "release: Debian package" tests/release/debian_package_test.sh \
      "$build_root/reproducible/first/dist" "$build_root/reproducible" || failed+=("release Debian package")
    echo "=== release: published on a site served with deploy/, and published over while fetched"
    timed "release: site" tests/release/published_site_test.sh "$build_root/reproducible" \
      "$build_root/reproducible/first/dist" "$(cat "$build_root/reproducible/signing/fingerprint" 2>/dev/null)" \
      || failed+=("release site")
  else
    failed+=("release reproducibility")
  fi
  local i
  for i in "${!stage_names[@]}"; do printf '%s\t%s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"; done \
    >"$logdir/release.times"
  for i in "${failed[@]}"; do echo "$i"; done >"$logdir/release.failed"
}
release_pid=
kill_tree() {  # PID: the process and everything it started
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
stop_everything() {
  [ -z "$release_pid" ] || kill_tree "$release_pid"
  orvessa_stop_all
}

trap stop_everything EXIT
trap 'exit 130' INT TERM

if wants release; then
  echo "=== release: started beside the other stages (log: $logdir/release.log)"
  rm -f "$logdir/release.times" "$logdir/release.failed"
  release_stage </dev/null >"$logdir/release.log" 2>&1 &
  release_pid=$!
fi

# The installer's tests are part of the Windows build.
builds() { wants "$1" || { [ "$1" = windows ] && wants installer; }; }

for part in native windows fuzz; do
  builds "$part" || continue
  echo "=== build: $part"
  timed "build $part" build "$part" || failed+=("build $part")
done

# Only what the tests of the builds need is started.
if wants native || wants windows; then
  orvessa_start_nginx "$build_root/nginx" || failed+=("nginx")
fi
if { wants windows || wants installer; } && [[ ! " ${failed[*]} " =~ " build windows " ]]; then
  # A screen on which the window fits at every scale that the DPI tests
  # move it to (192 dpi: 1186 x 1211 with its frame); the window's fitting
  # to smaller screens has tests with screens of their own.
  timed "Xvfb" orvessa_start_xvfb "$logdir" 1920x1440 || failed+=("Xvfb")
fi
if wants windows && [[ ! " ${failed[*]} " =~ " build windows " ]]; then
  timed "Wine" orvessa_start_wine "$build_root/wineprefix" "$logdir" unmanaged || failed+=("Wine")
fi

for part in native windows; do
  wants "$part" || continue
  [[ " ${failed[*]} " =~ " build $part " ]] && continue
  echo "=== tests: $part"
  timed "tests $part" ctest --test-dir "$build_root/$part" --output-on-failure --timeout "$test_timeout" \
    -j "$jobs" -LE installer || failed+=("tests $part")
  timed "network table $part" tests/network/run-network-table.sh "$part" "$build_root/$part" \
    || failed+=("network table $part")
done

# The installer meets a Windows user's profile as it is before the first
# installation: a Wine prefix made anew for every run.
if wants installer && [[ ! " ${failed[*]} " =~ " build windows " ]]; then
  echo "=== tests: installer (fresh Wine prefix)"
  orvessa_stop_wine
  rm -rf "$build_root/installer-prefix"
  if timed "fresh Wine prefix" orvessa_start_wine "$build_root/installer-prefix" "$logdir" unmanaged; then
    timed "tests installer" ctest --test-dir "$build_root/windows" --output-on-failure \
      --timeout "$test_timeout" -L installer || failed+=("tests installer")
  else
    failed+=("Wine for the installer")
  fi
fi

if wants fuzz && [[ ! " ${failed[*]} " =~ " build fuzz " ]]; then
  echo "=== fuzz"
  timed "fuzz" tools/run-fuzzers.sh "$build_root/fuzz" "${FUZZ_SECONDS:-8}" || failed+=("fuzz")
fi

if [ -n "$release_pid" ]; then
  timed "release: what was left after the others" wait "$release_pid"
  release_pid=
  cat "$logdir/release.log"
  if [ -f "$logdir/release.failed" ]; then
    while IFS=$'\t' read -r name seconds; do
      stage_names+=("$name (beside the others)")
      stage_seconds+=("$seconds")
    done <"$logdir/release.times"
    while read -r failure; do failed+=("$failure"); done <"$logdir/release.failed"
  else
    failed+=("release stage")
  fi
fi

print_stage_times
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All builds and tests passed."
