#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Closing tags that close nothing among many spellings of one name, each
# begun and closed, and one left open: every closing tag names the open
# one as differing in letter case, found without a look over the closed
# spellings (which took minutes for a file of some MiB). Then a few
# spellings, each begun while the others are open or closed.
#   letter_case_hints_case.sh PROGRAM LETTERS CLOSINGS
set -uo pipefail
program=$1
letters=$2
closings=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
awk -v letters="$letters" -v closings="$closings" 'BEGIN {
  print "<panel>"
  for (bits = 0; bits < 2 ^ letters; ++bits) {
    name = ""
    for (i = 0; i < letters; ++i)
      name = name (int(bits / 2 ^ i) % 2 ? "A" : "a")
    printf "<%sb></%sb>\n", name, name
  }
  open = closing = ""
  for (i = 0; i < letters; ++i) {
    open = open "A"
    closing = closing "a"
  }
  printf "<%sB>\n", open
  for (i = 0; i < closings; ++i) printf "</%sB>\n", closing
  print "</panel>"
}' >spellings.SCR
"$program" lint spellings.SCR >report.txt
status=$?
failed=0
[[ $status == 1 ]] || { echo "status $status"; failed=1; }
hinted=$(grep -c "closes nothing: no <a*B> before it is open (<A*B> from [0-9]*:1 differs in letter case)$" report.txt)
[[ $hinted == "$closings" ]] || { echo "$hinted closing tags name the open spelling, not $closings"; failed=1; }
# A few spellings, each begun before or after the others are closed: the
# hint names the first begun of those still open, or none when all are
# closed. Each case: the tags inside the panel | the finding expected.
while IFS='|' read -r tags finding; do
  printf '<panel>\n%b\n</panel>\n' "$tags" >few.SCR
  said=$("$program" lint few.SCR | grep "closes nothing")
  [[ $said == "few.SCR:$finding" ]] || { echo "$tags: $said"; failed=1; }
done <<'CASES'
<Group>\n<GROUP></GROUP>\n</group>|4:1: error: '</group>' closes nothing: no <group> before it is open (<Group> from 2:1 differs in letter case)
<Group></Group>\n<GROUP>\n</group>|4:1: error: '</group>' closes nothing: no <group> before it is open (<GROUP> from 3:1 differs in letter case)
<Group>\n<GROUP>\n</group>|4:1: error: '</group>' closes nothing: no <group> before it is open (<Group> from 2:1 differs in letter case)
<Group></Group>\n</group>|3:1: error: '</group>' closes nothing: no <group> before it is open
<group></group>\n<Group>\n</group>|4:1: error: '</group>' closes nothing: no <group> before it is open (<Group> from 3:1 differs in letter case)
<Group></Group>\n<GROUP></GROUP>\n<gROUP>\n</group>|5:1: error: '</group>' closes nothing: no <group> before it is open (<gROUP> from 4:1 differs in letter case)
CASES
exit $failed
