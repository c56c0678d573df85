#include "scene/surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scene/noise.h"

namespace scene {

namespace {

// Each texture's noise has seeds of its own, a range of them for its octaves.
enum TextureSeed : std::uint32_t {
  asphaltgrain = 61U,
  asphaltstones = 80U,
  repairs = 90U,
  cracks = 100U,
  stains = 110U,
  paintwear = 120U,
  kerbgrain = 130U,
  pavinggrain = 150U,
  grassgrain = 170U,
  grassblades = 190U,
  leaves = 200U,
  towns = 210U,
  treetops = 220U,
  foliage = 230U,
  buildings = 240U,
  clouds = 250U,
};

// How much of detail of this wavelength a sample of the footprint keeps: all of it where the
// wavelength spans 4 samples or more, none where it spans 2 or fewer (it would alias).
double detailkept(double wavelength, double footprint) {
  return std::clamp((wavelength / footprint - 2.0) / 2.0, 0.0, 1.0);
}

// Value noise of that wavelength about its middle, in -0.5..0.5. `shift` moves each octave's
// lattice off the others', so that their cells' corners do not line up.
double noiseof(Point p, double wavelength, std::uint32_t seed) {
  const double shift = 0.37 * static_cast<double>(seed % 8U);
  return valuenoise(p.x / wavelength + shift, p.y / wavelength - shift, seed) - 0.5;
}

// `count` octaves of value noise from `coarsest` wavelength, each half the one before and of
// amplitude 1 (the same power in every octave of frequency: a power spectrum falling as
// 1 / f^2), those too fine for the footprint left out.
double octaves(Point p, double footprint, double coarsest, int count, std::uint32_t seed) {
  double sum = 0.0;
  double wavelength = coarsest;
  for (int octave = 0; octave < count; ++octave) {
    const double kept = detailkept(wavelength, footprint);
    if (kept == 0.0) {
      break;
    }
    sum += kept * noiseof(p, wavelength, seed + static_cast<std::uint32_t>(octave));
    wavelength /= 2.0;
  }
  return sum;
}

// Sparse flecks: where value noise of that wavelength lies more than 0.3 from its middle, a
// fleck of -1 (below) or 1 (above), its edge a tenth of its size; 0 between, and where the
// footprint is too coarse to see them (their mean, as they are as often light as dark).
double flecks(Point p, double footprint, double wavelength, std::uint32_t seed) {
  const double kept = detailkept(wavelength, footprint);
  if (kept == 0.0) {
    return 0.0;
  }
  const double v = noiseof(p, wavelength, seed);
  return kept * std::copysign(std::clamp((std::fabs(v) - 0.3) * 12.0, 0.0, 1.0), v);
}

// Where `v` crosses `edge`, 0 below to 1 above, the change spread over the footprint: `slope`
// is how fast v changes a metre.
double stepat(double v, double edge, double slope, double footprint) {
  return std::clamp((v - edge) / (slope * footprint) + 0.5, 0.0, 1.0);
}

// The share of the footprint a line of that width covers, its middle `distance` from the
// footprint's centre: 1 on a line wider than the footprint, width / footprint at most on a
// narrower one, so that what the line darkens over the ground is the same at every footprint.
double linecover(double distance, double width, double footprint) {
  const double spread = std::max(footprint, width);
  const double inside =
      std::clamp((spread / 2.0 + footprint / 2.0 - distance) / footprint, 0.0, 1.0);
  return inside * width / spread;
}

// Repairs: patches of newer, darker asphalt a few metres across, with ragged edges; how much of
// the footprint lies in one.
double repairat(Point p, double footprint) {
  const double v = noiseof(p, 6.0, repairs) + 0.3 * noiseof(p, 1.5, repairs + 1);
  constexpr double slope = 0.3;  // of v a metre
  return stepat(v, 0.33, slope, footprint);
}

// Cracks: lines a centimetre wide that wander where value noise crosses its middle, in
// stretches of the road; the share of the footprint they cover.
double crackat(Point p, double footprint) {
  const double stretch = noiseof(p, 9.0, cracks);
  if (stretch < 0.1) {
    return 0.0;
  }
  constexpr double wavelength = 1.7;
  const double v = noiseof(p, wavelength, cracks + 1) + 0.2 * noiseof(p, 0.3, cracks + 2);
  // Value noise rises about 1.5 across a cell, so |v| / 1.5 cells is about the distance to
  // where it is 0.
  const double distance = std::fabs(v) * wavelength / 1.5;
  return std::min(1.0, (stretch - 0.1) * 8.0) * linecover(distance, 0.01, footprint);
}

// Oil stains: soft dark blots a metre or so across, most where vehicles stand and drive; how
// dark, 0 to 1.
double stainat(Point p) {
  const double where = noiseof(p, 7.0, stains);
  if (where < 0.0) {
    return 0.0;
  }
  const double v = noiseof(p, 1.2, stains + 1);
  return std::min(1.0, where * 6.0) * std::clamp((v - 0.2) / 0.15, 0.0, 1.0);
}

}  // namespace

double asphaltat(Point p, double footprint) {
  constexpr double grain = 12.0;   // each octave's amplitude, grey levels
  constexpr double stones = 10.0;  // the aggregate's stones against the binder
  constexpr double repaired = -15.0;
  constexpr double cracked = -45.0;
  constexpr double stained = -18.0;
  const double repair = repairat(p, footprint);
  const double texture = grain * octaves(p, footprint, 2.56, 9, asphaltgrain) +
                         (1.0 - 0.6 * repair) * stones *
                             (flecks(p, footprint, 0.02, asphaltstones) +
                              0.6 * flecks(p, footprint, 0.01, asphaltstones + 1));
  return asphaltgrey + texture + repaired * repair + cracked * crackat(p, footprint) +
         stained * stainat(p);
}

double paintat(Point p, double footprint) {
  constexpr double paint = 196.0;
  const double wear = noiseof(p, 0.35, paintwear) +
                      0.5 * detailkept(0.06, footprint) * noiseof(p, 0.06, paintwear + 1);
  // Worn through where the wear is below -0.22, the edge a twelfth of a metre wide or spread
  // over the footprint; a footprint too coarse to see the worn spots sees their mean, the
  // paint covering 82 % of a marking.
  const double soft = std::max(1.0 / 3.0, 4.3 * footprint);
  constexpr double covered = 0.82;
  const double cover = covered + detailkept(0.35, footprint) *
                                     (std::clamp(0.5 + (wear + 0.22) / soft, 0.0, 1.0) - covered);
  const double asphalt = asphaltat(p, footprint);
  const double painted =
      paint + 4.0 * octaves(p, footprint, 0.64, 7, paintwear + 2) + 0.25 * (asphalt - asphaltgrey);
  return asphalt + (painted - asphalt) * cover;
}

double kerbat(Point p, double footprint) {
  return 150.0 + 9.0 * octaves(p, footprint, 1.28, 8, kerbgrain) +
         10.0 * flecks(p, footprint, 0.02, kerbgrain + 10) - 10.0 * stainat(p);
}

double pavingat(Point p, double footprint) {
  return 132.0 + 9.0 * octaves(p, footprint, 2.56, 9, pavinggrain) +
         8.0 * flecks(p, footprint, 0.02, pavinggrain + 10) - 12.0 * stainat(p);
}

double grassat(Point p, double footprint) {
  return 70.0 + 12.0 * octaves(p, footprint, 2.56, 9, grassgrain) +
         28.0 * (flecks(p, footprint, 0.03, grassblades) +
                 flecks(p, footprint, 0.015, grassblades + 1));
}

double foliageat(Point p, double footprint) {
  return 52.0 + 12.0 * octaves(p, footprint, 0.64, 5, leaves) +
         30.0 * (flecks(p, footprint, 0.06, leaves + 10) +
                 0.7 * flecks(p, footprint, 0.03, leaves + 11));
}

namespace {

// Value noise along the skyline, about its middle, at that wavelength of azimuth.
double alongskyline(double azimuth, double wavelength, std::uint32_t seed) {
  return noiseof({azimuth, 0.5}, wavelength, seed);
}

// The far things' grey, hazy with distance: part of the way to the sky's at the horizon.
constexpr double horizonsky = 226.0;
double hazy(double level) {
  constexpr double haze = 0.3;
  return level + (horizonsky - level) * haze;
}

// A building of the skyline where there is one: its top (degrees above the horizon, 0 where
// there is none) and its facade's grey with its rows of windows. The skyline is cut into
// blocks of 1.5 to 4 degrees; in a town, two of three hold a building.
struct Building {
  double top;
  double level;
};
Building buildingat(double azimuth, double elevation, double spread) {
  constexpr double block = 4.0;
  const double start = std::floor(azimuth / block);
  const auto index = static_cast<std::int32_t>(start);
  const double wide = 1.5 + 2.5 * unit(index, 2, buildings);
  const double across = azimuth - start * block;
  if (across > wide || unit(index, 3, buildings) > 0.67) {
    return {0.0, 0.0};
  }
  const double top = 0.8 + 2.6 * unit(index, 0, buildings);
  const double facade = 95.0 + 70.0 * unit(index, 1, buildings);
  // Windows 0.18 degrees a side on a grid of 0.3, a margin of the facade about them, each lit
  // or dark by its own draw.
  constexpr double grid = 0.3;
  const double column = across / grid;
  const double row = elevation / grid;
  const bool window = std::fabs(column - std::floor(column) - 0.5) < 0.3 &&
                      std::fabs(row - std::floor(row) - 0.5) < 0.3 && across > 0.15 &&
                      across < wide - 0.15 && elevation < top - 0.2;
  if (!window) {
    return {top, facade};
  }
  const double glass = 40.0 + 60.0 * unit(index * 64 + static_cast<std::int32_t>(column),
                                          static_cast<std::int32_t>(row), buildings + 1);
  return {top, facade + (glass - facade) * detailkept(grid, spread)};
}

// The treeline's top, degrees above the horizon, and its foliage's grey: crowns a degree or so
// across, rounded above and meeting in clefts.
Building treesat(double azimuth, double elevation, double spread) {
  const double top =
      1.0 + 1.6 * alongskyline(azimuth, 10.0, treetops) +
      detailkept(1.6, spread) * 1.4 * std::fabs(alongskyline(azimuth, 1.6, treetops + 1)) +
      detailkept(0.4, spread) * 0.3 * std::fabs(alongskyline(azimuth, 0.4, treetops + 2));
  const Point at{azimuth, elevation};
  return {top, 66.0 + 14.0 * octaves(at, spread, 2.0, 6, foliage) +
                   22.0 * flecks(at, spread, 0.1, foliage + 8)};
}

}  // namespace

double skylineat(double azimuth, double elevation, double spread, double turn) {
  const double u = azimuth + turn;
  // The sky: brighter towards the horizon, with faint clouds.
  const double up = std::min(1.0, elevation / 35.0);
  const double sky =
      horizonsky - 34.0 * up + 9.0 * octaves({u, elevation * 2.5}, spread, 24.0, 5, clouds);
  // The skyline: trees all along, buildings in front of them in the towns along it.
  const Building trees = treesat(u, elevation, spread);
  const Building building =
      alongskyline(u, 50.0, towns) > 0.05 ? buildingat(u, elevation, spread) : Building{0.0, 0.0};
  const double edge = std::max(spread, 1e-6);
  const double intrees = std::clamp((trees.top - elevation) / edge + 0.5, 0.0, 1.0);
  const double inbuilding = std::clamp((building.top - elevation) / edge + 0.5, 0.0, 1.0);
  const double behind = sky + (hazy(trees.level) - sky) * intrees;
  return behind + (hazy(building.level) - behind) * inbuilding;
}

}  // namespace scene
