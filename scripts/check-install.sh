#!/usr/bin/env bash
# cmake --install into a scratch prefix: the installed tool writes the ten files, and man finds
# imggraybin(1) under the prefix.
source "$(dirname "$0")/common.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
cmake --install build/release --prefix "$scratch/prefix" >/dev/null
expect_ten_files "$scratch/prefix/bin/imggraybin"
page=$(man -M "$scratch/prefix/share/man" -w imggraybin) || fail "man does not find imggraybin(1)"
man -M "$scratch/prefix/share/man" imggraybin 2>/dev/null | grep -q 'write five built-in grayscale' ||
  fail "imggraybin(1) does not render"
echo "install: bin/imggraybin writes the ten files; man finds $page"
