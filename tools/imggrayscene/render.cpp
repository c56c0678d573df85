#include "render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "noise.h"
#include "parallel.h"
#include "scenery.h"

namespace scene {

namespace {

constexpr int samplecount = supersampling * supersampling;

double samplecoordinate(int pixel, int sub) { return pixel - 0.5 + (sub + 0.5) / supersampling; }

// The background at every sample of every pixel, pixel by pixel, 64 samples each; the rows
// worked out in parallel.
std::vector<double> groundsamples() {
  std::vector<double> ground(pixelcount * samplecount);
  parallelloop(height, [&](std::size_t rowindex) {
    const int row = static_cast<int>(rowindex);
    auto sample = ground.begin() + static_cast<std::ptrdiff_t>(pixelat(0, row) * samplecount);
    for (int column = 0; column < width; ++column) {
      for (int sy = 0; sy < supersampling; ++sy) {
        for (int sx = 0; sx < supersampling; ++sx) {
          *sample++ = background(samplecoordinate(column, sx), samplecoordinate(row, sy));
        }
      }
    }
  });
  return ground;
}

}  // namespace

Renderer::Renderer(Conditions conditions)
    : conditions_(std::move(conditions)), ground_(groundsamples()) {}

namespace {

// What one pixel's samples add up to.
struct PixelSums {
  double still = 0.0;
  double scene = 0.0;
  int covered = 0;
  int shaded = 0;
  int onvan = 0;
};

// Where the scene's moving things are in a frame.
struct Movers {
  Point car;
  Point van;
  bool traffic;
};

// One sample of the scene at (x, y) over the background level there: the car on top, the van
// behind it, else the background in or out of the car's shadow.
void addsample(double x, double y, double level, const Movers& movers, PixelSums& sums) {
  const Point p = tocar(x, y, movers.car);
  sums.still += level;
  if (insidecar(p)) {
    sums.scene += carshade(p);
    ++sums.covered;
    return;
  }
  if (movers.traffic) {
    const Point q = tocar(x, y, movers.van);
    if (insidevan(q)) {
      sums.scene += vanshade(q);
      ++sums.onvan;
      return;
    }
  }
  const double light = shadowfactor(p);
  sums.scene += level * light;
  sums.shaded += light < 1.0 ? 1 : 0;
}

}  // namespace

Rendered Renderer::render(int frame) const {
  const Point offset = cameraoffset(conditions_, frame);
  // A shaken camera sees the background at other points than the ones worked out once.
  const bool shaken = offset.x != 0.0 || offset.y != 0.0;
  const Movers movers{carcentre(frame, conditions_), vancentre(frame), conditions_.traffic};
  Rendered out{frame,
               movers.car,
               offset,
               Image(pixelcount),
               Image(pixelcount),
               Image(pixelcount),
               Image(pixelcount),
               movers.van,
               movers.traffic ? Image(pixelcount) : Image()};
  auto sample = ground_.begin();
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      PixelSums sums;
      for (int sy = 0; sy < supersampling; ++sy) {
        for (int sx = 0; sx < supersampling; ++sx) {
          const double x = samplecoordinate(column, sx) + offset.x;
          const double y = samplecoordinate(row, sy) + offset.y;
          addsample(x, y, shaken ? background(x, y) : *sample, movers, sums);
          ++sample;
        }
      }
      const std::size_t i = pixelat(column, row);
      out.still[i] = sums.still / samplecount;
      out.scene[i] = sums.scene / samplecount;
      out.carcoverage[i] = static_cast<double>(sums.covered) / samplecount;
      out.shaded[i] = static_cast<double>(sums.shaded) / samplecount;
      if (movers.traffic) {
        out.vancoverage[i] = static_cast<double>(sums.onvan) / samplecount;
      }
    }
  }
  return out;
}

