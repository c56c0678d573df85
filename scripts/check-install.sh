#!/usr/bin/env bash
# The README's install on a fresh release build, made in build/install-check so that the user's
# own build/release is left alone: what `cmake --workflow --preset frames` runs (the release
# configure, the whole build and the frames target), compiled through the cache the Debian
# package's build shares (compile_cached), then `cmake --install` into a scratch prefix. The installed imggraybin writes the ten files, imggrayscene and the Python module render,
# man finds both pages, and the licence, changelog and the picture of the sizes lie beside them.
source "$(dirname "$0")/common.sh"
cd "$root"
build=$root/build/install-check
prefix=$scratch/prefix
rm -rf "$build"
compile_cached
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target all frames >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
expect_ten_files "$prefix/bin/imggraybin"
expect_render "$prefix/bin/imggrayscene"
for program in imggraybin imggrayscene; do
  man -M "$prefix/share/man" -w "$program" >/dev/null || fail "man does not find $program(1)"
  man -M "$prefix/share/man" "$program" 2>/dev/null | grep -q "^NAME" ||
    fail "$program(1) does not render"
done
# The Python module, where Debian's Python 3 finds modules under the prefix.
PYTHONPATH=$prefix/lib/python3/dist-packages /usr/bin/python3 -c '
import imggrayscene
take = imggrayscene.render(frames=(21, 25))
assert take.frames.shape == (5, 120, 160), take.frames.shape
' || fail "the installed Python module does not render"
for doc in copyright changelog.gz sizes.png; do
  [[ -s $prefix/share/doc/imggraybin/$doc ]] || fail "share/doc/imggraybin/$doc is missing"
done
echo "install: bin/imggraybin writes the ten files, bin/imggrayscene renders, the Python module renders; man finds both pages; copyright, changelog and sizes.png installed"
