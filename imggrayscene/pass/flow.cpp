#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "pass/files.h"
#include "pass/formats.h"
#include "scene/scenery.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

void putle32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>(value >> shift));
  }
}

void putfloat(std::string& out, float value) {
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  putle32(out, bits);
}

// The .flo layout: tag, width, height, then (dx, dy) per pixel, all little-endian. On a
// little-endian machine the field's floats are those bytes already, written as they are.
void writeflo(const fs::path& path, const std::vector<Flow>& flow, const PictureSize& size) {
  static_assert(sizeof(Flow) == 2 * sizeof(float));
  std::string header;
  putfloat(header, 202021.25F);
  putle32(header, static_cast<std::uint32_t>(size.width));
  putle32(header, static_cast<std::uint32_t>(size.height));
  if constexpr (std::endian::native == std::endian::little) {
    writefile(path, {header, std::string_view(reinterpret_cast<const char*>(flow.data()),
                                              flow.size() * sizeof(Flow))});
  } else {
    std::string bytes = header;
    bytes.reserve(header.size() + flow.size() * sizeof(Flow));
    for (const Flow& v : flow) {
      putfloat(bytes, v.dx);
      putfloat(bytes, v.dy);
    }
    writefile(path, bytes);
  }
}

// Colour of a motion: hue for direction, saturation for speed relative to fullspeed, white for
// still, black for unknown.
std::array<std::uint8_t, 3> flowcolour(Flow v, double fullspeed) {
  if (v.dx > 1e9F || v.dy > 1e9F) {
    return {0, 0, 0};
  }
  if (v.dx == 0.0F && v.dy == 0.0F) {
    return {255, 255, 255};  // what the arithmetic below gives still pixels, most of a picture
  }
  const double speed =
      std::sqrt(static_cast<double>(v.dx) * v.dx + static_cast<double>(v.dy) * v.dy);
  const double saturation = std::min(1.0, speed / fullspeed);
  const double hue =
      (std::atan2(-static_cast<double>(v.dy), -static_cast<double>(v.dx)) / std::numbers::pi +
       1.0) *
      3.0;  // 0 to 6
  const auto sector = static_cast<std::size_t>(hue) % 6;
  const double f = hue - std::floor(hue);
  const std::array<double, 6> rise{1.0, 1.0 - f, 0.0, 0.0, f, 1.0};
  auto channel = [&](std::size_t offset) {
    const double full = rise[(sector + offset) % 6];
    return static_cast<std::uint8_t>(std::lround(255.0 * (1.0 - saturation * (1.0 - full))));
  };
  // Red at hue 0 (motion to the right), green a third of the way round, blue two thirds.
  return {channel(0), channel(4), channel(2)};
}

// The speed the pictures show in full colour: 4 pixels a frame at 160 x 120, as many of the
// scene's pixels at other sizes, so that a take looks the same at every size.
double fullspeed(const PictureSize& size) { return 4.0 * size.scale(); }

void writeflowpng(const fs::path& path, const std::vector<Flow>& flow, const PictureSize& size) {
  std::vector<std::uint8_t> rgb(flow.size() * 3);
  const double full = fullspeed(size);
  const auto rowpixels = static_cast<std::size_t>(size.width);
  forrows(
      static_cast<std::size_t>(size.height), flow.size(), [&](std::size_t top, std::size_t end) {
        for (std::size_t i = top * rowpixels; i < end * rowpixels; ++i) {
          const auto colour = flowcolour(flow[i], full);
          std::copy(colour.begin(), colour.end(), rgb.begin() + static_cast<std::ptrdiff_t>(3 * i));
        }
      });
  writepng(path, size.width, size.height, 3, rgb);
}

}  // namespace

