// What every part of the scene generator shares: the pictures' sizes, pixel addressing, and the
// two kinds of picture it handles (exact values, and 8-bit grey levels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/unset.h"

namespace scene {

// The size of imggraybin's frames, the scene's own: its coordinates are pixels of this size.
constexpr int width = 160;
constexpr int height = 120;
constexpr std::size_t pixelcount = std::size_t{width} * height;

// The size a take is rendered at: the scene's 4:3 shape, from imggraybin's 160 x 120 to 3840 x
// 2880, the width a multiple of 4 (so that the height is whole); or 16:9, from 256 x 144 to
// 3840 x 2160, the width a multiple of 16, which sees the 4:3 picture of its height and as much
// again of the road on either side, nothing stretched.
struct PictureSize {
  int width = scene::width;
  int height = scene::height;

  [[nodiscard]] bool widescreen() const { return width * 9 == height * 16; }
  // Picture pixels to a scene pixel.
  [[nodiscard]] double scale() const {
    return widescreen() ? height / static_cast<double>(scene::height)
                        : width / static_cast<double>(scene::width);
  }
  // The picture's columns left of the 4:3 picture of its height (and as many right of it): a
  // picture column c shows what that 4:3 picture's column c - margin() would.
  [[nodiscard]] int margin() const { return widescreen() ? (width - height * 4 / 3) / 2 : 0; }
  [[nodiscard]] bool isdefault() const { return width == scene::width; }
  [[nodiscard]] std::size_t pixelcount() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
  bool operator==(const PictureSize&) const = default;
};

constexpr int largestwidth = 3840;
constexpr int smallestwidewidth = 256;

// WxH, as --size takes it: the size, or nothing where it is not one the scene renders at.
inline std::optional<PictureSize> parsesize(std::string_view text) {
  const auto number = [](std::string_view digits) -> std::optional<int> {
    if (digits.empty() || digits.size() > 4 || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    return std::stoi(std::string(digits));
  };
  const auto cross = text.find('x');
  if (cross == std::string_view::npos) {
    return std::nullopt;
  }
  const auto w = number(text.substr(0, cross));
  const auto h = number(text.substr(cross + 1));
  if (!w || !h || *w > largestwidth) {
    return std::nullopt;
  }
  const bool standard = *w % 4 == 0 && *w * 3 == *h * 4 && *w >= width;
  const bool wide = *w % 16 == 0 && *w * 9 == *h * 16 && *w >= smallestwidewidth;
  if (!standard && !wide) {
    return std::nullopt;
  }
  return PictureSize{*w, *h};
}

// What is wrong with a --size value parsesize refuses.
inline std::string notasize(std::string_view text) {
  return "--size takes WxH of 4:3 from 160x120 to 3840x2880, W a multiple of 4, or of 16:9 "
         "from 256x144 to 3840x2160, W a multiple of 16, not '" +
         std::string(text) + "'";
}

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

// One exact value per pixel; made unset: every maker of one writes all its pixels.
using Image = UnsetVector<double>;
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

// The motion of a picture's pixel from one frame to the next, in pixels.
struct Flow {
  float dx;
  float dy;
};
constexpr float unknownflow = 1e10F;  // readers of .flo treat anything above 1e9 as unknown

}  // namespace scene
