#!/usr/bin/env bash
# Line coverage that the fuzz corpora reach in the code that reads bytes
# from outside. Builds the fuzz targets once more with clang's source-based
# coverage, replays every target's corpus and seeds once, and prints the
# line coverage of the parser, the cookie jar, its dates, the client and
# the extraction.
#   tools/fuzz-coverage.sh [CORPUS_ROOT]
# CORPUS_ROOT holds one folder per target, as tools/run-fuzzers.sh grows
# them (default: BUILD_ROOT/fuzz/corpus). BUILD_ROOT (default build/) holds
# the coverage build in fuzz-coverage/.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
orvessa_install_deps || exit 1

build_root=${BUILD_ROOT:-build}
corpus_root=${1:-$build_root/fuzz/corpus}
build_dir=$build_root/fuzz-coverage
coverage_flags="-fprofile-instr-generate -fcoverage-mapping"
cmake --preset fuzz -B "$build_dir" -DCMAKE_CXX_FLAGS="$coverage_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null || exit 1
cmake --build "$build_dir" -j "$(nproc)" >/dev/null || exit 1

profiles=$build_dir/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
shopt -s nullglob
for fuzzer in "$build_dir"/fuzz/*_fuzzer; do
  name=$(basename "$fuzzer")
  inputs=()
  [ -d "$corpus_root/$name" ] && inputs+=("$corpus_root/$name")
  [ -d "fuzz/seeds/$name" ] && inputs+=("fuzz/seeds/$name")
  [ ${#inputs[@]} -gt 0 ] || continue
  # -runs=0: each input of the folders once, nothing new; the folders are
  # only read. Without -max_len, libFuzzer would cut inputs at 1 MiB.
  LLVM_PROFILE_FILE="$profiles/$name.%p.profraw" "$fuzzer" -runs=0 -max_len=$((16 * 1024 * 1024)) "${inputs[@]}" \
    >"$build_dir/$name.replay.log" 2>&1 \
    || { echo "$name failed on its corpus:"; tail -n 20 "$build_dir/$name.replay.log"; exit 1; }
  echo "$name: $(find "${inputs[@]}" -type f | wc -l) inputs replayed"
  [ ${#objects[@]} -eq 0 ] && objects+=("$fuzzer") || objects+=(-object "$fuzzer")
done
[ ${#objects[@]} -gt 0 ] || { echo "no corpus found under $corpus_root"; exit 1; }

llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$build_dir/fuzz.profdata" || exit 1
# Each target has its own LLVMFuzzerTestOneInput, one name in several
# binaries, which llvm-cov warns of as "mismatched data"; the library's
# files are the same code in all of them. A file missing from the table is
# built into no fuzz target.
llvm-cov-14 report "${objects[@]}" -instr-profile="$build_dir/fuzz.profdata" \
  -show-region-summary=false -show-branch-summary=false \
  horoscope/http_response_parser.cpp horoscope/cookie_jar.cpp horoscope/cookie_date.cpp \
  horoscope/http_client.cpp horoscope/extraction/text_extraction.cpp
echo "Lines not reached: llvm-cov-14 show ${objects[*]} -instr-profile=$build_dir/fuzz.profdata FILE"
