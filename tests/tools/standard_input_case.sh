#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# FILE "-" is standard input in every command that reads one panel file:
# piped in, the panel gives what the file gives; "./-" is still a file.
#   standard_input_case.sh PROGRAM PANEL PANEL_WITHOUT_PROCEDURES
set -uo pipefail
program=$1
panel=$2
plain_panel=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() { # what, then the command's words with FILE in place of the file
  local what=$1
  shift
  local from_file=() from_pipe=()
  for word in "$@"; do
    from_file+=("${word/#FILE/$panel}")
    from_pipe+=("${word/#FILE/-}")
  done
  "$program" "${from_file[@]}" >"$work/file.out" 2>&1
  local file_status=$?
  "$program" "${from_pipe[@]}" <"$panel" >"$work/pipe.out" 2>&1
  local pipe_status=$?
  if [[ $file_status != 0 || $pipe_status != 0 ]] || ! cmp -s "$work/file.out" "$work/pipe.out"; then
    echo "$what: from the file (status $file_status) and from standard input (status $pipe_status) differ:"
    diff "$work/file.out" "$work/pipe.out"
    failed=1
  fi
}
check dump dump FILE
check "dump --first-panel" dump --first-panel FILE
check describe describe FILE entry --key name=fullname
check preview preview --title T FILE

# lint names standard input in its findings, which are those of the file.
"$program" lint "$plain_panel" | sed "s|^$plain_panel:|(standard input):|" >"$work/file.out"
"$program" lint - <"$plain_panel" >"$work/pipe.out"
if [[ ! -s $work/file.out ]] || ! cmp -s "$work/file.out" "$work/pipe.out"; then
  echo "lint: the findings from standard input are not those of the file:"
  diff "$work/file.out" "$work/pipe.out"
  failed=1
fi

cp "$panel" "$work/-"
if ! (cd "$work" && "$program" dump ./- | cmp -s - <("$program" dump "$panel")); then
  echo "./- should be the file named -"
  failed=1
fi
exit $failed
