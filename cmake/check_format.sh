#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C++ file of the tree is as clang-format (.clang-format) writes it.
#   check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.cc' '*.hpp')
else
  mapfile -t files < <(find . -path './build*' -prune -o -path ./out -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print)
fi
((${#files[@]} > 0)) || { echo "no C++ files found" >&2; exit 1; }
existing=()
for file in "${files[@]}"; do [[ -f $file ]] && existing+=("$file"); done
if ! clang-format --dry-run --Werror "${existing[@]}"; then
  echo "clang-format would change the files above: run clang-format -i on them" >&2
  exit 1
fi
echo "clang-format: ${#existing[@]} files as formatted"
