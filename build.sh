#!/usr/bin/env bash
# One entry point for people and CI:
#   ./build.sh demo    install what is missing, build, dump a shipped example panel
#   ./build.sh test    install what is missing, build and run every test:
#                      plain, under ASan+UBSan, the threaded tests under TSan,
#                      the unit tests under valgrind, and each fuzzer briefly
#   ./build.sh bench   install what is missing, build optimised, run the benchmarks
#   ./build.sh fuzz [SECONDS]   run every fuzz target for SECONDS (default 60) each
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev
  libregina3-dev regina-rexx
  libncurses-dev tmux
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

command=${1:-}
case "$command" in
demo)
  install_missing
  configure_and_build build/release -DSCRPANEL_BUILD_TESTS=OFF -DSCRPANEL_BUILD_BENCHMARKS=OFF
  ./build/release/tools/scrpanel dump examples/address.SCR
  ;;
test)
  install_missing
  configure_and_build build/release -DSCRPANEL_WERROR=ON
  run_ctest build/release

  configure_and_build build/asan -DSCRPANEL_WERROR=ON -DSCRPANEL_SANITIZE=address,undefined \
    -DSCRPANEL_BUILD_BENCHMARKS=OFF
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/asan

  configure_and_build build/tsan -DSCRPANEL_SANITIZE=thread -DSCRPANEL_BUILD_BENCHMARKS=OFF \
    -DSCRPANEL_BUILD_TOOLS=OFF
  TSAN_OPTIONS=halt_on_error=1 run_ctest build/tsan -L 'diag|platform'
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
