#include "scene/noise.h"

#include <array>
#include <cmath>

#include "scene/picture.h"

namespace scene {

namespace {

std::uint32_t hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9U;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6BU;
  h = (h ^ (h >> 15)) * 0x2C1B3C6DU;
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35U;
  h = (h ^ (h >> 13)) * 0x297A2D39U;
  return h ^ (h >> 16);
}

}  // namespace

double unit(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  return static_cast<double>(hash3(x, y, seed) >> 8) / 16777216.0;
}

void cornersof(std::int32_t x, std::int32_t y, std::uint32_t seed, CellCorners& out) {
  out[0] = unit(x, y, seed);
  out[1] = unit(x + 1, y, seed);
  out[2] = unit(x, y + 1, seed);
  out[3] = unit(x + 1, y + 1, seed);
}

namespace {

// The values at the four corners of one lattice cell.
struct Cell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t seed = 0;
  bool known = false;
  CellCorners corners{};
};

// The cells a thread looked up last. Neighbouring samples of a picture mostly fall in the cells
// the last ones did, so each thread keeps 32 cells per seed (8 columns by 4 rows of the lattice:
// a pixel's rows of samples cross into the next row of cells and back), and hashes afresh only
// on entering another.
constexpr std::uint32_t cellskept = 1024;
using KeptCells = std::array<Cell, cellskept>;

KeptCells& threadcells() {
  thread_local KeptCells kept;
  return kept;
}

// The corners of the cell at (x, y).
const CellCorners& corners(KeptCells& kept, std::int32_t x, std::int32_t y, std::uint32_t seed) {
  Cell& cell = kept[(seed * 32U + (static_cast<std::uint32_t>(y) & 3U) * 8U +
                     (static_cast<std::uint32_t>(x) & 7U)) %
                    cellskept];
  if (!cell.known || cell.x != x || cell.y != y || cell.seed != seed) {
    cell.x = x;
    cell.y = y;
    cell.seed = seed;
    cell.known = true;
    cornersof(x, y, seed, cell.corners);
  }
  return cell.corners;
}

// The three helpers below are inlined in every build: the unoptimised one that the renders'
// determinism is checked with would otherwise call each at every sample of the noise.

// std::floor(x), exactly, in a few instructions where x is well inside the 64-bit integers (the
// noise is asked at points of the picture), and std::floor itself elsewhere: without SSE4.1's
// rounding instruction, std::floor is a long sequence, and the noise is asked for at every sample.
[[gnu::always_inline]] inline double floorof(double x) {
  constexpr double inside = 4503599627370496.0;  // 2^52: every double beyond is a whole number
  if (!(std::fabs(x) < inside)) {
    return std::floor(x);
  }
  const auto truncated = static_cast<double>(static_cast<std::int64_t>(x));
  return truncated > x ? truncated - 1.0 : truncated;
}

// The smoothstep between lattice points, of t in [0, 1).
[[gnu::always_inline]] inline double smoothstep(double t) { return t * t * (3.0 - 2.0 * t); }

// The noise inside a cell of corner values `at`, smoothsteps sx and sy across it.
[[gnu::always_inline]] inline double blend(const CellCorners& at, double sx, double sy) {
  const double top = at[0] + (at[1] - at[0]) * sx;
  const double bottom = at[2] + (at[3] - at[2]) * sx;
  return top + (bottom - top) * sy;
}

// Value noise at (x, y) from the thread's kept cells; fbm's octaves share one look-up of them.
inline double valuenoisefrom(KeptCells& kept, double x, double y, std::uint32_t seed) {
  const double fx = floorof(x);
  const double fy = floorof(y);
  return blend(corners(kept, static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fy), seed),
               smoothstep(x - fx), smoothstep(y - fy));
}

}  // namespace

double valuenoise(double x, double y, std::uint32_t seed) {
  return valuenoisefrom(threadcells(), x, y, seed);
}

double fbm(double x, double y, std::uint32_t seed) {
  KeptCells& kept = threadcells();
  return (4.0 * valuenoisefrom(kept, x, y, seed) +
          2.0 * valuenoisefrom(kept, 2.0 * x, 2.0 * y, seed + 1) +
          valuenoisefrom(kept, 4.0 * x, 4.0 * y, seed + 2)) /
         7.0;
}

NoiseLine::NoiseLine(double y, std::uint32_t seed) : seed_(seed) {
  const double fy = floorof(y);
  row_ = static_cast<std::int32_t>(fy);
  sy_ = smoothstep(y - fy);
}

double NoiseLine::at(double x) {
  const double fx = floorof(x);
  const auto column = static_cast<std::int32_t>(fx);
  if (!known_ || column != column_) {
    known_ = true;
    column_ = column;
    cornersof(column, row_, seed_, corners_);
  }
  return blend(corners_, smoothstep(x - fx), sy_);
}

FbmLine::FbmLine(double y, std::uint32_t seed)
    : octaves_{NoiseLine(y, seed), NoiseLine(2.0 * y, seed + 1), NoiseLine(4.0 * y, seed + 2)} {}

double FbmLine::at(double x) {
  return (4.0 * octaves_[0].at(x) + 2.0 * octaves_[1].at(2.0 * x) + octaves_[2].at(4.0 * x)) / 7.0;
}

int sensornoise(int column, int row, int frame) {
  // Seeded by the frame's place after frame 21, the first built-in frame.
  const std::uint32_t h =
      hash3(column, row, 7001U + static_cast<std::uint32_t>(frame - firstframe));
  return static_cast<int>(h % 5U) + static_cast<int>((h >> 8) % 5U) - 4;
}

double sensordraw(int column, int row, int frame) {
  const auto seed = 12001U + static_cast<std::uint32_t>(frame - firstframe) * 4U;
  double sum = 0.0;
  for (std::uint32_t draw = 0; draw < 4U; ++draw) {
    sum += unit(column, row, seed + draw);
  }
  constexpr double deviation = 0.57735026918962573;  // of the sum: 2 / sqrt(12)
  return (sum - 2.0) / deviation;
}

int strongnoise(int column, int row, int frame, int draws, int span) {
  const auto levels = static_cast<std::uint32_t>(2 * span + 1);
  int sum = 0;
  for (int draw = 0; draw < draws; ++draw) {
    const std::uint32_t seed = 9001U + 131U * static_cast<std::uint32_t>(draw) +
                               static_cast<std::uint32_t>(frame - firstframe) * 7U;
    sum += static_cast<int>(hash3(column, row, seed) % levels) - span;
  }
  return sum;
}

}  // namespace scene
