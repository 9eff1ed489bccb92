#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into temporary prefixes, whole and by component, and
# checks the package as a distribution and a host see it:
#   - where each file lies, and which component brings it;
#   - what the shared library exports: one version node, and only the
#     library's own classes and functions;
#   - the version in version.h, the soname, scrpanel.pc, the CMake package
#     and `scrpanel --version` agree;
#   - every header compiles on its own under a strict host's warnings;
#   - a host builds against it through find_package, through pkg-config, and
#     with the source tree added as a subproject;
#   - a static build installed beside the shared one keeps its own targets;
#   - the host example (examples/host) builds against it and runs.
#   check_install.sh BUILD_DIR SOURCE_DIR [GENERATOR]
# The consumers are configured with GENERATOR, that of the build under test,
# or with CMake's default when it is not given.
set -euo pipefail
build_dir=$1
source_dir=$2
generator=()
if [[ -n ${3:-} ]]; then generator=(-G "$3"); fi
# Configures a consumer with that generator.
configure() { cmake ${generator[@]+"${generator[@]}"} "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name scrpanel.pc -path '*/pkgconfig/*' -print -quit)")
libdir=${libdir%/pkgconfig}
[[ -d $libdir ]] || { echo "FAIL: no scrpanel.pc installed" >&2; exit 1; }
version=$(sed -n 's/^#define SCRPANEL_VERSION_STRING "\(.*\)"$/\1/p' "$prefix/include/scrpanel/version.h")
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || { echo "FAIL: no version in version.h" >&2; exit 1; }
major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]}
if ((major == 0)); then soversion=$major.$minor; else soversion=$major; fi

# Files by component: runtime for the machine that runs hosts and the
# program, development for the one that builds hosts.
runtime_files=(
  "${libdir#"$prefix"/}/libscrpanel.so.$version"
  "${libdir#"$prefix"/}/libscrpanel.so.$soversion"
  bin/scrpanel
  share/man/man1/scrpanel.1
  share/bash-completion/completions/scrpanel
  share/doc/scrpanel/LICENSE
)
development_files=(
  "${libdir#"$prefix"/}/libscrpanel.so"
  "${libdir#"$prefix"/}/pkgconfig/scrpanel.pc"
  "${libdir#"$prefix"/}/cmake/scrpanel/scrpanel-config.cmake"
  "${libdir#"$prefix"/}/cmake/scrpanel/scrpanel-config-version.cmake"
  include/scrpanel/scrpanel.h
  include/scrpanel/version.h
  include/scrpanel/Export.h
  include/scrpanel/platform/IString.h
)
for component in runtime development; do
  cmake --install "$build_dir" --prefix "$work/$component" --component "$component" >/dev/null
done
for file in "${runtime_files[@]}"; do
  [[ -e $prefix/$file || -L $prefix/$file ]] || fail "not installed: $file"
  [[ -e $work/runtime/$file || -L $work/runtime/$file ]] || fail "not in the runtime component: $file"
  [[ ! -e $work/development/$file ]] || fail "in the development component too: $file"
done
for file in "${development_files[@]}"; do
  [[ -e $prefix/$file || -L $prefix/$file ]] || fail "not installed: $file"
  [[ -e $work/development/$file || -L $work/development/$file ]] ||
    fail "not in the development component: $file"
  [[ ! -e $work/runtime/$file && ! -L $work/runtime/$file ]] || fail "in the runtime component too: $file"
done
if find "$prefix/include" -name '*Internal.h' | grep -q .; then
  fail "internal headers are installed: $(find "$prefix/include" -name '*Internal.h')"
fi

