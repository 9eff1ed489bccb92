#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one libFuzzer target for a bounded time, from its seed corpus and its
# saved regression inputs. A crash, a leak, a timeout or a sanitizer report
# fails the run, and the input that caused it is left as
# ARTIFACTS/<name>-crash-* (or -leak-, -timeout-) for fuzz/regressions/<name>/.
#   run_fuzzer.sh FUZZER NAME SECONDS SOURCE_DIR ARTIFACTS
set -euo pipefail
fuzzer=$1 name=$2 seconds=$3 source_dir=$4 artifacts=$5
seeds=()
for folder in "$source_dir/fuzz/corpus/$name" "$source_dir/fuzz/regressions/$name"; do
  if [[ -d $folder ]]; then seeds+=("$folder"); fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
log=$artifacts/$name.log
echo "fuzzing $name for ${seconds}s"
# Small inputs keep the fuzzers fast: a longer seed (some regression inputs
# are a megabyte) is cut to max_len here; the replay tests read it whole.
if ! "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=0 -artifact_prefix="$artifacts/$name-" "$scratch" "${seeds[@]}" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzzer $name found a fault (input under $artifacts/$name-*)" >&2
  exit 1
fi
echo "fuzzing $name: no findings"
