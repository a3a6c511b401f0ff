#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a short while, all of
# them at once (each is one process on one core, and they share nothing but
# the build folder, each with a log and a corpus of its own).
#   tools/run-fuzzers.sh BUILD_DIR SECONDS_EACH
# Seeds come from fuzz/seeds/<target>/, a dictionary of the input's words
# from fuzz/dictionaries/<target>.dict. For a long run, give many seconds;
# the corpus grows in BUILD_DIR/corpus (CORPUS_ROOT elsewhere).
#
# Inputs may grow to -max_len bytes: for what reads HTTP answers, past the
# header cap (kMaxHttpHeaderBytes, 1 MiB) and so past the 16 KiB line limit
# too; for the rest, 64 KiB, enough for 180 cookies and a Cookie line of
# 8 KiB, or for a page many times the size of a real one.
set -uo pipefail
build_dir=$1 seconds=${2:-8}
fuzz_dir=$(cd "$(dirname "$0")/../fuzz" && pwd)
status=0
shopt -s nullglob
max_len_of() {
  case $1 in
    cookie_jar_fuzzer|cookie_date_fuzzer|text_extraction_fuzzer) echo $((64 * 1024)) ;;
    *) echo $((1024 * 1024 + 64 * 1024)) ;;
  esac
}
names=() pids=()
for fuzzer in "$build_dir"/fuzz/*_fuzzer; do
  name=$(basename "$fuzzer")
  corpus=${CORPUS_ROOT:-$build_dir/corpus}/$name
  mkdir -p "$corpus"
  seeds=() options=()
  [ -d "$fuzz_dir/seeds/$name" ] && seeds=("$fuzz_dir/seeds/$name")
  [ -f "$fuzz_dir/dictionaries/$name.dict" ] && options=(-dict="$fuzz_dir/dictionaries/$name.dict")
  echo "--- $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -max_len="$(max_len_of "$name")" -print_final_stats=0 "${options[@]}" \
    -artifact_prefix="$build_dir/" "$corpus" "${seeds[@]}" </dev/null >"$build_dir/$name.log" 2>&1 &
  names+=("$name") pids+=($!)
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "--- ${names[$i]} FAILED:"
    tail -n 40 "$build_dir/${names[$i]}.log"
    status=1
  fi
done
exit $status