# The exports. Every defined dynamic symbol lies in the one version node, and
# none belongs to the standard library or to an internal namespace. The
# argument lists and template arguments are taken out first: the interface
# may take a std::string, but not export a std:: function.
library=$libdir/libscrpanel.so.$version
soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
[[ $soname == "libscrpanel.so.$soversion" ]] || fail "soname is '$soname', expected libscrpanel.so.$soversion"
symbols=$(nm -D --defined-only "$library" | awk '{ print $3 }')
node=SCRPANEL_$soversion # named after the soname
unversioned=$(grep -v -x -F -e "$node" <<<"$symbols" | grep -v -E "@@${node//./\\.}$" || true)
[[ -z $unversioned ]] || fail "exported outside the version node $node:"$'\n'"$unversioned"
leaks=$(sed "s/@@${node//./\\.}\$//" <<<"$symbols" | c++filt | perl -ne '
  chomp; my $whole = $_; my $name = $_;
  $name =~ s/^(vtable|VTT|typeinfo|typeinfo name|guard variable|construction vtable) for //;
  $name =~ s/^(non-)?virtual thunk to //;
  $name =~ s/operator(<<=?|>>=?|<=>|<=|>=|->\*?|<|>|\(\))/operator/g;
  1 while $name =~ s/<[^<>]*>//g;
  my $internal = $whole =~ /\(anonymous namespace\)|\bdetail::/;
  1 while $name =~ s/\([^()]*\)//g;
  print "$whole\n" if $internal || $name =~ /(^|[\s:*&])(std|__gnu_cxx|__cxxabiv1)::|^std::/;')
[[ -z $leaks ]] || fail "exported symbols that are not the library's own:"$'\n'"$leaks"
# Each class of the interface is named in the version script, which lists
# them one by one: a class left out would export nothing.
for class in $(grep -rhoE '(class|struct) SCRPANEL_API [A-Za-z0-9_]+' "$prefix/include/scrpanel" |
  awk '{ print $3 }' | sort -u); do
  grep -qE "^ +(scrpanel::)?$class::\\[a-z\\]\\*;" "$source_dir/cmake/scrpanel.map.in" ||
    fail "the version script cmake/scrpanel.map.in does not name the class $class"
done
# The check above must see the library's own interface.
grep -q 'IString' <<<"$(c++filt <<<"$symbols")" || fail "IString is not exported"

# The program and the library report one version. Built for a prefix whose
# library folder the loader searches, the program has no search path of
# its own, and the loader is told where this temporary prefix keeps it.
program_libraries=
readelf -d "$prefix/bin/scrpanel" | grep -q '(RUNPATH)' || program_libraries=$libdir
program_version=$(LD_LIBRARY_PATH=$program_libraries "$prefix/bin/scrpanel" --version 2>&1 || true)
[[ $program_version == "scrpanel $version" ]] || fail "scrpanel --version says '$program_version', version.h $version"

# find_package: the version asked for is found while at the same minor
# version (0.x) or major version (from 1.0); an older minor is refused.
export LD_LIBRARY_PATH=$libdir
if configure -S "$source_dir/tests/install/consumer" -B "$work/cmake-build" \
  -DCMAKE_PREFIX_PATH="$prefix" -DSCRPANEL_WANTED="$major.$minor" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake-build" >>"$work/cmake.log" 2>&1; then
  said=$("$work/cmake-build/consumer") || fail "the find_package consumer failed"
  [[ $said == "$version $((major * 10000 + minor * 100 + ${version##*.}))" ]] ||
    fail "the find_package consumer says '$said'"
else
  cat "$work/cmake.log" >&2
  fail "no host builds through find_package"
fi
if ((major == 0 && minor > 0)); then
  older=$major.$((minor - 1))
  if configure -S "$source_dir/tests/install/consumer" -B "$work/cmake-older" \
    -DCMAKE_PREFIX_PATH="$prefix" -DSCRPANEL_WANTED="$older" >/dev/null 2>&1; then
    fail "find_package(scrpanel $older) accepts $version, whose ABI differs"
  fi
fi

# The host example, built from the installed package, draws a shipped panel
# and takes it down.
if configure -S "$source_dir/examples/host" -B "$work/host-build" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/host.log" 2>&1 &&
  cmake --build "$work/host-build" >>"$work/host.log" 2>&1; then
  said=$("$work/host-build/panel_host" "$source_dir/examples/address") ||
    fail "the host example failed on the address panel"
  grep -q '^street is "Dam"$' <<<"$said" || fail "the host example did not fill the fields: $said"
  grep -q "^integer house: '7' accepted, \"17\"$" <<<"$said" ||
    fail "the host example's validator did not judge the key: $said"
  grep -q '^dump: <entry$' <<<"$said" || fail "the host example wrote no dump: $said"
  grep -q '^labels left on the canvas: 0$' <<<"$said" ||
    fail "the host example left labels behind: $said"
else
  cat "$work/host.log" >&2
  fail "the host example does not build from the installed package"
fi

# pkg-config, with the prefix moved to where the test installed.
pc=(env PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --define-variable=prefix="$prefix")
[[ $("${pc[@]}" --modversion scrpanel) == "$version" ]] || fail "scrpanel.pc has another version"
cflags=$("${pc[@]}" --cflags scrpanel)
[[ $cflags != *-std=* ]] || fail "scrpanel.pc's Cflags set the language standard: $cflags"
[[ $("${pc[@]}" --static --libs scrpanel) == *-lregina* ]] ||
  fail "scrpanel.pc has no Libs.private for a static link"
grep -q "^prefix=/" "$libdir/pkgconfig/scrpanel.pc" || fail "scrpanel.pc does not state its prefix"
# A compiler held to an older standard is told so in plain words.
# shellcheck disable=SC2046
said=$(c++ -std=c++14 -fsyntax-only -x c++ - $("${pc[@]}" --cflags scrpanel) 2>&1 \
  <<<'#include <scrpanel/scrpanel.h>' || true)
grep -q 'scrpanel needs C++17 or later' <<<"$said" ||
  fail "scrpanel.h compiled as C++14 does not say that it needs C++17: $said"
# Every installed header compiles on its own (twice in one unit, for its
# guard) under the warnings a strict host builds with, as C++17 and C++20,
# with the standard library's assertions or debug mode, with c++ and with
# clang++ where it is installed: a host's -Werror must not stop at them.
# compile_header COMPILER STANDARD DEFINE HEADER: its messages, if any.
compile_header() {
  printf '#include <%s>\n#include <%s>\n' "$4" "$4" |
    "$1" "-std=$2" "$3" -I"$prefix/include" -Wall -Wextra -Wpedantic -Wshadow -Wconversion \
      -Wold-style-cast -Werror -fsyntax-only -x c++ - 2>&1 ||
    echo "FAIL: $4 does not compile alone with $1 -std=$2 $3 and a strict host's warnings"
}
export -f compile_header
export prefix
compilers=(c++)
if command -v clang++ >/dev/null; then compilers+=(clang++); fi
headers=$(cd "$prefix/include" && find scrpanel -name '*.h' | sort)
for compiler in "${compilers[@]}"; do
  for build in "c++17 -D_GLIBCXX_ASSERTIONS" "c++20 -D_GLIBCXX_DEBUG"; do
    # shellcheck disable=SC2086
    said=$(xargs -n 1 -P 2 bash -c 'compile_header "$@"' _ "$compiler" $build <<<"$headers")
    [[ -z $said ]] || fail "the installed headers warn under a host's flags:"$'\n'"$said"
  done
done

# shellcheck disable=SC2046
if c++ -std=c++17 "$source_dir/tests/install/consumer/main.cpp" -o "$work/pkg-consumer" \
  $("${pc[@]}" --cflags --libs scrpanel); then
  "$work/pkg-consumer" >/dev/null || fail "the pkg-config consumer failed"
else
  fail "no host builds through pkg-config"
fi

# The README's small host, as it stands there, built through pkg-config and
# run from the top of the tree, where its example panel is.
sed -n '/^## A small host$/,/^## /{/^```cpp$/,/^```$/{/^```/!p}}' "$source_dir/README.md" \
  >"$work/readme-host.cpp"
# shellcheck disable=SC2046
if [[ -s $work/readme-host.cpp ]] &&
  c++ -std=c++17 "$work/readme-host.cpp" -o "$work/readme-host" $("${pc[@]}" --cflags --libs scrpanel) \
    2>"$work/readme-host.log"; then
  said=$(cd "$source_dir" && "$work/readme-host") || fail "the README's host failed"
  grep -q '^entry is 40 wide$' <<<"$said" || fail "the README's host says: $said"
else
  cat "$work/readme-host.log" >&2 2>/dev/null
  fail "the README's small host does not build from the installed package"
fi

# add_subdirectory, with no build type given. The vendoring project asks for
# the install rules, with a prefix that has a blank in it.
vendored="$work/vendored prefix"
if configure -S "$source_dir/tests/install/subproject" -B "$work/subproject" \
  -DSCRPANEL_SOURCE="$source_dir" -DSCRPANEL_INSTALL=ON -DCMAKE_INSTALL_PREFIX="$vendored" \
  >"$work/subproject.log" 2>&1 &&
  cmake --build "$work/subproject" >>"$work/subproject.log" 2>&1; then
  LD_LIBRARY_PATH=$work/subproject/scrpanel "$work/subproject/consumer" >/dev/null ||
    fail "the add_subdirectory consumer failed"
else
  tail -n 30 "$work/subproject.log" >&2
  fail "no host builds with scrpanel as a subproject"
fi

# pkg-config splits its answer at blanks as a shell does, as make passes it
# on: a blank in the prefix must come out escaped, or -I and -L name folders
# that do not exist.
if cmake --install "$work/subproject" >/dev/null; then
  vendored_pc=$(find "$vendored" -name scrpanel.pc -print -quit)
  eval "flags=($(PKG_CONFIG_PATH=${vendored_pc%/*} pkg-config --cflags --libs scrpanel))"
  if c++ -std=c++17 "$source_dir/tests/install/consumer/main.cpp" -o "$work/vendored-consumer" \
    "${flags[@]}" 2>"$work/vendored.log"; then
    LD_LIBRARY_PATH=${vendored_pc%/pkgconfig/*} "$work/vendored-consumer" >/dev/null ||
      fail "the pkg-config consumer of a prefix with a blank failed"
  else
    cat "$work/vendored.log" >&2
    fail "scrpanel.pc of the prefix '$vendored' gives no flags a compiler can use: ${flags[*]}"
  fi
else
  fail "the subproject does not install into '$vendored'"
fi

# A static build installed beside the shared one: each keeps its targets, a
# host gets the shared library unless it asks for the component static, and
# the static one is refused where it is not installed.
# consume NAME COMPONENTS...: builds the consumer as NAME; its libraries.
consume() {
  local name=$1
  shift
  configure -S "$source_dir/tests/install/consumer" -B "$work/$name" -DCMAKE_PREFIX_PATH="$prefix" \
    -DSCRPANEL_COMPONENTS="$*" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/$name" >>"$work/$name.log" 2>&1 &&
    "$work/$name/consumer" >/dev/null &&
    readelf -d "$work/$name/consumer" | awk '/\(NEEDED\)/ { gsub(/[][]/, "", $NF); print $NF }'
}
if consume static-alone static >/dev/null; then
  fail "find_package(scrpanel COMPONENTS static) accepts a prefix without the static library"
fi
if configure -S "$source_dir" -B "$work/static-build" -DBUILD_SHARED_LIBS=OFF \
  -DSCRPANEL_BUILD_TESTS=OFF -DSCRPANEL_BUILD_TOOLS=OFF -DSCRPANEL_BUILD_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_LIBDIR="${libdir#"$prefix"/}" >"$work/static.log" 2>&1 &&
  cmake --build "$work/static-build" --target scrpanel --parallel 2 >>"$work/static.log" 2>&1 &&
  cmake --install "$work/static-build" --prefix "$prefix" >>"$work/static.log" 2>&1; then
  for asked in "" shared static; do
    if ! libraries=$(consume "both-${asked:-default}" $asked); then
      cat "$work/both-${asked:-default}.log" >&2
      fail "no host builds beside both libraries with COMPONENTS '$asked'"
    elif [[ $asked == static ]]; then
      ! grep -qF libscrpanel.so <<<"$libraries" ||
        fail "COMPONENTS static links the shared library: $libraries"
    else
      grep -qxF "libscrpanel.so.$soversion" <<<"$libraries" ||
        fail "COMPONENTS '$asked' does not link the shared library beside the static one: $libraries"
    fi
  done
else
  tail -n 30 "$work/static.log" >&2
  fail "the static library does not build and install beside the shared one"
fi

((failures == 0)) || exit 1
echo "install: components, exports, version and the consumers checked"
