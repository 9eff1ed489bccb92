#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A tag of many values cut at a blank after their opening quote (a0=" a1="
# ...): every word is explained with the value it was cut off, each in one
# look at the tag, so that such a tag does not keep lint busy for minutes.
#   quote_splits_case.sh PROGRAM COUNT
set -uo pipefail
program=$1
count=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
{
  printf '<panel title=t>\n<entry name=x'
  for ((i = 0; i < count; ++i)); do printf ' a%d="' "$i"; done
  printf '>\n</panel>\n'
} >splits.SCR
"$program" lint splits.SCR >report.txt
status=$?
failed=0
[[ $status == 0 ]] || { echo "status $status"; failed=1; }
[[ $(wc -l <report.txt) == "$count" ]] || { echo "$(wc -l <report.txt) findings, not $count"; failed=1; }
# The first word names an attribute of its own; each later one was cut off
# the value before it.
explained=$(grep -c ": a blank right after an opening quote ends the value, and a[0-9]* is left empty$" report.txt)
[[ $explained == $((count - 1)) ]] || { echo "$explained words explained, not $((count - 1))"; failed=1; }
last=$((count - 1))
grep -qx "splits.SCR:2:1: warning: entry 'x': 'a$last' is not an attribute of entry; it is ignored: a blank right after an opening quote ends the value, and a$((last - 1)) is left empty" report.txt ||
  { echo "no finding for a$last as expected:"; grep "'a$last'" report.txt; failed=1; }
exit $failed
