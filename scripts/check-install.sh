#!/usr/bin/env bash
# The README's sequence on a fresh release build: `cmake --workflow --preset frames`, then
# `cmake --install build/release` into a scratch prefix. The installed tool writes the ten files,
# man finds imggraybin(1) under the prefix, and the licence and changelog lie beside it.
# Removes build/release first, so that nothing an earlier build left there can stand in.
source "$(dirname "$0")/common.sh"
cd "$root"
rm -rf build/release
cmake --workflow --preset frames >/dev/null
cmake --install build/release --prefix "$scratch/prefix" >/dev/null
expect_ten_files "$scratch/prefix/bin/imggraybin"
page=$(man -M "$scratch/prefix/share/man" -w imggraybin) || fail "man does not find imggraybin(1)"
man -M "$scratch/prefix/share/man" imggraybin 2>/dev/null | grep -q 'write five built-in grayscale' ||
  fail "imggraybin(1) does not render"
for doc in copyright changelog.gz; do
  [[ -s $scratch/prefix/share/doc/imggraybin/$doc ]] || fail "share/doc/imggraybin/$doc is missing"
done
echo "install: bin/imggraybin writes the ten files; man finds $page; copyright and changelog installed"
