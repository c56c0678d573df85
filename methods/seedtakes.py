"""What the scripts that render seeds' takes share, without OpenCV: their command line
(IMGGRAYSCENE [SEEDS] [SIZE] [FRAMES]) and the reading of a render's Middlebury .flo fields."""
import os
import sys

import numpy as np


def seedoptions(script):
    """The program, the seeds (default 1-10), the size (default 320x240) and the take's first and
    last frames (default 1-40) the command line asks for, as (program, seeds, size, first, last);
    None, with the usage line of `script` printed, where it is not one."""
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print(f"usage: {script} IMGGRAYSCENE [SEEDS] [SIZE] [FRAMES]", file=sys.stderr)
        return None
    program = os.path.abspath(sys.argv[1])
    low, high = (int(n) for n in (sys.argv[2] if len(sys.argv) > 2 else "1-10").split("-"))
    size = sys.argv[3] if len(sys.argv) > 3 else "320x240"
    first, last = (int(n) for n in (sys.argv[4] if len(sys.argv) > 4 else "1-40").split("-"))
    return program, range(low, high + 1), size, first, last


def readflo(path):
    data = path.read_bytes()
    width, height = np.frombuffer(data[4:12], "<i4")
    return np.frombuffer(data[12:], "<f4").reshape(height, width, 2)
