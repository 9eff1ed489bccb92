#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares the ABI of a built libscrpanel.so with the last release's, with
# abigail-tools, and fails on a break that the version and CHANGELOG.md do not
# announce.
#   .ci/abi_check.sh BUILD_DIR [CHANGELOG]
# The last release is the newest section of CHANGELOG.md below the current
# version that names its commit, "## 0.1.0 (commit f02ff6f)". That commit's
# library is built once from `git archive` under build/abi/<commit>/ (with
# the compiler and build type of BUILD_DIR) and its ABI kept there.
# A break (abidiff: an incompatible change) is announced when
#   - the version that compatibility rests on has changed: MAJOR.MINOR while
#     at 0.x, MAJOR from 1.0 on;
#   - the soname has changed with it;
#   - the current version's section of CHANGELOG.md has a bullet naming the
#     ABI (the word "ABI").
# Added interfaces need no announcement. The standard library's templates
# that releases before 0.2 exported by accident are left out of the
# comparison.
set -euo pipefail
build_dir=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
changelog=${2:-$source_dir/CHANGELOG.md}
fail() {
  echo "abi: FAIL: $*" >&2
  exit 1
}
for tool in abidw abidiff git objdump; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (abigail-tools, git, binutils)"
done

# The current version, as the build states it.
header=$build_dir/include/scrpanel/version.h
[[ -f $header ]] || fail "no $header: is $1 a build of scrpanel?"
version_part() { sed -n "s/^#define SCRPANEL_VERSION_$1 \([0-9]*\)$/\1/p" "$header"; }
current=$(version_part MAJOR).$(version_part MINOR).$(version_part PATCH)
[[ $current =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no version in $header"

# The CHANGELOG: the current version's section, and the last release.
[[ -f $changelog ]] || fail "no $changelog"
section=$(awk -v version="$current" '
  /^## / { inside = ($2 == version); next }
  inside { print }' "$changelog")
grep -qE "^## ${current//./\\.}( |$)" "$changelog" || fail "$changelog has no section '## $current'"
release_line=$(awk -v version="$current" '
  /^## / && $2 != version && /\(commit [0-9a-f]+\)/ { print; exit }' "$changelog")
[[ -n $release_line ]] || fail "$changelog names no released version with its commit, as '## 0.1.0 (commit f02ff6f)'"
baseline_version=$(awk '{ print $2 }' <<<"$release_line")
baseline_commit=$(sed -E 's/.*\(commit ([0-9a-f]+)\).*/\1/' <<<"$release_line")
commit=$(git -C "$source_dir" rev-parse --verify --quiet "$baseline_commit^{commit}") ||
  fail "commit $baseline_commit ($baseline_version) is not in this clone; a shallow clone needs 'git fetch --unshallow'"

# The baseline's library, built and described once per commit, compiler and
# build type.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
compiler=$(cache_value CMAKE_CXX_COMPILER)
build_type=$(cache_value CMAKE_BUILD_TYPE)
key=$(printf '%s\n' "$commit" "$("$compiler" --version | head -n1)" "$build_type" | sha256sum | cut -c1-16)
cache=$source_dir/build/abi/$baseline_version-$key
if [[ ! -f $cache/baseline.abi ]]; then
  echo "abi: building $baseline_version ($commit) under $cache"
  rm -rf "$cache"
  mkdir -p "$cache/source"
  git -C "$source_dir" archive "$commit" | tar -x -C "$cache/source"
  cmake -S "$cache/source" -B "$cache/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_BUILD_TYPE="$build_type" -DSCRPANEL_BUILD_TESTS=OFF -DSCRPANEL_BUILD_TOOLS=OFF \
    -DSCRPANEL_BUILD_BENCHMARKS=OFF >"$cache/configure.log" 2>&1 ||
    { tail -n 30 "$cache/configure.log"; fail "the baseline does not configure"; }
  cmake --build "$cache/build" --target scrpanel >"$cache/build.log" 2>&1 ||
    { tail -n 30 "$cache/build.log"; fail "the baseline does not build"; }
  cmake --install "$cache/build" --prefix "$cache/prefix" >/dev/null
  library=$(find "$cache/prefix" -name 'libscrpanel.so.*' -type f | head -n1)
  abidw --headers-dir "$cache/prefix/include" --drop-private-types --out-file "$cache/abi.tmp" "$library"
  objdump -p "$library" | awk '$1 == "SONAME" { print $2 }' >"$cache/soname"
  mv "$cache/abi.tmp" "$cache/baseline.abi"
  rm -rf "$cache/source" "$cache/build"
fi
baseline_soname=$(cat "$cache/soname")

# The current library, as it installs.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" --component runtime >/dev/null
cmake --install "$build_dir" --prefix "$work/prefix" --component development >/dev/null
library=$(find "$work/prefix" -name "libscrpanel.so.$current" -type f | head -n1)
[[ -n $library ]] || fail "the build installs no libscrpanel.so.$current"
soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
abidw --headers-dir "$work/prefix/include" --drop-private-types --out-file "$work/current.abi" "$library"

cat >"$work/suppressions" <<'SUPPRESSIONS'
[suppress_function]
  name_regexp = ^(std|__gnu_cxx)::
[suppress_function]
  symbol_name_regexp = ^_Z(Z|N|K)*(St|9__gnu_cxx)
[suppress_variable]
  name_regexp = ^(std|__gnu_cxx)::
[suppress_variable]
  symbol_name_regexp = ^_Z(Z|N|K)*(St|9__gnu_cxx)
SUPPRESSIONS
status=0
abidiff --suppressions "$work/suppressions" "$cache/baseline.abi" "$work/current.abi" \
  >"$work/report" 2>&1 || status=$?
if ((status & 3)); then
  cat "$work/report"
  fail "abidiff could not compare (status $status)"
fi

line() { # VERSION: what compatibility rests on
  local major=${1%%.*} rest=${1#*.}
  if ((major == 0)); then echo "$major.${rest%%.*}"; else echo "$major"; fi
}
if ((status & 8)); then
  echo "abi: $current breaks the ABI of $baseline_version ($commit):"
  head -n 200 "$work/report"
  [[ $(line "$current") != "$(line "$baseline_version")" ]] ||
    fail "an incompatible change while the version stays $(line "$current").x: raise the $( (( ${current%%.*} == 0 )) && echo minor || echo major) version and announce the break in $changelog"
  [[ $soname != "$baseline_soname" ]] || fail "the ABI breaks but the soname stays $soname"
  grep -qE '^[-*] .*\bABI\b' <<<"$section" ||
    fail "the ABI breaks, but the section '## $current' of $changelog has no bullet that names the ABI"
  echo "abi: the break is announced: version $current, soname $soname, and in $changelog"
elif ((status & 4)); then
  echo "abi: $current changes the ABI of $baseline_version compatibly:"
  head -n 60 "$work/report"
else
  echo "abi: $current has the ABI of $baseline_version ($commit)"
fi
