#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One entry point for people and CI. It installs what is missing, then drives
# the CMake presets (CMakePresets.json), which also work without it.
#   ./build.sh demo    build, dump a shipped example panel
#   ./build.sh test    build and run every test: release (with the install,
#                      man page, completion and format checks), valgrind,
#                      asan, tsan, debian flags, the ABI check, the -m32
#                      build, and every fuzzer for SCRPANEL_FUZZ_SECONDS
#                      (default 60) at once
#   ./build.sh bench   build optimised, run the benchmarks
#   ./build.sh fuzz [SECONDS]   every fuzzer for SECONDS (default 60) at once
#   ./build.sh abi     compare the ABI with the last release's (CHANGELOG.md)
#   ./build.sh m32     the library and its unit tests built with -m32, run
set -euo pipefail
cd "$(dirname "$0")"

usage="usage: ./build.sh demo|test|bench|fuzz [SECONDS]|abi|m32"

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libbenchmark-dev
  libregina3-dev regina-rexx
  libncurses-dev libseccomp-dev tmux locales chromium python3
  clang libclang-rt-dev clang-format valgrind
  libxml2-dev libpugixml-dev
  abigail-tools bash-completion groff-base
)
# The -m32 leg: the multilib compiler and GoogleTest for i386. Regina's i386
# library cannot be installed beside the 64-bit one; its package is unpacked
# into the build tree instead (prepare_m32).
m32_packages=(g++-multilib lib32tinfo6 libgtest-dev:i386)

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Installed for the machine's own architecture (or for all), or, for a name
# with ":ARCH", for that one: a package installed for two architectures is
# not one dpkg -s can name.
is_installed() {
  if [[ $1 == *:* ]]; then
    dpkg-query -W -f='${db:Status-Abbrev}\n' "$1" 2>/dev/null | grep -q '^ii'
  else
    dpkg-query -W -f='${db:Status-Abbrev}${Architecture}\n' "$1" 2>/dev/null |
      grep -qE "^ii ($(dpkg --print-architecture)|all)$"
  fi
}

updated=no
install_missing() {
  local missing=()
  for package in "$@"; do
    is_installed "$package" || missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0
  echo "installing: ${missing[*]}"
  if [[ $updated == no ]]; then
    as_root apt-get update -qq
    updated=yes
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc)

# configure, build and test one preset; extra arguments go to the configure.
preset() {
  local name=$1
  shift
  echo "=== preset $name"
  cmake --preset "$name" "$@" >/dev/null
  cmake --build --preset "$name" -j "$jobs"
}

run_tests() {
  ctest --preset "$1" -j "$jobs"
}

prepare_m32() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    updated=no
  fi
  if ! apt-cache show libgtest-dev:i386 >/dev/null 2>&1; then
    as_root apt-get update -qq
    updated=yes
  fi
  install_missing "${m32_packages[@]}"
  local deps=build/m32-deps
  if [[ ! -e $deps/usr/lib/i386-linux-gnu/libregina.so.3 ]]; then
    rm -rf "$deps" && mkdir -p "$deps"
    (cd "$deps" && apt-get download -qq -o APT::Sandbox::User=root libregina3:i386)
    dpkg-deb -x "$deps"/libregina3_*_i386.deb "$deps"
    local library
    library=$(find "$deps/usr/lib/i386-linux-gnu" -name 'libregina.so.3*' -type f | head -n1)
    ln -sf "$(basename "$library")" "$deps/usr/lib/i386-linux-gnu/libregina.so.3"
  fi
}

# The ABI against the last release's; where it breaks, the check is also run
# once without the CHANGELOG's announcement, which it must refuse.
run_abi_check() {
  local said
  said=$(.ci/abi_check.sh build/release) || { echo "$said"; return 1; }
  echo "$said"
  if grep -q 'the break is announced' <<<"$said"; then
    local unannounced
    unannounced=$(mktemp)
    grep -vw ABI CHANGELOG.md >"$unannounced"
    if .ci/abi_check.sh build/release "$unannounced" >/dev/null 2>&1; then
      rm -f "$unannounced"
      echo "abi: the check accepts the break without its announcement" >&2
      return 1
    fi
    rm -f "$unannounced"
  fi
}

run_fuzz() {
  preset fuzz -DSCRPANEL_FUZZ_SECONDS="$1"
  ctest --preset fuzz
}

command=${1:-}
case "$command" in
demo)
  install_missing "${packages[@]}"
  cmake -S . -B build/demo -G Ninja -DSCRPANEL_BUILD_TESTS=OFF -DSCRPANEL_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build/demo -j "$jobs"
  ./build/demo/tools/scrpanel dump examples/address.SCR
  ;;
test)
  install_missing "${packages[@]}"
  for name in release asan tsan debian; do
    preset "$name"
    run_tests "$name"
    if [[ $name == release ]]; then run_tests valgrind; fi
  done
  run_abi_check
  prepare_m32
  preset m32
  run_tests m32
  run_fuzz "${SCRPANEL_FUZZ_SECONDS:-60}"
  ;;
fuzz)
  install_missing "${packages[@]}"
  run_fuzz "${2:-60}"
  ;;
m32)
  install_missing "${packages[@]}"
  prepare_m32
  preset m32
  run_tests m32
  ;;
abi)
  install_missing "${packages[@]}"
  preset release
  run_abi_check
  ;;
bench)
  install_missing "${packages[@]}"
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCRPANEL_BUILD_TESTS=OFF >/dev/null
  cmake --build build/bench -j "$jobs"
  for benchmark in build/bench/bench/bench_*; do
    [[ -x $benchmark ]] && "$benchmark"
  done
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac
