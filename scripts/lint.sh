#!/usr/bin/env bash
# Static analysis of src/, imggrayscene/ and tests/: imggrayscene's includes held to its layers
# (check-layers.sh), clang-tidy with .clang-tidy, then cppcheck. Fails on any finding. Uses the compile commands of the dev preset (configured here if need be).
source "$(dirname "$0")/common.sh"
cd "$root"
"$root/scripts/check-layers.sh"
cmake --preset dev >/dev/null
commands=build/dev/compile_commands.json
jobs=$(nproc)

tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy) ||
  fail "run-clang-tidy is missing (Debian package clang-tidy)"
need cppcheck python3
# The programs' code and the tests' shared support are analysed in the static analyzer's deep
# mode. In a test's own file every check runs too, but the analyzer in its shallow mode: a
# GoogleTest body is assertion macros, whose branches use up the deep mode's whole budget of
# paths in every test (three times the time of all the other checks together, for no path of
# the code under test: that code is analysed where it lives).
"$tidy" -p build/dev -j "$jobs" -quiet "^$root/(src|imggrayscene|tests/support)/" \
  >"$scratch/tidy.txt" 2>&1 || { cat "$scratch/tidy.txt"; fail "clang-tidy found problems"; }
"$tidy" -p build/dev -j "$jobs" -quiet -extra-arg=-Xclang -extra-arg=-analyzer-config \
  -extra-arg=-Xclang -extra-arg=mode=shallow "^$root/tests/(?!support/)" \
  >>"$scratch/tidy.txt" 2>&1 || { cat "$scratch/tidy.txt"; fail "clang-tidy found problems"; }
if grep -E '(warning|error):' "$scratch/tidy.txt"; then
  fail "clang-tidy found problems"
fi
echo "clang-tidy: clean"

# Only our sources: the stand-in tables that the build generates for a test are data.
python3 - "$commands" "$root" >"$scratch/compile_commands.json" <<'PY'
import json, sys
commands, root = sys.argv[1], sys.argv[2]
ours = [c for c in json.load(open(commands)) if not c["file"].startswith(root + "/build/")]
json.dump(ours, sys.stdout)
PY
cppcheck --project="$scratch/compile_commands.json" --library=googletest \
  --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 --quiet \
  --suppress=missingIncludeSystem -j "$jobs"
echo "cppcheck: clean"
