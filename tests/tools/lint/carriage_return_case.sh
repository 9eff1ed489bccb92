#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Carriage returns as lint tells them, a row each: one inside a line joins
# what follows to it; those that end a line are dropped with its trailing
# blanks, and are no finding, but for the last line of the file, which the
# reader takes as it is.
#   carriage_return_case.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
joins="warning: a carriage return without a line feed after it does not end a line: the reader reads on, so what follows joins this line (comments become text)"
ends="warning: a carriage return ends the last line of the file: the reader keeps it as a character of that line"
failed=0
# row NAME BYTES EXPECTED_REPORT
row() {
  printf "$2" >"$1.SCR"
  local said
  said=$("$program" lint "$1.SCR")
  [[ $said == "$3" ]] || { echo "$1: lint said: $said"; failed=1; }
}
row crlf '<panel>\r\n<text>a</text>\r\n</panel>\r\n' ""
row two_before_line_feed '<panel>\r\r\n<text>a\r\r\n</text>\r\n</panel>\r\n' ""
row inside_a_line '<panel>\r<text>a</text>\r</panel>\r\n' "inside_a_line.SCR:1:8: $joins"
row ends_the_file '<panel>\n<text>abc\r' "ends_the_file.SCR:2:10: $ends"
row ends_the_last_line '<panel>\n<text>abc\r\r\n' "ends_the_last_line.SCR:2:10: $ends"
row before_a_last_empty_line '<panel>\n<text>abc\r\r\n\n' ""
exit $failed
