#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One entry point for people and CI:
#   ./build.sh demo    install what is missing, build, dump a shipped example panel
#   ./build.sh test    install what is missing, build and run every test:
#                      plain, under ASan+UBSan, the threaded tests under TSan,
#                      the unit tests under valgrind, and each fuzzer briefly
#   ./build.sh bench   install what is missing, build optimised, run the benchmarks
#   ./build.sh fuzz [SECONDS]   run every fuzz target for SECONDS (default 60)
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev
  libregina3-dev regina-rexx
  libncurses-dev tmux chromium python3
  clang-14 libclang-rt-14-dev valgrind
  libxml2-dev libpugixml-dev
)

install_missing() {
  local missing=()
  for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc)

configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_ctest() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

# Every unit test program once under valgrind memcheck, in the plain build:
# a memory error, a definite leak or a failing test fails the run.
run_valgrind() {
  local dir=$1
  local programs
  programs=$(find "$dir/tests" -maxdepth 1 -type f -executable -name '*_test' | sort)
  [[ -n $programs ]] || { echo "valgrind: no unit test programs in $dir/tests" >&2; exit 1; }
  echo "valgrind: $(wc -l <<<"$programs") unit test programs"
  xargs -P "$jobs" -I{} sh -c 'valgrind --quiet --error-exitcode=99 --leak-check=full \
      --errors-for-leak-kinds=definite --suppressions=valgrind.supp "$1" --gtest_brief=1 \
      >"$1.valgrind.log" 2>&1 || { cat "$1.valgrind.log"; echo "valgrind: $1 failed" >&2; exit 255; }' \
    _ {} <<<"$programs"
  echo "valgrind: every unit test program ran clean"
}

# Each libFuzzer target for a bounded time, from its seed corpus and its saved
# regression inputs; a crash, a leak, a timeout or a sanitizer report fails
# the run, and the input that caused it is left as build/fuzz/<name>-crash-*
# (or -leak-, -timeout-) for fuzz/regressions/<name>/.
run_fuzzers() {
  local seconds=$1
  CXX=clang++-14 configure_and_build build/fuzz -DSCRPANEL_FUZZ=ON \
    -DSCRPANEL_SANITIZE=address,undefined -DSCRPANEL_BUILD_TESTS=OFF \
    -DSCRPANEL_BUILD_TOOLS=OFF -DSCRPANEL_BUILD_BENCHMARKS=OFF
  local ran=0
  for fuzzer in build/fuzz/fuzz/fuzz_*; do
    [[ -x $fuzzer ]] || continue
    local name=${fuzzer##*/fuzz_}
    [[ -f fuzz/fuzz_$name.cpp ]] || continue # left over from a removed target
    local seeds=()
    for folder in "fuzz/corpus/$name" "fuzz/regressions/$name"; do
      if [[ -d $folder ]]; then seeds+=("$folder"); fi
    done
    local scratch
    scratch=$(mktemp -d)
    echo "fuzzing $name for ${seconds}s"
    # Small inputs keep the fuzzers fast: a longer seed (some regression inputs
    # are a megabyte) is cut to max_len here; the replay tests read it whole.
    "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=0 \
      -artifact_prefix="build/fuzz/$name-" "$scratch" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1 ||
      { tail -n 60 "build/fuzz/$name.log"; rm -rf "$scratch"; echo "fuzzer $name found a fault" >&2; exit 1; }
    rm -rf "$scratch"
    ran=$((ran + 1))
  done
  ((ran > 0)) || { echo "fuzzing: no fuzz targets were built" >&2; exit 1; }
  echo "fuzzing: $ran targets, no findings"
}

command=${1:-}
case "$command" in
demo)
  install_missing
  configure_and_build build/demo -DSCRPANEL_BUILD_TESTS=OFF -DSCRPANEL_BUILD_BENCHMARKS=OFF
  ./build/demo/tools/scrpanel dump examples/address.SCR
  ;;
test)
  install_missing
  configure_and_build build/release -DSCRPANEL_WERROR=ON -DSCRPANEL_BUILD_TESTS=ON \
    -DSCRPANEL_BUILD_TOOLS=ON -DSCRPANEL_BUILD_BENCHMARKS=ON
  run_ctest build/release

  # A debug build, so that the assertions on callers' errors run too.
  configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DSCRPANEL_WERROR=ON \
    -DSCRPANEL_SANITIZE=address,undefined -DSCRPANEL_BUILD_TESTS=ON -DSCRPANEL_BUILD_TOOLS=ON \
    -DSCRPANEL_BUILD_BENCHMARKS=OFF
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/asan

  configure_and_build build/tsan -DSCRPANEL_SANITIZE=thread -DSCRPANEL_BUILD_TESTS=ON \
    -DSCRPANEL_BUILD_BENCHMARKS=OFF -DSCRPANEL_BUILD_TOOLS=OFF
  TSAN_OPTIONS=halt_on_error=1 run_ctest build/tsan -L 'diag|platform'

  run_valgrind build/release
  run_fuzzers "${SCRPANEL_FUZZ_SECONDS:-60}"
  ;;
fuzz)
  install_missing
  run_fuzzers "${2:-60}"
  ;;
bench)
  install_missing
  configure_and_build build/bench -DCMAKE_BUILD_TYPE=Release -DSCRPANEL_BUILD_TESTS=OFF
  for benchmark in build/bench/bench/bench_*; do
    [[ -x $benchmark ]] && "$benchmark"
  done
  ;;
*)
  echo "usage: ./build.sh demo|test|bench" >&2
  exit 2
  ;;
esac
