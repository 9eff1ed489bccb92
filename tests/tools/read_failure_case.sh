#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a command does when its panel file fails it: a read error, a line or
# a file past the limits, memory running out, a FIFO. Every failure exits 2
# with one line naming the file and the reason, and writes no output.
#   read_failure_case.sh PROGRAM COMMAND PANEL [ARGUMENTS AFTER THE FILE...]
set -uo pipefail
program=$1
command=$2
panel=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# expect STATUS STDERR_REGEX -- ARGUMENTS...
expect() {
  local status_wanted=$1 pattern=$2
  shift 3
  local status=0
  "$program" "$command" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  if [[ $status != "$status_wanted" ]] || [[ $(wc -l <"$work/err") != 1 ]] ||
    ! grep -Eq -- "$pattern" "$work/err" || [[ -s $work/out ]]; then
    echo "$command $*: status $status (expected $status_wanted), standard error:"
    cat "$work/err"
    [[ -s $work/out ]] && echo "and it wrote $(wc -c <"$work/out") bytes"
    failed=1
  fi
}

expect 2 "^scrpanel $command: cannot read /proc/self/mem: Input/output error$" -- /proc/self/mem "$@"
expect 2 "^scrpanel $command: /dev/zero: the file holds more than 1048576 bytes \(--max-file-bytes raises the limit\)$" \
  -- --max-file-bytes 1M /dev/zero "$@"
expect 2 "^scrpanel $command: /dev/zero:1: the line is longer than 1024 bytes \(--max-line-bytes raises the limit\)$" \
  -- --max-line-bytes=1K /dev/zero "$@"
expect 2 "^scrpanel $command: option '--max-line-bytes': '12X' is not a number of bytes" \
  -- --max-line-bytes 12X "$panel" "$@"

# Memory that runs out while reading: not under a sanitizer, which needs its
# own address space.
status=0
(ulimit -v 300000; "$program" "$command" --max-line-bytes 4G /dev/zero "$@") >"$work/out" 2>"$work/err" || status=$?
if grep -q Sanitizer "$work/err"; then
  echo "memory exhaustion not tried under a sanitizer"
elif [[ $status != 2 ]] || ! grep -Eq "^scrpanel $command: out of memory reading /dev/zero \([0-9]+ bytes read\)$" "$work/err"; then
  echo "out of memory: status $status, standard error:"; cat "$work/err"; failed=1
fi

# A FIFO is opened once: a writer that finishes right away is read in full.
mkfifo "$work/fifo"
cat "$panel" >"$work/fifo" &
status=0
timeout 20 "$program" "$command" "$work/fifo" "$@" >"$work/fifo.out" 2>"$work/err" || status=$?
wait
"$program" "$command" "$panel" "$@" >"$work/file.out" 2>/dev/null
if [[ $status == 124 ]] || ! cmp -s "$work/fifo.out" "$work/file.out"; then
  echo "a FIFO: status $status, and not the output of the file itself"; cat "$work/err"; failed=1
fi
exit $failed
