#!/usr/bin/env python3
"""Times the Python module against the command: rendering a take into arrays against
`imggrayscene render` writing its files, and scoring arrays against scoring the same files
with `imggrayscene score`, at 160 x 120 and 640 x 480, each the median of RUNS runs.

Usage: PYTHONPATH=build/release/python bench/python_module.py [RUNS] [COMMAND]
       (default: 5 runs; the command build/release/imggrayscene/imggrayscene)
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import imggrayscene

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 5
COMMAND = sys.argv[2] if len(sys.argv) > 2 else "build/release/imggrayscene/imggrayscene"


def median_seconds(act):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        act()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def line(what, seconds, frames):
    print(f"{what:<58} {seconds * 1000:9.1f} ms  {frames / seconds:8.1f} frames/s")


def main():
    print(f"imggrayscene {imggrayscene.__version__}, {os.cpu_count()} cores, median of {RUNS}")
    for size, frames in (((160, 120), (1, 60)), ((640, 480), (1, 60))):
        count = frames[1] - frames[0] + 1
        label = f"{size[0]}x{size[1]}, frames {frames[0]}-{frames[1]}"
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "take")
            render_files = [COMMAND, "render", "--size", f"{size[0]}x{size[1]}",
                            f"{frames[0]}-{frames[1]}", out]

            def command_render():
                subprocess.run(render_files, check=True, stdout=subprocess.DEVNULL)

            line(f"render, command writing files, {label}", median_seconds(command_render), count)
            take = imggrayscene.render(frames=frames, size=size)
            line(f"render into arrays, {label}",
                 median_seconds(lambda: imggrayscene.render(frames=frames, size=size)), count)
            line(f"iterframes, a batch of 8 at a time, {label}",
                 median_seconds(lambda: sum(1 for _ in imggrayscene.iterframes(
                     frames=frames, size=size, batch=8))), count)

            masks = np.where(take.labels == 255, 255, 0).astype(np.uint8)
            mask_files = [os.path.join(out, "masks", f"gt{n:06d}.png") for n in range(frames[0], frames[1] + 1)]
            flow_files = [os.path.join(out, "flow", f"{n:02d}-{n + 1:02d}.flo") for n in range(frames[0], frames[1])]
            line(f"score masks, command on the files, {label}", median_seconds(lambda: subprocess.run(
                [COMMAND, "score", "masks", "--json", *mask_files], check=True,
                stdout=subprocess.DEVNULL)), count)
            line(f"score_masks on arrays, {label}",
                 median_seconds(lambda: imggrayscene.score_masks(masks, truth=take)), count)
            line(f"score flow, command on the files, {label}", median_seconds(lambda: subprocess.run(
                [COMMAND, "score", "flow", "--json", *flow_files], check=True,
                stdout=subprocess.DEVNULL)), count - 1)
            line(f"score_flow on arrays, {label}",
                 median_seconds(lambda: imggrayscene.score_flow(take.flow, truth=take)), count - 1)


if __name__ == "__main__":
    main()
