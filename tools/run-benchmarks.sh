#!/usr/bin/env bash
# Builds the benchmarks (the bench preset: optimised, no sanitizers) and runs
# them; each prints its figures as ratios of medians measured in the same
# run, against their targets, and fails when one misses.
#   tools/run-benchmarks.sh [extra Google Benchmark options]
# BUILD_ROOT (default build/) holds the build tree, as for ./test.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
orvessa_install_deps || exit 1

build_dir=${BUILD_ROOT:-build}/bench
cmake --preset bench -B "$build_dir" >/dev/null || exit 1
cmake --build "$build_dir" -j "$(nproc)" --target fetch_benchmark extraction_benchmark fetch_families_benchmark \
  || exit 1

# The repetitions of all benchmarks run interleaved in random order, so that
# a change in the machine's load meanwhile (other builds, say) falls on the
# two sides of a ratio alike.
status=0
for benchmark in fetch_benchmark extraction_benchmark; do
  echo "=== $benchmark"
  "$build_dir/bench/$benchmark" --benchmark_enable_random_interleaving=true "$@" || status=1
done

# The first fetch by name, in a network namespace of its own (a name
# server, nginx on both families): as it is, and with IPv6 dropped.
source tests/network/namespace.sh
trap orvessa_netns_stop EXIT
echo "=== fetch_families_benchmark"
orvessa_netns_start "orvessa-bench-$$" "$(cd "$build_dir" && pwd)/network" >"$build_dir/network-start.log" 2>&1
case $? in
  0)
    for fault in "both families working|none|" "IPv6 dropped|ip6|tcp dport 8080 drop"; do
      IFS='|' read -r label family rules <<<"$fault"
      orvessa_netns_fault "$family" "$rules"
      orvessa_netns_run "$build_dir/bench/fetch_families_benchmark" http://both.test:8080 "$label" \
        --benchmark_enable_random_interleaving=true "$@" || status=1
    done
    ;;
  77) echo "SKIPPED: $(cat "$build_dir/network-start.log")" ;;
  *) cat "$build_dir/network-start.log"; status=1 ;;
esac
exit $status
