#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion, sourced into bash and asked as bash asks it: with
# COMP_WORDS and COMP_CWORD set, the function fills COMPREPLY.
#   completion.sh PROGRAM COMPLETION_FILE
set -euo pipefail
program=$(realpath "$1")
completion=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir panels notes home
touch form.SCR lower.scr readme.txt values.vars panels/inner.SCR home/at-home.SCR home/notes.txt
HOME=$work/home
# shellcheck source=/dev/null
source "$completion"
complete -p scrpanel | grep -q -- '-F _scrpanel' || { echo "FAIL: no completion for scrpanel" >&2; exit 1; }

failures=0
# complete WORDS...: the completions for the last word (may be empty).
complete_words() {
  COMP_WORDS=(scrpanel "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _scrpanel "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
# expect "WORDS" "WANTED (space separated)" "UNWANTED (space separated)"
expect() {
  local words=$1 wanted=$2 unwanted=$3 got word
  read -ra line <<<"$words"
  [[ $words == *' ' ]] && line+=("")
  got=$(complete_words "${line[@]}")
  for word in $wanted; do
    grep -qxF -- "$word" <<<"$got" || { echo "FAIL: 'scrpanel $words<TAB>' lacks '$word'; got: $(tr '\n' ' ' <<<"$got")" >&2; failures=$((failures + 1)); }
  done
  for word in $unwanted; do
    if grep -qxF -- "$word" <<<"$got"; then
      echo "FAIL: 'scrpanel $words<TAB>' offers '$word'" >&2
      failures=$((failures + 1))
    fi
  done
}

commands=$("$program" --help | awk '/^Commands:/ { inside = 1; next } inside && /^  [a-z]/ { print $1 }')
# words                     offered                                 not offered
expect ' '                  "$commands help"                        "form.SCR --json"
expect 'h'                  "help"                                  "run"
expect 'r'                  "run"                                   "dump lint"
expect '-'                  "--help --version"                      "run"
expect 'help '              "$commands"                             "form.SCR"
expect 'run '               "form.SCR lower.scr panels notes"       "readme.txt values.vars --json"
expect 'run panels/'        "panels/inner.SCR"                      "form.SCR"
expect 'run --js'           "--json"                                "--batch form.SCR"
expect 'run --vars '        "values.vars readme.txt form.SCR"       "--json"
expect 'dump -o '           "readme.txt"                            "--first-panel"
expect 'dump --first-panel ' "form.SCR"                             "readme.txt"
expect 'lint --werror f'    "form.SCR"                              "lower.scr"
expect 'preview --format '  "text html"                             "form.SCR"
expect 'dump --max-line-bytes ' ""                                  "form.SCR readme.txt"
expect 'run ~/'             "~/at-home.SCR"                         "~/notes.txt form.SCR"
# --option=VALUE, as bash splits it at '='.
expect 'preview --format = ' "text html"                            "form.SCR"
expect 'run --vars = '      "values.vars readme.txt form.SCR"       "--json"
expect 'dump --output = '   "readme.txt"                            ""
expect 'run --max-file-bytes = ' ""                                 "form.SCR"
expect 'run --var name = '  ""                                      "form.SCR"
expect 'describe --key name = ' ""                                  "form.SCR"
# Every option that a command's help prints is offered after '-'.
for command in $commands; do
  [[ $command == help ]] && continue
  options=$("$program" "$command" --help | grep -oE -- '(^|[^A-Za-z0-9_-])--[a-z][a-z0-9-]*' | sed -E 's/^[^-]*//')
  expect "$command -" "$options" "form.SCR"
done
((failures == 0)) || exit 1
echo "completion: commands, options and panel files"
