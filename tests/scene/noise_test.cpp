// The scene's value noise is a function of its point and seed alone: the same value whatever was
// asked before it, on any thread, although each thread keeps the lattice cells it looked up
// last. Asked in a sweep and again scattered across seeds, cells and threads, every value agrees
// to the bit, and with the smooth interpolation of the lattice's values that defines it. The
// noise and the background asked along a line of constant y, as a picture's rows of samples ask
// them, give the same bits as asked point by point, in any order along the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "scene/noise.h"
#include "scene/scenery.h"

namespace {

struct Point {
  double x;
  double y;
  std::uint32_t seed;
};

// The noise's definition: smoothstep between the values at the corners of the point's cell.
double defined(const Point& p) {
  const double fx = std::floor(p.x);
  const double fy = std::floor(p.y);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const double tx = p.x - fx;
  const double ty = p.y - fy;
  const double sx = tx * tx * (3.0 - 2.0 * tx);
  const double sy = ty * ty * (3.0 - 2.0 * ty);
  const double top = scene::unit(ix, iy, p.seed) +
                     (scene::unit(ix + 1, iy, p.seed) - scene::unit(ix, iy, p.seed)) * sx;
  const double bottom =
      scene::unit(ix, iy + 1, p.seed) +
      (scene::unit(ix + 1, iy + 1, p.seed) - scene::unit(ix, iy + 1, p.seed)) * sx;
  return top + (bottom - top) * sy;
}

// Points in cells that share what a thread keeps (the same seeds, cells a row or 8 columns
// apart, negative coordinates), each seed with points of a cell and of its neighbours; first a
// point of the cell at the origin with seed 0, which a thread that has kept nothing yet must not
// take for one it has.
std::vector<Point> points() {
  std::vector<Point> all{{0.5, 0.5, 0U}};
  for (const std::uint32_t seed : {0U, 1U, 23U, 55U, 4294967295U}) {
    for (int row = 0; row < 12; ++row) {
      for (int column = 0; column < 47; ++column) {
        all.push_back({-17.25 + 0.75 * column, -2.75 + 0.5 * row, seed});
      }
    }
  }
  return all;
}

// The noise at each point, asked in turn on this thread.
std::vector<double> noiseat(const std::vector<Point>& points) {
  std::vector<double> values(points.size());
  std::transform(points.begin(), points.end(), values.begin(),
                 [](const Point& p) { return scene::valuenoise(p.x, p.y, p.seed); });
  return values;
}

TEST(ValueNoise, IsTheSameWhateverWasAskedBefore) {
  const std::vector<Point> sweep = points();
  const std::vector<double> swept = noiseat(sweep);
  std::vector<std::size_t> order(sweep.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    order[k] = k;
  }
  std::mt19937 random(11);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same order each run
  std::shuffle(order.begin(), order.end(), random);
  for (const std::size_t k : order) {
    const Point& p = sweep[k];
    ASSERT_EQ(scene::valuenoise(p.x, p.y, p.seed), swept[k])
        << "(" << p.x << ", " << p.y << ") seed " << p.seed << " asked out of order";
    ASSERT_EQ(swept[k], defined(p)) << "(" << p.x << ", " << p.y << ") seed " << p.seed;
  }
}

TEST(ValueNoise, IsTheSameOnEveryThread) {
  const std::vector<Point> sweep = points();
  const std::vector<double> swept = noiseat(sweep);
  // Each thread asks the points from its own start onwards, so that each keeps other cells.
  constexpr std::size_t threads = 4;
  std::vector<std::vector<double>> seen(threads);
  {
    std::vector<std::jthread> running;
    for (std::size_t t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        std::vector<Point> turn(sweep.size());
        for (std::size_t k = 0; k < sweep.size(); ++k) {
          turn[k] = sweep[(k + t * 97) % sweep.size()];
        }
        seen[t] = noiseat(turn);
      });
    }
  }
  for (std::size_t t = 0; t < threads; ++t) {
    for (std::size_t k = 0; k < sweep.size(); ++k) {
      ASSERT_EQ(seen[t][k], swept[(k + t * 97) % sweep.size()]) << "thread " << t;
    }
  }
}

// The x a line is asked at: a sweep across cells (from one inside the cell at 0, which a line
// that has kept no cell yet must not take for one it has), then the same x back to front and
// shuffled.
std::vector<double> alongline() {
  std::vector<double> xs{0.5};
  for (int k = 0; k < 400; ++k) {
    xs.push_back(-31.0 + 0.53 * k);
  }
  std::vector<double> back(xs.rbegin(), xs.rend());
  std::vector<double> shuffled = xs;
  std::mt19937 random(5);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same order each run
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  xs.insert(xs.end(), back.begin(), back.end());
  xs.insert(xs.end(), shuffled.begin(), shuffled.end());
  return xs;
}

TEST(NoiseLines, GiveEachPointsNoiseToTheBit) {
  for (const double y : {-2.75, -0.0, 0.0, 0.5, 3.9999999, 17.0, 118.875}) {
    for (const std::uint32_t seed : {0U, 23U, 4294967295U}) {
      scene::NoiseLine noise(y, seed);
      scene::FbmLine octaves(y, seed);
      for (const double x : alongline()) {
        ASSERT_EQ(noise.at(x), scene::valuenoise(x, y, seed))
            << "(" << x << ", " << y << ") seed " << seed;
        ASSERT_EQ(octaves.at(x), scene::fbm(x, y, seed))
            << "(" << x << ", " << y << ") seed " << seed;
        ASSERT_EQ(octaves.firstoctave(x), scene::valuenoise(x, y, seed))
            << "(" << x << ", " << y << ") seed " << seed;
      }
    }
  }
}

TEST(BackgroundLines, GiveEachPointsBackgroundToTheBit) {
  scene::Scenery other;
  other.texture = 7;
  other.treeline = 26.5;
  other.dashphase = 4.25;
  other.edgeline = false;
  // Lines through the trees, the verge, the kerb, the road and its lines, the pavement and the
  // side road, and beyond the picture's edges, where a shaken camera looks.
  for (const scene::Scenery& scenery : {scene::Scenery(), other}) {
    for (const double y :
         {-3.2, 5.0625, 24.3, 36.9, 39.0, 66.6, 67.0, 93.7, 100.2, 110.7, 118.9, 125.0}) {
      scene::BackgroundLine line(y, scenery);
      for (const double x : alongline()) {
        const double edge = scene::treeline(x, scenery);
        ASSERT_EQ(line.at(x, edge), scene::backgroundbelow(x, y, edge, scenery))
            << "(" << x << ", " << y << ") texture " << scenery.texture;
      }
    }
  }
}

}  // namespace
