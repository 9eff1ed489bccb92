#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one command line of the scrpanel program and checks what it did.
#   run_case.sh STATUS STDOUT STDERR -- PROGRAM [ARGUMENTS...]
# STATUS  the exit status expected
# STDOUT  a file that standard output must equal byte for byte, "-" for no
#         output, "line:REGEX" for exactly one line matching REGEX, or
#         "first:REGEX" for output whose first line matches REGEX
# STDERR  "-" for no output, else REGEX that its one and only line matches
set -euo pipefail
expected_status=$1
expected_stdout=$2
expected_stderr=$3
[[ $4 == -- ]] || { echo "run_case.sh: '--' expected before the command" >&2; exit 2; }
shift 4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
"$@" >"$work/stdout" 2>"$work/stderr" </dev/null || status=$?
failed=0

if [[ $status != "$expected_status" ]]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi

one_line_matching() { # file regex
  [[ $(wc -l <"$1") -eq 1 && $(tail -c 1 "$1" | od -An -c | tr -d ' ') == '\n' ]] &&
    grep -Eq -- "$2" "$1"
}

case $expected_stdout in
-) [[ -s $work/stdout ]] && { echo "standard output should be empty"; failed=1; } ;;
line:*) one_line_matching "$work/stdout" "${expected_stdout#line:}" ||
  { echo "standard output is not one line matching /${expected_stdout#line:}/"; failed=1; } ;;
first:*) head -n 1 "$work/stdout" | grep -Eq -- "${expected_stdout#first:}" ||
  { echo "the first line of standard output does not match /${expected_stdout#first:}/"; failed=1; } ;;
*) cmp -s "$expected_stdout" "$work/stdout" ||
  { echo "standard output differs from $expected_stdout:"; diff "$expected_stdout" "$work/stdout" || true; failed=1; } ;;
esac

if [[ $expected_stderr == - ]]; then
  [[ -s $work/stderr ]] && { echo "standard error should be empty"; failed=1; }
else
  one_line_matching "$work/stderr" "$expected_stderr" ||
    { echo "standard error is not one line matching /$expected_stderr/"; failed=1; }
fi

if ((failed)); then
  echo "--- command: $*"
  echo "--- standard output:"; cat "$work/stdout"
  echo "--- standard error:"; cat "$work/stderr"
  exit 1
fi
