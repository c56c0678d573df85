"""A reader of the PNG files the command writes (grey or RGB, 8 or 16 bits, not interlaced), so
that the tests compare arrays with files without a decoder the machine may lack."""

import struct
import zlib

import numpy as np


def _unfilter(raw: bytes, height: int, stride: int, step: int) -> np.ndarray:
    """PNG's five row filters undone: rows of `stride` bytes, `step` bytes a pixel. Sub and Up
    are whole-row sums; Average and Paeth depend on the byte just undone, so they walk the row
    in Python integers (numpy's one-element reads cost ten times as much)."""
    out = np.zeros((height, stride), dtype=np.uint8)
    previous = bytes(stride)
    at = 0
    for row in range(height):
        kind = raw[at]
        line = raw[at + 1:at + 1 + stride]
        at += stride + 1
        if kind == 0:
            current = line
        elif kind == 1:
            pixels = np.frombuffer(line, dtype=np.uint8).reshape(-1, step)
            current = (np.cumsum(pixels, axis=0, dtype=np.uint32) & 0xFF).astype(np.uint8).tobytes()
        elif kind == 2:
            current = ((np.frombuffer(line, dtype=np.uint8).astype(np.uint16)
                        + np.frombuffer(previous, dtype=np.uint8)) & 0xFF).astype(np.uint8).tobytes()
        elif kind in (3, 4):
            undone = bytearray(line)
            for k in range(stride):
                left = undone[k - step] if k >= step else 0
                up = previous[k]
                if kind == 3:
                    predicted = (left + up) >> 1
                else:
                    corner = previous[k - step] if k >= step else 0
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    predicted = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                undone[k] = (undone[k] + predicted) & 0xFF
            current = bytes(undone)
        else:
            raise ValueError(f"filter {kind}")
        out[row] = np.frombuffer(current, dtype=np.uint8)
        previous = current
    return out


def read(path) -> np.ndarray:
    """The picture's samples: (h, w) for grey, (h, w, 3) for RGB; uint8 or big-endian uint16
    read as uint16."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at = 8
    idat = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert interlace == 0 and colour in (0, 2) and depth in (8, 16), path
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 1
    step = channels * depth // 8
    rows = _unfilter(zlib.decompress(idat), height, width * step, step)
    if depth == 16:
        samples = rows.reshape(height, width * channels, 2).astype(np.uint16)
        rows = (samples[..., 0] << 8) | samples[..., 1]
    return rows.reshape(height, width, channels) if channels == 3 else rows.reshape(height, width)


def read_flo(path) -> np.ndarray:
    """A Middlebury .flo field as (h, w, 2) float32."""
    with open(path, "rb") as file:
        assert file.read(4) == b"PIEH", path
        width, height = struct.unpack("<ii", file.read(8))
        return np.frombuffer(file.read(), dtype="<f4").reshape(height, width, 2)
