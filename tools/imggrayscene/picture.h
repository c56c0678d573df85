// What every part of the scene generator shares: the picture's size, pixel addressing, and the
// two kinds of picture it handles (exact values, and 8-bit grey levels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scene {

constexpr int width = 160;
constexpr int height = 120;
constexpr std::size_t pixelcount = std::size_t{width} * height;

// The built-in frames are numbered 21 to 25: five frames from the middle of the car's pass,
// which runs from frame 1 (the car entering on the left) to frame 60 (leaving on the right).
constexpr int firstframe = 21;
constexpr int lastframe = 25;
constexpr std::size_t framecount = lastframe - firstframe + 1;
constexpr int passfirstframe = 1;
constexpr int passlastframe = 60;

// Index of pixel (column, row) in a row-major picture `rowlength` pixels wide.
inline std::size_t pixelat(int column, int row, int rowlength = width) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(rowlength) +
         static_cast<std::size_t>(column);
}

using Image = std::vector<double>;        // one exact value per pixel
using Gray8 = std::vector<std::uint8_t>;  // one 8-bit level per pixel

struct Point {
  double x;
  double y;
};

// A rectangle of whole pixels: the leftmost column, the top row, and the size.
struct PixelBox {
  int left;
  int top;
  int width;
  int height;
};

}  // namespace scene
