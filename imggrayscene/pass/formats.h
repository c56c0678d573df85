// The generator's outputs, one writer per format. Each takes the rendered take and the folder
// to write into.
#pragma once

#include <filesystem>

#include "render/render.h"

namespace scene {

namespace fs = std::filesystem;

// The frame tables compiled into imggraybin: src/imggrayNN.cpp.
void writetables(const fs::path& srcdir, const Take& take);

// The contact sheet: the frames in a row, and under them the differences between them.
void writesheet(const fs::path& path, const Take& take);

// A strip that shows a condition: the take's first frame, its labels, and the motion from it to
// the second frame in colour, side by side.
void writeconditionstrip(const fs::path& path, const Take& take);

// A picture of one frame at two sizes side by side: `small` enlarged to the height of `large`
// pixel by pixel, and `large` as it is.
void writesizes(const fs::path& path, const Shot& small, const Shot& large);

// The files of one frame of a take that starts at frame `first`, NN its number, in the pass's
// folder `dir`: frames/imggrayNN.png, the same picture as the tracking sequence's
// mot/img1/KKKKKK.png (K its place in the take, from 1), and with `raw`, raw/: the frame in
// imggraybin's two encodings and under its names, imggrayNN_uint.bin, one 32-bit little-endian
// word per pixel, and imggrayNN_uchar.bin, one byte per pixel (named imggray24_char.bin and
// imggray25_char.bin for frames 24 and 25, as imggraybin names them).
void writeframe(const fs::path& dir, const Shot& shot, int first, bool raw);

// One line of ground-truth.csv: the car's centre where the camera sees it and the box of pixels
// it touches; and the file, its header over the lines, one per frame.
std::string groundtruthline(const Rendered& rendered);
void writegroundtruth(const fs::path& path, const std::vector<std::string>& lines);

// flow/NN-MM.flo and .png: the true motion from frame NN to frame MM.
void writeflow(const fs::path& flowdir, const Rendered& from, const Rendered& to);

// flow/MM-NN.flo and .png, the true motion from a frame back to the one before, and
// occlusion/NN-MM.png and occlusion/MM-NN.png, the pixels of each frame whose points the other
// does not show.
void writebackward(const fs::path& flowdir, const fs::path& occlusiondir, const Rendered& first,
                   const Rendered& second);

// flow/key.png: the colours of the motion pictures.
void writeflowkey(const fs::path& path);

// masks/gtNNNNNN.png: a frame's change-detection labels.
void writemask(const fs::path& masksdir, const Rendered& rendered);

// instances/NNNNNN.png: the frame's instance labels (see instances()), 16-bit grey.
void writeinstances(const fs::path& instancesdir, const Rendered& rendered);

// background.png: the plate of the background the take's frames are built on.
void writeplate(const fs::path& path, const Image& background, const PictureSize& size);

// mot/seqinfo.ini and mot/gt/gt.txt: the take of frames first to last as a multi-object-tracking
// sequence (its pictures are written frame by frame, by writeframe).
void writemot(const fs::path& motdir, const Conditions& conditions, int first, int last);

}  // namespace scene
