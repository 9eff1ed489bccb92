#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A checklist of many items of one value: each item after the first is told
# with the first of its value, found without a look back over the others
# (which took minutes for some hundred thousand items).
#   item_values_case.sh PROGRAM COUNT
set -uo pipefail
program=$1
count=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
awk -v count="$count" 'BEGIN {
  print "<panel>"
  print "<list name=l multiple>"
  for (i = 0; i < count; ++i) print "<item value=v>x</item>"
  print "</list>"
  print "</panel>"
}' >items.SCR
"$program" lint items.SCR >report.txt
failed=0
told=$(grep -c "^items.SCR:[0-9]*:1: warning: an item of list 'l' from 2:1 has the value 'v' of the item from 3:1: the script cannot tell them apart$" report.txt)
[[ $told == $((count - 1)) ]] || { echo "$told items told with the first, not $((count - 1))"; failed=1; }
exit $failed
