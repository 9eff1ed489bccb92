#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A report that cannot be written is a failure, told with its reason: a
# short one, which fails at the flush, and one of many blocks, which fails
# while it is written; a full disk and a closed descriptor.
#   unwritten_case.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
{ echo '<panel>'; echo '<entry name=1x>'; echo '</panel>'; } >short.SCR
{ echo '<panel>'; for ((i = 0; i < 3000; ++i)); do echo "<entry name=1x$i row=$((i + 1))>"; done; echo '</panel>'; } >long.SCR
failed=0
for panel in short.SCR long.SCR; do
  for target in "/dev/full:No space left on device" "-:Bad file descriptor"; do
    where=${target%%:*}
    reason=${target#*:}
    status=0
    if [[ $where == - ]]; then
      said=$("$program" lint "$panel" 2>&1 >&-) || status=$?
    else
      said=$("$program" lint "$panel" 2>&1 >"$where") || status=$?
    fi
    if [[ $status != 2 || $said != "scrpanel lint: cannot write standard output: $reason" ]]; then
      echo "$panel to $where: status $status, and lint said: $said"
      failed=1
    fi
  done
done
exit $failed
