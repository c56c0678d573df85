#!/usr/bin/env python3
"""The docs cannot drift from the program: every relative link and image in README.md,
CONTRIBUTING.md and docs/guide/ names a file that exists, every #anchor a heading of the file
it points into (as GitHub makes anchors of headings), and the command each guide page starts
with runs as written, in a scratch folder, with the built programs first on the PATH and the
Python module where PYTHONPATH finds it. Fails naming each broken link and each command that
fails, with its output.

Usage: scripts/check-docs.py SOURCE BUILD PYTHON
       (the source tree, a build tree with imggrayscene built in it, and the Python interpreter
       the module was built for)
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```")


def anchors(path):
    """The anchors GitHub makes of a Markdown file's headings: lowercased, punctuation but '-'
    and '_' dropped, spaces as '-', a repeated one numbered -1, -2, ..."""
    made, seen = set(), {}
    fenced = False
    for line in path.read_text().splitlines():
        if FENCE.match(line):
            fenced = not fenced
        if fenced:
            continue
        heading = re.match(r"^#{1,6} (.*)", line)
        if not heading:
            continue
        base = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower()).replace(" ", "-")
        count = seen.get(base, 0)
        seen[base] = count + 1
        made.add(base if count == 0 else f"{base}-{count}")
    return made


def links(path):
    """The relative links of a Markdown file outside its code blocks, with their line numbers."""
    fenced = False
    text = path.read_text()
    # Links may wrap across lines: search the text with code blocks blanked, keeping lines.
    kept = []
    for line in text.splitlines():
        if FENCE.match(line):
            fenced = not fenced
            kept.append("")
            continue
        kept.append("" if fenced else re.sub(r"`[^`]*`", "", line))
    joined = "\n".join(kept)
    for match in LINK.finditer(joined):
        target = match.group(1)
        if re.match(r"^[a-z]+:", target):
            continue
        yield joined.count("\n", 0, match.start()) + 1, target


def first_command(path):
    """The first ```sh block of a page."""
    lines = path.read_text().splitlines()
    for k, line in enumerate(lines):
        if line.strip() == "```sh":
            end = lines.index("```", k + 1)
            return "\n".join(lines[k + 1:end])
    return None


def main():
    source, build, python = (pathlib.Path(argument).resolve() for argument in sys.argv[1:4])
    pages = [source / "README.md", source / "CONTRIBUTING.md"]
    pages += sorted((source / "docs" / "guide").glob("*.md"))
    faults = []
    for page in pages:
        for number, target in links(page):
            file, _, anchor = target.partition("#")
            pointed = (page.parent / file).resolve() if file else page
            where = f"{page.relative_to(source)}:{number}: {target}"
            if not pointed.exists():
                faults.append(f"{where}: no such file")
            elif anchor and pointed.suffix == ".md" and anchor not in anchors(pointed):
                faults.append(f"{where}: no heading makes #{anchor}")
    with tempfile.TemporaryDirectory(prefix="check-docs-") as scratch:
        # python3 is the interpreter the module was built for, whatever else the PATH holds.
        bin_dir = pathlib.Path(scratch) / "bin"
        bin_dir.mkdir()
        (bin_dir / "python3").symlink_to(python)
        environment = dict(os.environ)
        environment["PATH"] = os.pathsep.join(
            [str(bin_dir), str(build / "imggrayscene"), str(build), environment.get("PATH", "")])
        environment["PYTHONPATH"] = str(build / "python")
        for page in sorted((source / "docs" / "guide").glob("*.md")):
            if page.name == "README.md":
                continue
            command = first_command(page)
            if command is None:
                faults.append(f"{page.relative_to(source)}: starts with no command")
                continue
            folder = pathlib.Path(scratch) / page.stem
            folder.mkdir()
            done = subprocess.run(["bash", "-euo", "pipefail", "-c", command], cwd=folder,
                                  env=environment, capture_output=True, text=True)
            if done.returncode != 0:
                faults.append(f"{page.relative_to(source)}: its first command ended with status "
                              f"{done.returncode}:\n{command}\n{done.stdout}{done.stderr}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"docs: the links of {len(pages)} pages resolve, and every guide page's first "
          "command runs")


if __name__ == "__main__":
    main()