// The colour key: the colour of every motion up to the full speed, centre = still.
void writeflowkey(const fs::path& path) {
  constexpr int size = 121;
  constexpr double radius = 60.0;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = (x - radius) / radius * 4.0;
      const double dy = (y - radius) / radius * 4.0;
      const auto colour = dx * dx + dy * dy <= 16.0
                              ? flowcolour({static_cast<float>(dx), static_cast<float>(dy)}, 4.0)
                              : std::array<std::uint8_t, 3>{255, 255, 255};
      rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
  }
  writepng(path, size, size, 3, rgb);
}

namespace {

// A pixel's colour in each tile of a strip.
using Colour = std::array<std::uint8_t, 3>;
using Tile = std::function<Colour(std::size_t)>;

Colour grey(std::uint8_t level) { return {level, level, level}; }

// The grey a vehicle's id (1 or 2, near black as stored) is shown in, in the layouts' strip.
constexpr std::uint8_t layoutstripobject = 128;

// Tiles of the frames' size side by side, 4 white pixels apart, as one RGB picture.
void writestrip(const fs::path& path, const std::vector<Tile>& tiles) {
  constexpr int gap = 4;
  const int count = static_cast<int>(tiles.size());
  const int stripw = count * width + (count - 1) * gap;
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(stripw) * height * 3, 255);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const std::size_t i = pixelat(column, row);
      for (int tile = 0; tile < count; ++tile) {
        const Colour colour = tiles[static_cast<std::size_t>(tile)](i);
        const std::size_t at = pixelat(tile * (width + gap) + column, row, stripw) * 3;
        std::copy(colour.begin(), colour.end(), strip.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
  }
  writepng(path, stripw, height, 3, strip);
}

}  // namespace

void writeconditionstrip(const fs::path& path, const Take& take) {
  const Gray8& frame = take.frames.front();
  const Gray8 labelled = labels(take.rendered.front());
  const auto moved = truemotion(take.rendered[0], take.rendered[1]);
  writestrip(path, {[&](std::size_t i) { return grey(frame[i]); },
                    [&](std::size_t i) { return grey(labelled[i]); },
                    [&](std::size_t i) { return flowcolour(moved[i], 4.0); }});
}

void writelayoutstrip(const fs::path& path, const Renderer& renderer, const Take& take) {
  const Gray8 road = renderer.exposeroad(take.rendered.front(), 0);
  const Rendered& from = take.rendered[1];
  const Rendered& to = take.rendered[2];
  const std::vector<std::uint16_t> noc = kittiflow(truemotion(from, to), occlusion(from, to));
  const std::vector<std::uint16_t> ids = instances(from);
  writestrip(path, {[&](std::size_t i) { return grey(road[i]); },
                    [&](std::size_t i) { return grey(take.frames[1][i]); },
                    [&](std::size_t i) { return grey(noc[3 * i + 2] != 0 ? 255 : 0); },
                    [&](std::size_t i) {
                      return grey(ids[i] == instance::none      ? 0
                                  : ids[i] == instance::unknown ? kittibandobject
                                                                : layoutstripobject);
                    }});
}

std::vector<Flow> writeflow(const fs::path& flowdir, const Rendered& from, const Rendered& to) {
  const std::string pair = pairname(from.frame, to.frame);
  std::vector<Flow> flow = truemotion(from, to);
  writeflo(flowdir / (pair + ".flo"), flow, from.size);
  writeflowpng(flowdir / (pair + ".png"), flow, from.size);
  return flow;
}

void writebackward(const fs::path& flowdir, const Rendered& first, const Rendered& second) {
  (void)writeflow(flowdir, second, first);
}

void writeocclusion(const fs::path& occlusiondir, const Rendered& first, const Rendered& second) {
  const PictureSize& size = first.size;
  for (const auto& [from, to] : {std::pair{&first, &second}, std::pair{&second, &first}}) {
    writepng(occlusiondir / (pairname(from->frame, to->frame) + ".png"), size.width, size.height, 1,
             occlusion(*from, *to));
  }
}

}  // namespace scene
