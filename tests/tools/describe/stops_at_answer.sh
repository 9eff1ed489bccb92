#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# describe answers as soon as the describer is done, without reading on: a
# pipe whose writer keeps it open after the answer, and a writer that fails
# after it, still give the answer at once and status 0.
#   stops_at_answer.sh PROGRAM PANEL NAME EXPECTED_DUMP
set -uo pipefail
program=$1
panel=$2
name=$3
expected=$4
work=$(mktemp -d)
writer=
trap 'kill $writer 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/fifo"
{ cat "$panel"; exec sleep 60; } >"$work/fifo" 2>/dev/null &
writer=$!
status=0
timeout 20 "$program" describe "$work/fifo" "$name" >"$work/out" 2>"$work/err" || status=$?
if [[ $status != 0 ]] || ! cmp -s "$expected" "$work/out" || [[ -s $work/err ]]; then
  echo "status $status (124: it waited for the end of the input); standard error:"
  cat "$work/err"
  diff "$expected" "$work/out"
  exit 1
fi
