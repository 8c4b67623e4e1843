#!/bin/sh
# Builds the libFuzzer targets with clang-19 (AddressSanitizer and
# UndefinedBehaviorSanitizer, coverage on the libraries too) in
# build/fuzz-clang and runs each one for SECONDS seconds, one after another.
# The committed seeds (fuzz/corpus/<target>/) are only read; new inputs go to
# build/fuzz-clang/corpus/<target>/ and crashes to build/fuzz-clang/artifacts/.
# Usage: fuzz/run.sh [SECONDS [TARGET ...]]   (default: 60 s, all targets)
# Extra libFuzzer options may come in FUZZ_FLAGS (for instance
# "-fork=1 -ignore_crashes=1" to keep going past a known crash).
# Exits with 1 when any target found a crash.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-fuzz_parse fuzz_input fuzz_run fuzz_lsp fuzz_exercise_file}
build=build/fuzz-clang

if ! command -v clang++-19 >/dev/null 2>&1 ||
   [ ! -e /usr/lib/llvm-19/lib/clang/19/lib/linux/libclang_rt.fuzzer-x86_64.a ]; then
  echo "installing clang-19 and its runtime libraries" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq clang-19 libclang-rt-19-dev >/dev/null
fi

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# libstdc++ 12 under clang in C++23 warns about its own std::get_temporary_buffer.
quiet="-Wno-deprecated-declarations"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-19 \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers $quiet" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DTREVALO_BUILD_FUZZERS=ON -DTREVALO_BUILD_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -j2

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts"
failed=""
for target in $targets; do
  case $target in
    fuzz_input) dict=fuzz/input.dict ;;
    fuzz_lsp) dict=fuzz/lsp.dict ;;
    fuzz_exercise_file) dict=fuzz/exercise_file.dict ;;
    *) dict=fuzz/program.dict ;;
  esac
  mkdir -p "$build/corpus/$target"
  echo "== $target: $seconds s" >&2
  # shellcheck disable=SC2086
  if ! "$build/fuzz/$target" ${FUZZ_FLAGS:-} -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -dict="$dict" -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
      "$build/corpus/$target" "fuzz/corpus/$target" 2>"$build/$target.log"; then
    failed="$failed $target"
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|INFO: Seed|#[0-9]+ *DONE)' \
    "$build/$target.log" >&2 || true
done

if [ -n "$failed" ]; then
  echo "crashes in:$failed (logs in $build/*.log, inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "no crashes" >&2
