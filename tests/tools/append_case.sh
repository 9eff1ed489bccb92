#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `scrpanel dump FILE >> log` twice: both dumps follow what the log held.
#   append_case.sh PROGRAM FILE EXPECTED_DUMP
set -euo pipefail
program=$1
panel=$2
expected_dump=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'an earlier line\n' >"$work/log"
"$program" dump "$panel" >>"$work/log"
"$program" dump "$panel" >>"$work/log"
{ printf 'an earlier line\n'; cat "$expected_dump" "$expected_dump"; } >"$work/expected"
if ! cmp -s "$work/expected" "$work/log"; then
  echo "the log is not the earlier line followed by two dumps:"
  diff "$work/expected" "$work/log" || true
  exit 1
fi
