#!/usr/bin/env bash
# Times `imggrayscene score boxes` on results files with a new id for every box, as a detector's
# output scored as tracks, or the "no association" baseline, gives: 60 frames of 1,000 boxes
# (60,000 ids) and of 10,000 boxes (600,000 ids), the boxes spread over the picture and a tenth
# of them around the car. Prints the time and peak memory (resident) of each, and the machine's
# cores. Needs hyperfine (Debian package hyperfine) and GNU time (package time).
#
# Usage: bench/scoring_manyids.sh [RUNS]    (default: 5 timed runs of each file)
source "$(dirname "$0")/imggrayscene_common.sh"
runs=${1:-5}

# The car's boxes, from a render's own gt.txt: every tenth box of a frame lies within a few
# pixels of the car's, the others anywhere in the picture.
"$scene" render 1-60 "$work/pass" >/dev/null
for boxes in 1000 10000; do
  awk -F, -v boxes="$boxes" '
    { left[$1] = $3; top[$1] = $4; width[$1] = $5; height[$1] = $6 }
    END {
      id = 1
      for (frame = 1; frame <= 60; ++frame) {
        for (k = 0; k < boxes; ++k) {
          if (k % 10 == 0) {
            x = left[frame] + (k / 10) % 9 - 4; y = top[frame] + (k / 90) % 5 - 2
            w = width[frame]; h = height[frame]
          } else {
            x = (k * 37) % 170 - 10; y = (k * 53) % 125 - 5; w = 10 + k % 30; h = 8 + k % 20
          }
          printf "%d,%d,%d,%d,%d,%d,1,-1,-1,-1\n", frame, id++, x, y, w, h
        }
      }
    }' "$work/pass/mot/gt/gt.txt" >"$work/ids$((60 * boxes)).txt"
done

cd "$work"
hyperfine --warmup 1 --runs "$runs" \
  --command-name "score boxes: 60 frames x 1,000 boxes, 60,000 ids" \
  "$scene score boxes ids60000.txt >/dev/null" \
  --command-name "score boxes: 60 frames x 10,000 boxes, 600,000 ids" \
  "$scene score boxes ids600000.txt >/dev/null"
for ids in 60000 600000; do
  /usr/bin/time -f "score boxes, $ids ids: %e s, peak memory %M kB" \
    "$scene" score boxes "ids$ids.txt" 2>&1 >/dev/null | tail -n 1
done
echo "bench: $(nproc) cores"
