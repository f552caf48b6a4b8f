#!/usr/bin/env bash
# The installed toolkit as programs of others use it: `cmake --install` into
# an empty prefix, then the consumer project (tests/consumer) found through
# find_package(dla CONFIG) and linked with dla::analysis, and the same
# program compiled with pkg-config's flags; both built and run.
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in include/dla/analysis/box_count_table.hpp include/dla/error/expected.hpp; do
  [ -f "$work/prefix/$f" ] || fail "$f not installed"
done
[ ! -e "$work/prefix/include/dla/analysis/test_shapes.hpp" ] || fail "a test header was installed"
libdir=$(cd "$work/prefix" && ls -d lib*/libdla_analysis.so | xargs dirname)
for lib in libdla_analysis.a libdla_analysis.so libdla_memory.so; do
  [ -e "$work/prefix/$libdir/$lib" ] || fail "$libdir/$lib not installed"
done

expected="rows 62, first w 63 n 4"
cmake -S "$source/tests/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$work/consumer" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
got=$("$work/consumer/consumer")
[ "$got" = "$expected" ] || fail "cmake consumer printed '$got', not '$expected'"
# The program runs against the installed shared library, not a copy in it.
# (ldd's output is read whole first: grep -q leaving at its first match could
# end ldd by SIGPIPE, which pipefail would count as a failure.)
linked=$(ldd "$work/consumer/consumer")
grep -q "$work/prefix/$libdir/libdla_analysis.so" <<<"$linked" ||
  fail "not linked with the installed libdla_analysis.so: $linked"

export PKG_CONFIG_PATH="$work/prefix/$libdir/pkgconfig"
# shellcheck disable=SC2046
g++ -O1 -o "$work/pc-consumer" "$source/tests/consumer/main.cpp" $(pkg-config --cflags --libs dla) \
  -Wl,-rpath,"$work/prefix/$libdir" || fail "pkg-config build"
got=$("$work/pc-consumer")
[ "$got" = "$expected" ] || fail "pkg-config consumer printed '$got', not '$expected'"
echo ok
