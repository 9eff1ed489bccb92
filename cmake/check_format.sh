#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C++ file of the tree is as clang-format (.clang-format) writes it.
# Build folders inside the tree (any folder that holds a CMakeCache.txt, as
# a packager's obj-<triplet> does) are not the tree's files. Exits 77, which
# the test takes as skipped, where clang-format is missing.
#   check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format is not installed: not checked" >&2; exit 77; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.cc' '*.hpp')
else
  mapfile -t files < <(find . -path ./.git -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print)
fi
mapfile -t build_dirs < <(find . -path ./.git -prune -o -name CMakeCache.txt -printf '%h\n')
existing=()
for file in "${files[@]}"; do
  [[ -f $file ]] || continue
  file=./${file#./}
  for dir in "${build_dirs[@]}"; do
    [[ $file == "$dir"/* ]] && continue 2
  done
  existing+=("$file")
done
((${#existing[@]} > 0)) || { echo "no C++ files found" >&2; exit 1; }
if ! clang-format --dry-run --Werror "${existing[@]}"; then
  echo "clang-format would change the files above: run clang-format -i on them" >&2
  exit 1
fi
echo "clang-format: ${#existing[@]} files as formatted"
