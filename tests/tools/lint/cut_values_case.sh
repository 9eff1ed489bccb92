#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A long value or tag name that a message shows only the start of is cut
# before a character that would not fit whole, never inside it: the
# message shows text, not the bytes of half a character.
#   cut_values_case.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
a39=$(printf 'a%.0s' {1..39})
printf '<panel>\n<entry name=e help="%s日本" help=x required=%s日本>\n</panel>\n<%s日本' \
  "$a39" "$a39" "$a39" >cut.SCR
expected="cut.SCR:2:68: warning: attribute 'help' is given again: 'x' replaces '$a39...' from 2:15
cut.SCR:2:75: warning: 'required' takes no value: '$a39...' is ignored, and the flag is on
cut.SCR:4:1: error: '<$a39' is never closed with '>': the file ends inside the tag, and the reader drops it"
said=$(LC_ALL=C.UTF-8 "$program" lint cut.SCR)
if [[ $said != "$expected" ]]; then
  echo "lint said:"
  echo "$said"
  exit 1
fi
