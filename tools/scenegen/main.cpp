// scenegen: renders the five built-in frames of imggraybin and everything derived from them.
//
// Usage: scenegen OUTDIR
//
// Writes, below OUTDIR:
//   src/imggray21.cpp .. src/imggray25.cpp     the frame tables compiled into imggraybin
//   docs/frames/imggray21.png .. 25.png        the frames as 8-bit grayscale PNG
//   docs/frames/sheet.png                      contact sheet: the frames and their differences
//   docs/ground-truth.csv                      the car's centre and box in every frame
//   docs/flow/21-22.flo .. 24-25.flo           true per-pixel motion of each consecutive pair
//   docs/flow/21-22.png .. 24-25.png, key.png  colour-coded motion fields and their colour key
//   docs/masks/gt000021.png .. gt000025.png    change-detection labels of each frame
//   docs/background.png                        the background plate: no car, no noise
//   docs/mot/                                  the frames as a multi-object-tracking sequence
//
// Where things are: scenery.cpp is the scene (what is where and how it looks), noise.cpp its
// deterministic noise, render.cpp the supersampled rendering, the exposure and what the ground
// truth is made of; frames.cpp, flow.cpp and truth.cpp write the formats, files.cpp the files.
//
// The tables, the ground truth and the motion fields are byte-identical on every run and every
// IEEE-754 machine: the noise comes from a small integer hash with fixed seeds, and the frames and
// motion fields use only +, -, *, /, sqrt, floor and fmod, all exactly rounded, with
// floating-point contraction off (see the target's compile options). The pictures' pixels are
// the same everywhere too but for the motion colours, which use atan2; their PNG bytes depend on
// the libpng and zlib at hand.
#include <iostream>

#include "formats.h"

int main(int argc, char** argv) {
  using namespace scenegen;
  if (argc != 2) {
    std::cerr << "usage: scenegen OUTDIR\n";
    return 2;
  }
  const fs::path outdir = argv[1];
  const fs::path docs = outdir / "docs";

  const Take take = shoot(firstframe, lastframe);
  writetables(outdir / "src", take);
  writeframes(docs / "frames", take);
  writegroundtruth(docs / "ground-truth.csv", take);
  writeflows(docs / "flow", take);
  writemasks(docs / "masks", take);
  writeplate(docs / "background.png", take);
  writemot(docs / "mot", take);
  return 0;
}
