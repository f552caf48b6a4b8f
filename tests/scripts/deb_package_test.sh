#!/usr/bin/env bash
# The Debian package of this build: cpack makes dla-toolkit_<version>_<arch>.deb
# whose control file names its dependencies (from dpkg-shlibdeps and the
# run-time ones), which holds the programs, the Python module, man pages and
# docs (and not the libraries for programs of others), and whose unpacked
# `dla grow` and Python module grow the aggregate of this build's `dla grow`.
# Lintian, where installed, finds no error or warning.
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=none >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/dla-toolkit_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dla-toolkit ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for dep in libc6 libstdc++6 libgsl27 libpng16-16 zlib1g libplplot17 libboost-json1.81.0 \
  plplot-driver-cairo python3-numpy; do
  [[ ",$depends," == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for f in ./usr/bin/dla ./usr/bin/model ./usr/bin/tools ./usr/bin/clustra-d3-face \
  ./usr/lib/python3/dist-packages/dla/__init__.py ./usr/lib/python3/dist-packages/dla/__init__.pyi \
  ./usr/share/man/man1/dla.1.gz \
  ./usr/share/man/man1/model.1.gz ./usr/share/man/man1/clustra-d2-prob.1.gz \
  ./usr/share/doc/dla-toolkit/copyright ./usr/share/doc/dla-toolkit/changelog.gz \
  ./usr/share/doc/dla-toolkit/README.md; do
  grep -qx "$f" "$work/contents" || fail "$f not in the package"
done
! grep -q -e '^./usr/include/' -e 'libdla_' "$work/contents" || fail "libraries in the package"
grep -q '^./usr/lib/python3/dist-packages/dla/_core.*\.so$' "$work/contents" || fail "no _core"

dpkg-deb -x "$deb" "$work/root"
(cd "$work" && "$work/root/usr/bin/dla" grow --seed 7 --particles 300 --out unpacked >/dev/null &&
  "$build/bin/dla" grow --seed 7 --particles 300 --out built >/dev/null) || fail "dla grow"
cmp -s "$work/unpacked/positions.csv" "$work/built/positions.csv" || fail "positions differ"
PYTHONPATH="$work/root/usr/lib/python3/dist-packages" /usr/bin/python3 -c "
import dla, sys
a = dla.grow(particles=300, seed=7)
rows = open(sys.argv[1]).read().splitlines()[1:]
assert [','.join(map(str, r)) for r in a.positions.tolist()] == rows
assert dla.__file__.startswith(sys.argv[2]), dla.__file__
" "$work/built/positions.csv" "$work/root" || fail "the unpacked Python module"

if command -v lintian >/dev/null; then
  # The test package is left uncompressed to save time; the real one is not.
  lintian --tag-display-limit 0 --suppress-tags uses-no-compression-for-data-tarball "$deb" >"$work/lintian" 2>&1 || true
  ! grep -q -E '^(E|W):' "$work/lintian" || { cat "$work/lintian"; fail "lintian errors or warnings"; }
fi
echo ok
