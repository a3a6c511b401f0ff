# Sourced by the start-up and close benchmarks: builds orvessa.exe (the
# windows preset) and the small Win32 programs of bench/startup/ with the
# same toolchain, logging each step in LOGDIR.
#   orvessa_build_program_and_bench BUILD_ROOT BENCH_DIR LOGDIR [TARGET]
# (every target of bench/startup/ unless TARGET is given)
orvessa_build_program_and_bench() {
  local build_root=$1 bench_dir=$2 logdir=$3 target=${4:-}
  cmake --preset windows -B "$build_root/windows" >"$logdir/configure-windows.log" 2>&1 \
    || { cat "$logdir/configure-windows.log"; return 1; }
  cmake --build "$build_root/windows" -j "$(nproc)" --target orvessa >"$logdir/build-windows.log" 2>&1 \
    || { tail -n 40 "$logdir/build-windows.log"; return 1; }
  cmake -S bench/startup -B "$bench_dir/build" --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >"$logdir/configure-bench.log" 2>&1 \
    || { cat "$logdir/configure-bench.log"; return 1; }
  cmake --build "$bench_dir/build" -j "$(nproc)" ${target:+--target "$target"} >"$logdir/build-bench.log" 2>&1 \
    || { tail -n 40 "$logdir/build-bench.log"; return 1; }
}
