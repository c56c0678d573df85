#!/usr/bin/env bash
# Holds imggrayscene's includes to its layers: a file in imggrayscene/FOLDER/ may include headers
# of FOLDER itself and of the folders its CMakeLists.txt names after USES, and no other; cli/ those
# the program's CMakeLists.txt says it uses. Fails naming each include that runs the wrong way.
source "$(dirname "$0")/common.sh"
cd "$root/imggrayscene"
python3 - <<'PY'
import pathlib, re, sys
uses = {}
for lists in pathlib.Path(".").glob("*/CMakeLists.txt"):
    text = " ".join(lists.read_text().split())
    match = re.search(r"\bUSES ([a-z ]+)\)", text)
    uses[lists.parent.name] = set(match.group(1).split()) if match else set()
uses["cli"] = {"report", "scoring", "dataset", "pass", "render", "readers", "scene", "support"}
wrong = []
for source in sorted(pathlib.Path(".").glob("*/*.[ch]*")):
    folder = source.parent.name
    for number, line in enumerate(source.read_text().splitlines(), 1):
        include = re.match(r'#include "([a-z]+)/', line)
        if include and include.group(1) != folder and include.group(1) not in uses[folder]:
            wrong.append(f"imggrayscene/{source}:{number}: {folder} includes {include.group(1)}")
for line in wrong:
    print(line, file=sys.stderr)
if wrong:
    sys.exit(1)
print(f"layers: {len(uses)} folders, every include runs down")
PY
