#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The HTML page names itself by the panel's title as the frame draws it: the
# markup escaped, and a control character or a byte that starts no UTF-8
# sequence as '?', so that the page is the UTF-8 it says it is and holds no
# control byte. The title comes from the file, then from the file's name.
#   html_title_case.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
# check PANEL_FILE EXPECTED_TITLE_LINE
check() {
  local shown
  shown=$(printf '%q' "$1")
  LC_ALL=C.UTF-8 "$program" preview --format html "$1" >page.html 2>error.txt ||
    { echo "$shown: status $?: $(cat error.txt)"; failed=1; return; }
  local title
  title=$(grep -a '<title>' page.html)
  [[ $title == "$2" ]] || { echo "$shown: the page's title is $(printf '%q' "$title")"; failed=1; }
  iconv -f UTF-8 -t UTF-8 page.html >/dev/null 2>&1 || { echo "$shown: the page is not UTF-8"; failed=1; }
  local controls
  controls=$(LC_ALL=C tr -d '\n -~\200-\377' <page.html | wc -c)
  [[ $controls == 0 ]] || { echo "$shown: the page holds $controls control bytes"; failed=1; }
}
printf '<panel title="&lt;script&gt; &amp; &quot; \x27 \x1b\x01 \xff \xc2\x9b \xc3\xa9">\n<text>ok</text>\n</panel>\n' >titled.SCR
check titled.SCR "<title>&lt;script&gt; &amp; &quot; ' ?? ? ? é</title>"
name=$'a\e[31m\xff<b>.SCR'
printf '<panel>\n<text>ok</text>\n</panel>\n' >"$name"
check "$name" "<title>a?[31m?&lt;b&gt;.SCR</title>"
exit $failed
