// The ground's surfaces and the skyline as a camera's samples see them. A sample standing for a
// coarse patch of ground sees the mean of what finer samples of that patch see, not one fleck of
// its grain (which would alias into noise that crawls as the distance changes). The asphalt's
// texture is alike at every scale, as real surfaces are: the variance its differences gain from
// each doubling of their distance is about the same (a power spectrum falling as 1 / f^2), and
// its neighbours' differences are heavy-tailed. Above the horizon, trees and buildings stand on
// it under a brighter sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "scene/noise.h"
#include "scene/surfaces.h"

namespace {

using scene::Point;

struct NamedSurface {
  std::string name;
  std::function<double(Point, double)> at;
};

std::vector<NamedSurface> surfaces() {
  return {{"asphalt", scene::asphaltat},
          {"paint", scene::paintat},
          {"kerb", scene::kerbat},
          {"paving", scene::pavingat},
          {"grass", scene::grassat}};
}

// Points scattered over 400 m x 400 m, the same each run.
std::vector<Point> scattered(int count) {
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    points.push_back(
        {400.0 * scene::unit(k, 1, 7U) - 200.0, 400.0 * scene::unit(k, 2, 7U) - 200.0});
  }
  return points;
}

double meanof(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The mean of the values' differences from `about`, each raised to `power`.
double moment(const std::vector<double>& values, double about, double power) {
  return std::accumulate(
             values.begin(), values.end(), 0.0,
             [&](double sum, double value) { return sum + std::pow(value - about, power); }) /
         static_cast<double>(values.size());
}

double variance(const std::vector<double>& values) { return moment(values, meanof(values), 2.0); }

TEST(Surfaces, ACoarseSampleSeesTheMeanOfTheFineSamplesOfItsPatch) {
  // A coarse sample keeps detail of 4 times its footprint and more, leaves out what is finer
  // than twice it: what it sees is about the mean of fine samples over twice its footprint. No
  // filter matches a box's mean exactly; a coarse sample that kept all the detail would miss
  // that mean by about as much as a fine sample does (0.8 to 1.15 times as much, measured), one
  // that leaves it out by 0.5 to 0.67 times.
  constexpr double fine = 0.02;
  constexpr double coarse = 0.32;
  constexpr int side = 32;  // fine samples along each side of that patch
  for (const NamedSurface& surface : surfaces()) {
    SCOPED_TRACE(surface.name);
    std::vector<double> misses;   // a coarse sample less the mean of the fine ones of its patch
    std::vector<double> spreads;  // a fine sample less that mean
    for (const Point& centre : scattered(60)) {
      std::vector<double> patch;
      for (int down = 0; down < side; ++down) {
        for (int across = 0; across < side; ++across) {
          patch.push_back(surface.at({centre.x + (across + 0.5 - side / 2.0) * fine,
                                      centre.y + (down + 0.5 - side / 2.0) * fine},
                                     fine));
        }
      }
      const double mean = meanof(patch);
      misses.push_back(surface.at(centre, coarse) - mean);
      std::transform(patch.begin(), patch.end(), std::back_inserter(spreads),
                     [mean](double level) { return level - mean; });
    }
    const double miss = std::sqrt(moment(misses, 0.0, 2.0));
    const double spread = std::sqrt(variance(spreads));
    EXPECT_GT(spread, 3.0);  // the fine samples see grain
    EXPECT_LT(miss, 0.72 * spread) << "spread " << spread;
  }
}

TEST(Surfaces, TheAsphaltIsAlikeAtEveryScaleAndItsEdgesHeavyTailed) {
  constexpr double step = 0.005;
  constexpr double footprint = 0.005;
  constexpr int count = 1 << 16;
  std::vector<double> line;
  line.reserve(count);
  for (int k = 0; k < count; ++k) {
    line.push_back(scene::asphaltat({-150.0 + k * step, 31.7}, footprint));
  }
  // The variance of differences at distances of 2 cm to 64 cm: each doubling adds about as much.
  std::vector<double> structure;
  for (int lag = 4; lag <= 128; lag *= 2) {
    std::vector<double> differences;
    for (std::size_t k = 0; k + static_cast<std::size_t>(lag) < line.size(); ++k) {
      differences.push_back(line[k + static_cast<std::size_t>(lag)] - line[k]);
    }
    structure.push_back(variance(differences));
  }
  for (std::size_t k = 1; k + 1 < structure.size(); ++k) {
    const double gained = structure[k] - structure[k - 1];
    const double next = structure[k + 1] - structure[k];
    EXPECT_GT(gained, 0.0) << "doubling " << k;
    EXPECT_LT(next, 2.5 * gained) << "doubling " << k;
    EXPECT_GT(next, gained / 2.5) << "doubling " << k;
  }
  // Neighbours' differences: a kurtosis well above a Gaussian's 3.
  std::vector<double> neighbours;
  for (std::size_t k = 2; k < line.size(); k += 2) {
    neighbours.push_back(line[k] - line[k - 2]);
  }
  const double second = variance(neighbours);
  const double fourth = moment(neighbours, meanof(neighbours), 4.0);
  EXPECT_GT(fourth / (second * second), 6.0);
}

TEST(Surfaces, TreesAndBuildingsStandOnTheHorizonUnderABrighterSky) {
  constexpr double spread = 0.1;  // degrees a sample
  int skyline = 0;
  int buildings = 0;
  int all = 0;
  for (int step = -720; step < 720; ++step, ++all) {
    const double azimuth = step / 4.0;
    const double low = scene::skylineat(azimuth, 0.3, spread, 17.0);
    const double high = scene::skylineat(azimuth, 30.0, spread, 17.0);
    EXPECT_GT(high, 180.0) << azimuth;
    skyline += low < high - 40.0 ? 1 : 0;
    // A building's face stays the same grey up its side where no window is; trees' do not.
    buildings += std::fabs(scene::skylineat(azimuth, 0.62, spread, 17.0) -
                           scene::skylineat(azimuth, 0.64, spread, 17.0)) < 1e-9
                     ? 1
                     : 0;
  }
  // Just above the horizon the skyline hides the sky almost everywhere; both kinds are in it.
  EXPECT_GT(skyline, all * 9 / 10);
  EXPECT_GT(buildings, all / 20);
  EXPECT_LT(buildings, all / 2);
  // Each street's skyline its own.
  int differ = 0;
  for (int azimuth = -180; azimuth < 180; ++azimuth) {
    differ += scene::skylineat(azimuth, 1.5, spread, 17.0) !=
                      scene::skylineat(azimuth, 1.5, spread, 517.0)
                  ? 1
                  : 0;
  }
  EXPECT_GT(differ, 180);
}

}  // namespace
