#!/usr/bin/env bash
# Writes docs/report.png, the picture of a report in docs/guide/scoring.md: OpenCV's MOG2 on the whole pass
# (methods/passoutputs.py), scored with --report, the page opened in headless Chromium and its
# top captured. Needs python3-opencv and chromium (Debian packages); uses the release build.
#
# Usage: scripts/report-picture.sh
source "$(dirname "$0")/common.sh"
cd "$root"
command -v chromium >/dev/null || fail "chromium is missing (apt-get install chromium)"
cmake --preset release >/dev/null
cmake --build --preset release --target imggrayscene >/dev/null
scene=$root/build/release/imggrayscene/imggrayscene
"$scene" render 1-60 "$scratch/pass" >/dev/null
/usr/bin/python3 methods/passoutputs.py "$scratch/pass" "$scratch/out" >/dev/null
# The command docs/guide/scoring.md shows, run where it says: beside the out/ folder.
(cd "$scratch" && "$scene" score masks --report report.html out/mog2/*.png >/dev/null)
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$scratch/profile" \
  --window-size=1100,1380 --screenshot="$root/docs/report.png" "file://$scratch/report.html" \
  >/dev/null 2>&1 || fail "chromium could not take the screenshot"
echo "report-picture: docs/report.png written"
