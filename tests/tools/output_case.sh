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
# A write that fails halfway (here: past the file size limit, as on a full
# disk) leaves the old content as it was, and no new file beside it.
big=$work/big.SCR
{ echo '<panel name=big>'; for i in $(seq 500); do echo "<text>line $i of a panel that dumps to more than a kilobyte</text>"; done; echo '</panel>'; } >"$big"
mkdir "$work/kept"
printf 'the old content\n' >"$work/kept/out"
status=0
(trap '' XFSZ; ulimit -f 1; "$program" dump -o "$work/kept/out" "$big") 2>"$work/stderr" || status=$?
if [[ $status != 2 ]] || ! grep -q 'cannot write .*out: File too large' "$work/stderr"; then
  echo "a failed write: status $status, standard error:"; cat "$work/stderr"; failed=1
fi
[[ $(cat "$work/kept/out") == 'the old content' ]] || { echo "a failed write changed the old file"; failed=1; }
[[ $(ls -A "$work/kept") == out ]] || { echo "a failed write left files behind:"; ls -A "$work/kept"; failed=1; }

# So does a panel file that fails while it is read.
status=0
"$program" dump -o "$work/kept/out" /proc/self/mem 2>/dev/null || status=$?
[[ $status == 2 && $(cat "$work/kept/out") == 'the old content' && $(ls -A "$work/kept") == out ]] ||
  { echo "a read error: status $status, and the old file changed or a file was left"; failed=1; }

# The new content keeps the old file's permissions, and a link's target is
# what gets replaced.
chmod 640 "$work/kept/out"
ln -s out "$work/kept/link"
"$program" dump -o "$work/kept/link" "$panel"
[[ -L $work/kept/link ]] || { echo "-o LINK replaced the link itself"; failed=1; }
cmp -s "$expected_dump" "$work/kept/out" || { echo "-o LINK did not write its target"; failed=1; }
[[ $(stat -c %a "$work/kept/out") == 640 ]] || { echo "-o FILE lost the file's permissions"; failed=1; }

exit $failed
