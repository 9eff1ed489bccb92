#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `scrpanel dump -o FILE`: FILE gets the dump in place of what it held, and
# nothing goes to standard output. A full disk is reported with status 2.
#   output_case.sh PROGRAM FILE EXPECTED_DUMP
set -euo pipefail
program=$1
panel=$2
expected_dump=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

printf 'an old content that is longer than nothing at all\n%.0s' {1..50} >"$work/out"
"$program" dump -o "$work/out" "$panel" >"$work/stdout"
[[ -s $work/stdout ]] && { echo "-o FILE: standard output should be empty"; failed=1; }
cmp -s "$expected_dump" "$work/out" ||
  { echo "-o FILE: the file is not the dump:"; diff "$expected_dump" "$work/out" || true; failed=1; }

"$program" dump "--output=$work/out2" "$panel"
cmp -s "$expected_dump" "$work/out2" || { echo "--output=FILE: the file is not the dump"; failed=1; }

if [[ -w /dev/full ]]; then
  for target in -o-file stdout; do
    status=0
    if [[ $target == stdout ]]; then
      "$program" dump "$panel" >/dev/full 2>"$work/stderr" || status=$?
    else
      "$program" dump -o /dev/full "$panel" 2>"$work/stderr" || status=$?
    fi
    if [[ $status != 2 || $(wc -l <"$work/stderr") != 1 ]] || ! grep -q 'No space left' "$work/stderr"; then
      echo "writing to a full device ($target): status $status, standard error:"
      cat "$work/stderr"
      failed=1
    fi
  done
fi
exit $failed
