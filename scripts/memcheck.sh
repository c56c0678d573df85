#!/usr/bin/env bash
# valgrind's memcheck over a dynamically linked build (memcheck tracks the heap only where it
# can replace malloc): a clean run and a run that fails at an open, with no errors and no leaks.
source "$(dirname "$0")/common.sh"
cd "$root"
cmake --preset dynamic >/dev/null
cmake --build --preset dynamic >/dev/null
memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all
  --errors-for-leak-kinds=all)

mkdir "$scratch/clean"
(cd "$scratch/clean" && "${memcheck[@]}" "$root/build/dynamic/imggraybin") ||
  fail "memcheck: clean run failed ($?)"

mkdir -p "$scratch/blocked/imggray23_uchar.bin"
status=0
(cd "$scratch/blocked" && "${memcheck[@]}" "$root/build/dynamic/imggraybin" 2>"$scratch/err") ||
  status=$?
[[ $status == 255 && $(cat "$scratch/err") == "imggray23_uchar.bin open failed" ]] ||
  { cat "$scratch/err"; fail "memcheck: failing run ended with $status"; }
echo "memcheck: no errors, no leaks, in a clean run and a failed one"