namespace {

// The values each built-in frame (21 to 25) is given: row 0 columns 0 to 15, row 119 columns
// 152 to 159, and each frame's darkest and brightest level. The rest of the pass is not bound
// by them.

struct Anchor {
  int row;
  int column;
  std::array<int, framecount> levels;
};

// clang-format off
const std::array<Anchor, 24> anchors{{
    {0, 0, {21, 24, 21, 20, 24}},  {0, 1, {29, 24, 25, 20, 23}},  {0, 2, {26, 24, 25, 21, 22}},
    {0, 3, {30, 25, 21, 24, 22}},  {0, 4, {21, 26, 21, 26, 23}},  {0, 5, {27, 24, 23, 25, 23}},
    {0, 6, {25, 21, 22, 22, 22}},  {0, 7, {16, 18, 17, 18, 21}},  {0, 8, {36, 29, 27, 28, 33}},
    {0, 9, {35, 26, 33, 31, 32}},  {0, 10, {31, 27, 27, 27, 25}}, {0, 11, {32, 39, 33, 35, 36}},
    {0, 12, {54, 42, 40, 42, 41}}, {0, 13, {29, 26, 35, 37, 29}}, {0, 14, {66, 74, 69, 63, 71}},
    {0, 15, {46, 43, 50, 52, 41}},
    {119, 152, {106, 95, 93, 98, 98}},     {119, 153, {106, 93, 90, 92, 93}},
    {119, 154, {95, 85, 84, 91, 90}},      {119, 155, {147, 139, 139, 136, 137}},
    {119, 156, {192, 178, 175, 179, 179}}, {119, 157, {145, 129, 133, 131, 132}},
    {119, 158, {86, 73, 76, 70, 78}},      {119, 159, {96, 80, 84, 85, 88}},
}};
// clang-format on

constexpr std::array<int, framecount> darkest{12, 12, 10, 10, 12};
constexpr std::array<int, framecount> brightest{243, 242, 243, 243, 243};
// The rest of the pass keeps to the range of the built-in frames together.
constexpr int passdarkest = 10;
constexpr int passbrightest = 243;

bool isbuiltin(int frame) { return frame >= firstframe && frame <= lastframe; }

double anchormean(const Anchor& anchor) {
  return std::accumulate(anchor.levels.begin(), anchor.levels.end(), 0.0) / framecount;
}

}  // namespace

// Each frame's anchor level differs from the anchored background by sensor noise alone. The shift
// fades out over a few pixels, so the anchors blend into their surroundings.
Image anchoredbackground(const Image& still) {
  std::array<double, width> shift0{};
  std::array<double, width> shift119{};
  std::size_t lastoftop = 0;          // the rightmost anchor of row 0
  std::size_t firstofbottom = width;  // the leftmost anchor of row 119
  for (const Anchor& anchor : anchors) {
    const auto column = static_cast<std::size_t>(anchor.column);
    const bool top = anchor.row == 0;
    (top ? shift0 : shift119)[column] =
        anchormean(anchor) - still[pixelat(anchor.column, anchor.row)];
    lastoftop = top ? std::max(lastoftop, column) : lastoftop;
    firstofbottom = top ? firstofbottom : std::min(firstofbottom, column);
  }
  constexpr std::array<double, 4> fade{1.0, 0.6, 0.3, 0.1};
  // Carry the shift at the inner end of each anchor run a few columns past it.
  for (std::size_t d = 1; d < fade.size(); ++d) {
    shift0[lastoftop + d] = shift0[lastoftop] * fade[d];
    shift119[firstofbottom - d] = shift119[firstofbottom] * fade[d];
  }
  Image anchored = still;
  for (std::size_t d = 0; d < fade.size(); ++d) {
    for (std::size_t c = 0; c < width; ++c) {
      anchored[d * width + c] += shift0[c] * fade[d];
      anchored[(height - 1 - d) * width + c] += shift119[c] * fade[d];
    }
  }
  return anchored;
}

Gray8 expose(const Rendered& rendered, const Image& anchored, const Conditions& conditions) {
  const bool builtin = isbuiltin(rendered.frame) && conditions.defaultexposure();
  const double light = lightof(conditions, rendered.frame);
  const auto frame = static_cast<std::size_t>(rendered.frame - firstframe);  // if built in
  const int low = builtin ? darkest.at(frame) : passdarkest;
  const int high = builtin ? brightest.at(frame) : passbrightest;
  Gray8 out(pixelcount);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const std::size_t i = pixelat(column, row);
      // The car and its shadow cover only the open road: the anchored still is the background.
      // A shaken camera sees the background elsewhere: its scene is taken as it is.
      const bool shaken = rendered.offset.x != 0.0 || rendered.offset.y != 0.0;
      double clean =
          shaken ? rendered.scene[i] : anchored[i] + (rendered.scene[i] - rendered.still[i]);
      clean = light == 1.0 ? clean : clean * light;
      const int noise = conditions.noisedraws == 0
                            ? sensornoise(column, row, rendered.frame)
                            : strongnoise(column, row, rendered.frame, conditions.noisedraws,
                                          conditions.noisespan);
      const long level = std::lround(clean) + noise;
      out[i] = static_cast<std::uint8_t>(std::clamp<long>(level, low, high));
    }
  }
  if (!builtin) {
    return out;  // the given values are given for the built-in frames only
  }
  for (const Anchor& anchor : anchors) {
    out[pixelat(anchor.column, anchor.row)] = static_cast<std::uint8_t>(anchor.levels.at(frame));
  }
  return out;
}

