// The generator's outputs, one writer per format. Each takes the rendered take and the folder
// to write into.
#pragma once

#include <filesystem>

#include "render.h"

namespace scene {

namespace fs = std::filesystem;

// The frame tables compiled into imggraybin: src/imggrayNN.cpp.
void writetables(const fs::path& srcdir, const Take& take);

// frames/imggrayNN.png, NN the frame number.
void writeframes(const fs::path& framesdir, const Take& take);

// raw/: each frame in imggraybin's two encodings and under its names: imggrayNN_uint.bin, one
// 32-bit little-endian word per pixel, and imggrayNN_uchar.bin, one byte per pixel (named
// imggray24_char.bin and imggray25_char.bin for frames 24 and 25, as imggraybin names them).
void writeraw(const fs::path& rawdir, const Take& take);

// The contact sheet: the frames in a row, and under them the differences between them.
void writesheet(const fs::path& path, const Take& take);

// ground-truth.csv: the car's centre and the box of pixels it touches, per frame.
void writegroundtruth(const fs::path& path, const Take& take);

// flow/NN-MM.flo and .png for each consecutive pair, and flow/key.png.
void writeflows(const fs::path& flowdir, const Take& take);

// masks/gtNNNNNN.png: change-detection labels per frame.
void writemasks(const fs::path& masksdir, const Take& take);

// background.png: the plate.
void writeplate(const fs::path& path, const Take& take);

// mot/: the take as a multi-object-tracking sequence (seqinfo.ini, img1/, gt/gt.txt).
void writemot(const fs::path& motdir, const Take& take);

// A strip that shows a condition: the take's first frame, its labels, and the motion from it to
// the second frame in colour, side by side.
void writeconditionstrip(const fs::path& path, const Take& take);

}  // namespace scene
