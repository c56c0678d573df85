#!/usr/bin/env bash
# Static analysis of src/, imggrayscene/ and tests/: imggrayscene's includes held to its layers
# (check-layers.sh), then clang-tidy with .clang-tidy on every core and cppcheck beside it. Fails
# on any finding. Uses the compile commands of the dev preset (configured here if need be).
source "$(dirname "$0")/common.sh"
cd "$root"
"$root/scripts/check-layers.sh"
cmake --preset dev >/dev/null
commands=build/dev/compile_commands.json
jobs=$(nproc)

tidy=$(command -v clang-tidy-14 || command -v clang-tidy) ||
  fail "clang-tidy is missing (Debian package clang-tidy)"
need cppcheck python3
# cppcheck beside clang-tidy: most of its time is one long file, which would leave a core idle.
# Only our sources, as for clang-tidy.
python3 - "$commands" "$root" >"$scratch/compile_commands.json" <<'PY'
import json, sys
commands, root = sys.argv[1], sys.argv[2]
ours = [c for c in json.load(open(commands)) if not c["file"].startswith(root + "/build/")]
json.dump(ours, sys.stdout)
PY
cppcheck --project="$scratch/compile_commands.json" --library=googletest \
  --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 --quiet \
  --suppress=missingIncludeSystem -j "$jobs" >"$scratch/cppcheck.txt" 2>&1 &
cppcheck=$!

# clang-tidy's own database: our sources but the data that imggrayscene generates (the frames'
# tables, src/imggrayNN.cpp, and the stand-in tables the build generates for a test; the
# compiler's warnings check them), largest first, so that the longest files start first and no
# core idles at the end. The programs' code and the tests' shared support are analysed in the
# static analyzer's deep mode. In a test's own file every check runs too, but the analyzer in its
# shallow mode: a GoogleTest body is assertion macros, whose branches use up the deep mode's whole
# budget of paths in every test (three times the time of all the other checks together, for no
# path of the code under test: that code is analysed where it lives).
mkdir "$scratch/tidy" "$scratch/found"
python3 - "$commands" "$root" >"$scratch/tidy/compile_commands.json" <<'PY'
import json, os, re, sys
commands, root = sys.argv[1], sys.argv[2]
ours = [c for c in json.load(open(commands))
        if not c["file"].startswith(root + "/build/")
        and not re.fullmatch(re.escape(root) + r"/src/imggray[0-9]+\.cpp", c["file"])]
for entry in ours:
    if entry["file"].startswith(root + "/tests/") and "/tests/support/" not in entry["file"]:
        entry["command"] += " -Xclang -analyzer-config -Xclang mode=shallow"
ours.sort(key=lambda entry: -os.path.getsize(entry["file"]))
json.dump(ours, sys.stdout)
PY
# Each file once: the frames' writer is compiled twice (the second time over the tests' wide
# tables), and clang-tidy, given a file, analyses it once under the database's last command for
# it, so that listing it twice analysed the same again.
python3 -c 'import json, sys; print("\n".join(dict.fromkeys(e["file"] for e in json.load(open(sys.argv[1])))))' \
  "$scratch/tidy/compile_commands.json" |
  TIDY=$tidy FOUND=$scratch/found DATABASE=$scratch/tidy xargs -P "$jobs" -I{} sh -c \
    '"$TIDY" -p "$DATABASE" -quiet "$1" >"$FOUND/$(echo "$1" | tr / _).txt" 2>&1 || echo "$1" >>"$FOUND/failed"' \
    tidy {}
if [[ -e $scratch/found/failed ]] || grep -E '(warning|error):' "$scratch"/found/*.txt; then
  cat "$scratch"/found/*.txt
  kill "$cppcheck" 2>/dev/null || true
  fail "clang-tidy found problems"
fi
echo "clang-tidy: clean"

wait "$cppcheck" || { cat "$scratch/cppcheck.txt" >&2; fail "cppcheck found problems"; }
echo "cppcheck: clean"