Gray8 plate(const Image& anchored) {
  Gray8 out(pixelcount);
  std::transform(anchored.begin(), anchored.end(), out.begin(), [](double level) {
    return static_cast<std::uint8_t>(std::clamp<long>(std::lround(level), 0, 255));
  });
  return out;
}

Gray8 labels(const Rendered& rendered) {
  Gray8 out(pixelcount);
  const bool van = !rendered.vancoverage.empty();
  for (std::size_t i = 0; i < pixelcount; ++i) {
    const double covered = rendered.carcoverage[i] + (van ? rendered.vancoverage[i] : 0.0);
    if (covered == 1.0) {
      out[i] = label::car;
    } else if (covered > 0.0) {
      out[i] = label::unknown;
    } else if (rendered.shaded[i] > 0.0) {
      out[i] = label::shadow;
    } else {
      out[i] = label::still;
    }
  }
  return out;
}

PixelBox coveredbox(const Rendered& rendered) {
  int left = width;
  int top = height;
  int right = -1;
  int bottom = -1;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      if (rendered.carcoverage[pixelat(column, row)] > 0.0) {
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

namespace {

// The box of the pixels a body touches, from the same samples as the rendering, over every pixel
// it can reach, in view or not, and the fraction of its samples in view and not hidden.
template <typename Inside, typename Hidden>
CarExtent extent(Point centre, double reach, Point offset, Inside inside, Hidden hidden) {
  const auto first = [](double at) { return static_cast<int>(std::floor(at)); };
  // In the picture's coordinates: where the camera sees the centre.
  const Point seen{centre.x - offset.x, centre.y - offset.y};
  int left = first(seen.x + reach);
  int top = first(seen.y + reach);
  int right = first(seen.x - reach);
  int bottom = first(seen.y - reach);
  long samples = 0;
  long inview = 0;
  for (int row = first(seen.y - reach); row <= first(seen.y + reach); ++row) {
    for (int column = first(seen.x - reach); column <= first(seen.x + reach); ++column) {
      int covered = 0;
      int visible = 0;
      for (int k = 0; k < samplecount; ++k) {
        // The same arithmetic as the rendering's, so that the same samples fall in the body.
        const double x = samplecoordinate(column, k % supersampling) + offset.x;
        const double y = samplecoordinate(row, k / supersampling) + offset.y;
        if (inside(x, y)) {
          ++covered;
          visible += hidden(x, y) ? 0 : 1;
        }
      }
      if (covered > 0) {
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
      samples += covered;
      const bool inpicture = column >= 0 && column < width && row >= 0 && row < height;
      inview += inpicture ? visible : 0;
    }
  }
  return {{left, top, right - left + 1, bottom - top + 1},
          static_cast<double>(inview) / static_cast<double>(samples)};
}

}  // namespace

CarExtent carextent(int frame, const Conditions& conditions) {
  const Point centre = carcentre(frame, conditions);
  return extent(
      centre, carreach() + 1.0, cameraoffset(conditions, frame),
      [&](double x, double y) { return insidecar(tocar(x, y, centre)); },
      [](double /*x*/, double /*y*/) { return false; });
}

CarExtent vanextent(int frame, const Conditions& conditions) {
  const Point centre = vancentre(frame);
  const Point car = carcentre(frame, conditions);
  return extent(
      centre, vanreach() + 1.0, cameraoffset(conditions, frame),
      [&](double x, double y) { return insidevan(tocar(x, y, centre)); },
      [&](double x, double y) { return insidecar(tocar(x, y, car)); });
}

Take shoot(int first, int last, const Conditions& conditions,
           const std::function<void()>& afterframe) {
  Take take;
  take.conditions = conditions;
  const Renderer renderer(conditions);
  const auto count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
  take.rendered.resize(count);
  parallelloop(count, [&](std::size_t k) {
    take.rendered[k] = renderer.render(first + static_cast<int>(k));
    if (afterframe) {
      afterframe();
    }
  });
  // The background is the same in every frame: render's still image does not depend on it.
  take.anchored = anchoredbackground(take.rendered.front().still);
  take.frames.resize(count);
  parallelloop(count, [&](std::size_t k) {
    take.frames[k] = expose(take.rendered[k], take.anchored, conditions);
  });
  return take;
}

}  // namespace scene
