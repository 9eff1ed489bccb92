#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and builds a tiny host against it
# twice: through find_package and through pkg-config.
set -euo pipefail
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

cmake -S "$source_dir/tests/install/consumer" -B "$work/cmake-build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake-build/consumer"

libdir=$(find "$work/prefix" -name scrpanel.pc -printf '%h\n' | head -n1)
flags=$(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs scrpanel)
# shellcheck disable=SC2086
c++ "$source_dir/tests/install/consumer/main.cpp" -o "$work/pkg-consumer" $flags
LD_LIBRARY_PATH="$(dirname "$libdir")" "$work/pkg-consumer"

# Only the interface is exported: no internals in the dynamic symbol table.
library=$(find "$work/prefix" -name 'libscrpanel.so.*.*' | head -n1)
if nm -D --defined-only "$library" | c++filt | grep -E 'scrpanel::detail|\(anonymous namespace\)'; then
  echo "internal symbols are exported" >&2
  exit 1
fi
echo "install consumed through find_package and pkg-config"
