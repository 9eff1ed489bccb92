#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What `scrpanel run` writes, read back with --vars, gives the same values
# byte for byte: quotes, line feeds, carriage returns, backslashes, dollar
# signs, control bytes and bytes that are not UTF-8.
#   vars_round_trip.sh PROGRAM PANEL
set -euo pipefail
program=$1
panel=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$program" run --batch --var a="it's" --var b=$'two\nlines\n' --var c='back\slash "dq" $x `cmd`' \
  --var d=$'cr\r' --var e='' --var f=$'\x1b[2J tab\t\xff\'' "$panel" >"$work/first"
"$program" run --batch --vars "$work/first" "$panel" >"$work/second"
cmp "$work/first" "$work/second"

# A second file with a CR LF line end and a value in double quotes, as a
# person may write one.
printf 'a="say \\"hi\\" \\\\ $HOME"\r\nb=plain text\n' >"$work/written"
"$program" run --batch --vars "$work/written" --var c= --var d= --var e= --var f= "$panel" \
  >"$work/third"
expected="a='say \"hi\" \\ \$HOME'
b='plain text'
c=''
d=''
e=''
f=''"
[[ $(cat "$work/third") == "$expected" ]] || {
  echo "read back as:"; cat "$work/third"; exit 1
}

# The form run writes control bytes in for a terminal reads back as the
# bytes; anything else in double quotes is taken as it stands.
printf '%s\n' "a='x'\"\$(printf '\\033\\001')\"'y'" "b=\"\$(date)\"" >"$work/terminal"
"$program" run --batch --vars "$work/terminal" --var c= --var d= --var e= --var f= "$panel" \
  >"$work/fourth"
expected="a='x"$'\033\001'"y'
b='\$(date)'
c=''
d=''
e=''
f=''"
[[ $(cat "$work/fourth") == "$expected" ]] || {
  echo "read back as:"; od -c "$work/fourth"; exit 1
}
