// scenegen: renders the frames of imggraybin's road scene and everything derived from them.
//
// Usage: scenegen OUTDIR
//        scenegen --frames FIRST-LAST OUTDIR     (1 <= FIRST < LAST <= 60)
//
// The first form writes the five built-in frames, 21 to 25, below OUTDIR (the project's root):
//   src/imggray21.cpp .. src/imggray25.cpp     the frame tables compiled into imggraybin
//   docs/frames/sheet.png                      contact sheet: the frames and their differences
//   docs/...                                   what the second form writes, for frames 21 to 25
//
// The second form renders frames FIRST to LAST of the car's whole pass (frame 1: entering on
// the left; frame 60: leaving on the right; 21 to 25 are the built-in frames) and writes
// directly under OUTDIR, NN being a frame number:
//   frames/imggrayNN.png                       the frames as 8-bit grayscale PNG
//   ground-truth.csv                           the car's centre and visible box in every frame
//   background.png                             the background plate: no car, no noise
//   masks/gt0000NN.png                         change-detection labels of each frame
//   flow/NN-MM.flo, flow/NN-MM.png, key.png    true motion of each consecutive pair, in colour
//   mot/                                       the frames as a multi-object-tracking sequence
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
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "formats.h"

namespace {

using namespace scenegen;

// cppcheck does not see these read through std::optional's ->.
struct Range {
  int first;  // cppcheck-suppress unusedStructMember
  int last;   // cppcheck-suppress unusedStructMember
};

// A frame number of one or two digits.
std::optional<int> framenumber(std::string_view text) {
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(text));
}

// FIRST-LAST with 1 <= FIRST < LAST <= 60.
std::optional<Range> parserange(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) {
    return std::nullopt;
  }
  const auto first = framenumber(text.substr(0, dash));
  const auto last = framenumber(text.substr(dash + 1));
  if (!first || !last || *first < passfirstframe || *first >= *last || *last > passlastframe) {
    return std::nullopt;
  }
  return Range{*first, *last};
}

void writepass(const fs::path& dir, const Take& take) {
  writeframes(dir / "frames", take);
  writegroundtruth(dir / "ground-truth.csv", take);
  writeplate(dir / "background.png", take);
  writemasks(dir / "masks", take);
  writeflows(dir / "flow", take);
  writemot(dir / "mot", take);
}

constexpr const char* usage =
    "usage: scenegen OUTDIR | scenegen --frames FIRST-LAST OUTDIR (1 <= FIRST < LAST <= 60)\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() == 3 && arguments[0] == "--frames") {
    const auto range = parserange(arguments[1]);
    if (!range) {
      std::cerr << "scenegen: bad range '" << arguments[1]
                << "': want FIRST-LAST with 1 <= FIRST < LAST <= 60\n";
      return 2;
    }
    writepass(fs::path(arguments[2]), shoot(range->first, range->last));
    return 0;
  }
  if (arguments.size() != 1 || arguments[0].rfind("--", 0) == 0) {
    std::cerr << usage;
    return 2;
  }
  const fs::path outdir(arguments[0]);
  const Take take = shoot(firstframe, lastframe);
  writetables(outdir / "src", take);
  writesheet(outdir / "docs" / "frames" / "sheet.png", take);
  writepass(outdir / "docs", take);
  return 0;
}
