#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# With --no-env the environment takes no part in the check, as it takes none
# in run --no-env: a reference that only the environment defines is not
# defined, and it is neither measured nor expanded with the environment's
# value (70000 bytes here, which would also push the label over the next).
#   no_env_case.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
printf '<panel>\n<text>%%bigvar%%</text>\n<text row=1 col=20>next</text>\n</panel>\n' >env.SCR
expected="env.SCR:2:7: warning: '%bigvar%' is not defined (no --var, no element named so, and --no-env keeps the environment out) and shows as (not_defined)"
status=0
said=$(BIGVAR=$(printf '%070000d' 0) "$program" lint --no-env env.SCR) || status=$?
if [[ $status != 0 || $said != "$expected" ]]; then
  echo "status $status, and lint said:"
  printf '%s\n' "$said" | cut -c1-200
  exit 1
fi
