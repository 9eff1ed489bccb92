#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The man page and the program's help agree: every command that
# `scrpanel --help` lists has a section in the man page, every option that a
# command's help prints appears in that section, and every option the section
# lists as an item is one the command knows, and every default value the help
# gives (`default 64M`) is given in that section too. groff reads the page
# without a warning.
#   man_page.sh PROGRAM MAN_PAGE
set -euo pipefail
program=$1
page=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Options named in a text: -x or --word, not part of a longer word.
options_in() {
  grep -oE -- '(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]*//' | sort -u
}

# The page as plain text, with the roff escapes for '-' and fonts taken out.
plain=$(sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/\\f\(..//g' "$page")
# The lines of the section that starts with `.SS "scrpanel COMMAND` (or, for
# the program itself, `.SH OPTIONS`), up to the next .SS or .SH.
section() {
  awk -v start="$1" '
    index($0, start) == 1 { inside = 1; next }
    inside && /^\.S[SH] / { exit }
    inside { print }' <<<"$plain"
}
# The options of a section's .TP items (the line after each .TP).
item_options() {
  awk '/^\.TP/ { getline; print }' | options_in
}

if ! warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || [[ -n $warnings ]]; then
  fail "groff warns about $page: $warnings"
fi

top_help=$("$program" --help)
mapfile -t commands < <(awk '/^Commands:/ { inside = 1; next } inside && /^  [a-z]/ { print $1 }
                              inside && /^$/ { inside = 0 }' <<<"$top_help")
((${#commands[@]} > 0)) || { echo "FAIL: 'scrpanel --help' lists no commands" >&2; exit 1; }

check() { # NAME (as in the page) SECTION-START HELP-SOURCE HELP-TEXT
  local name=$1 start=$2 source=$3 help=$4 text option
  text=$(section "$start")
  if [[ -z $text ]]; then
    fail "$page has no section '$start' for '$name'"
    return
  fi
  while read -r option; do
    [[ -n $option ]] || continue
    grep -qE -- "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|$)" <<<"$text" ||
      fail "'$name $option' is in '$source' but not in the section '$start' of $page"
  done < <(options_in <<<"$help")
  while read -r option; do
    [[ -n $option ]] || continue
    grep -qE -- "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|$)" <<<"$help" ||
      fail "$page lists '$name $option', which '$source' does not print"
  done < <(item_options <<<"$text")
  while read -r default; do
    [[ -n $default ]] || continue
    grep -qE -- "${default}([^0-9A-Za-z]|$)" <<<"$text" ||
      fail "'$source' says '$default', which the section '$start' of $page does not"
  done < <(grep -oE 'default [0-9][0-9A-Za-z]*' <<<"$help" | sort -u)
}

top_usage=$(sed -n '/^usage:/,/^$/p' <<<"$top_help")
check scrpanel ".SH OPTIONS" "scrpanel --help" "$top_usage"
for command in "${commands[@]}"; do
  [[ $command == help ]] && continue
  source="scrpanel help $command"
  help=$("$program" help "$command" 2>&1 || true)
  if [[ $(head -n1 <<<"$help") != "usage: scrpanel $command"* ]]; then
    source="scrpanel $command --help"
    help=$("$program" "$command" --help 2>&1 || true)
  fi
  [[ $(head -n1 <<<"$help") == "usage: scrpanel $command"* ]] ||
    { fail "'$source' prints no usage"; continue; }
  check "scrpanel $command" ".SS \"scrpanel $command" "$source" "$help"
done
# And no section for a command the program does not have.
while read -r command; do
  [[ $command == help ]] && continue
  printf '%s\n' "${commands[@]}" | grep -qx -- "$command" ||
    fail "$page has a section for 'scrpanel $command', which 'scrpanel --help' does not list"
done < <(sed -nE 's/^\.SS "scrpanel ([a-z]+).*/\1/p' <<<"$plain")

((failures == 0)) || exit 1
echo "man page: ${#commands[@]} commands, their options as the program prints them"
