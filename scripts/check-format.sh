#!/usr/bin/env bash
# Fails if any C++ file differs from what clang-format makes of it with .clang-format.
# The generated frame tables are left out: they keep 16 values to a line, one tenth of an image
# row, where clang-format would pack them by width.
source "$(dirname "$0")/common.sh"
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -vE '^src/imggray2[1-5]\.cpp$')
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files clean"
