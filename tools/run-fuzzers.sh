#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a short while.
#   tools/run-fuzzers.sh BUILD_DIR SECONDS_EACH
# For a long run, give many seconds; the corpus grows in BUILD_DIR/corpus.
set -uo pipefail
build_dir=$1 seconds=${2:-8}
status=0
shopt -s nullglob
for fuzzer in "$build_dir"/fuzz/*_fuzzer; do
  name=$(basename "$fuzzer")
  corpus=$build_dir/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "$(dirname "$0")/../fuzz/seeds/$name" ] && seeds=("$(dirname "$0")/../fuzz/seeds/$name")
  echo "--- $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 \
        -artifact_prefix="$build_dir/" "$corpus" "${seeds[@]}" \
        >"$build_dir/$name.log" 2>&1; then
    tail -n 40 "$build_dir/$name.log"
    status=1
  fi
done
exit $status
