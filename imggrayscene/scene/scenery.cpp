#include "scene/scenery.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "scene/noise.h"

namespace scene {

namespace {

double clamp01(double t) { return std::min(1.0, std::max(0.0, t)); }

// ---------------------------------------------------------------------------------------------
// The still background

double roadtop(double x) { return 38.0 + x * roadslope; }
double roadbottom(double x) { return 96.0 + x * roadslope; }
// The side road's left marking: crosses the bottom edge at column 156, leans left going up.
double sideline(double y) { return 156.0 - (119.0 - y) * 0.3; }

// Each texture's noise field: fbm (three octaves) or value noise alone, of (x / xscale,
// y / yscale), seeded by its own number and the scenery's texture; a yscale of 0 makes it the
// same down the picture (y taken as 0).
struct Field {
  double xscale = 1.0;
  double yscale = 1.0;
  std::uint32_t seed = 0;
  bool octaves = false;
};
// In the order of Texture.
constexpr Field fields[] = {
    {5.0, 5.0, 21U, true},     // leaves
    {9.0, 7.0, 23U, false},    // clumps of trees
    {3.0, 2.5, 31U, true},     // grass
    {20.0, 20.0, 33U, false},  // patches of the verge
    {2.0, 0.0, 51U, false},    // kerb stones
    {2.6, 2.6, 41U, true},     // the asphalt's grain
    {25.0, 25.0, 43U, false},  // its stains
    {4.0, 4.0, 61U, true},     // pavement slabs
};
static_assert(std::size(fields) == texturecount);

const Field& fieldof(Texture texture) { return fields[static_cast<std::size_t>(texture)]; }

double fieldy(const Field& field, double y) { return field.yscale == 0.0 ? 0.0 : y / field.yscale; }

// The noise of each texture at a point asked once.
class PointNoise {
 public:
  PointNoise(double y, const Scenery& scenery) : y_(y), texture_(scenery.texture) {}
  [[nodiscard]] double noise(Texture texture, double x) const {
    const Field& field = fieldof(texture);
    const double u = x / field.xscale;
    const double v = fieldy(field, y_);
    return field.octaves ? fbm(u, v, field.seed + texture_)
                         : valuenoise(u, v, field.seed + texture_);
  }

 private:
  double y_;
  std::uint32_t texture_;
};

template <typename Noise>
double trees(double x, double y, Noise& noise) {
  const double leaves = noise.noise(Texture::leaves, x);
  const double clumps = noise.noise(Texture::clumps, x);
  return 14.0 + 62.0 * leaves * leaves + 22.0 * clumps - 6.0 * clamp01((y - 12.0) / 10.0);
}

template <typename Noise>
double verge(double x, const Scenery& s, Noise& noise) {
  return s.verge + 26.0 * noise.noise(Texture::grass, x) + 6.0 * noise.noise(Texture::patches, x);
}

template <typename Noise>
double asphalt(double x, double base, Noise& noise) {
  return base + 9.0 * noise.noise(Texture::grain, x) + 6.0 * noise.noise(Texture::stains, x);
}

// The background at (x, y), the trees' edge above x given, the textures' noise from `noise`.
template <typename Noise>
double backgroundwith(double x, double y, double edge, const Scenery& s, Noise& noise) {
  const double top = roadtop(x);
  const double bottom = roadbottom(x);
  if (y < edge) {
    return trees(x, y, noise);
  }
  if (y < top - 3.5) {
    // Grass, shaded just below the trees.
    return verge(x, s, noise) - 18.0 * clamp01(1.0 - (y - edge) / 3.0);
  }
  if (y < top) {
    return 150.0 + 12.0 * noise.noise(Texture::kerb, x);  // kerb stones
  }
  if (y < bottom) {
    const double middle = (top + bottom) / 2.0;
    const bool dash = std::fmod(x + 400.0 + s.dashphase, s.dashperiod) < s.dashlength;
    if (dash && std::fabs(y - middle) < 1.2) {
      return 196.0;  // centre line, dashed
    }
    if (s.edgeline && y > bottom - 4.0 && y < bottom - 1.4) {
      return 188.0;  // edge line, solid
    }
    return asphalt(x, s.asphalt, noise);
  }
  const double line = sideline(y);
  if (std::fabs(x - line) < 1.05) {
    return 186.0;
  }
  if (x > line) {
    return asphalt(x, s.asphalt - 18.0, noise);  // side road, newer and darker
  }
  // Pavement slabs with darker joints, and a gutter darkening towards the side road.
  const double joint =
      (std::fmod(x - y * 0.4 + 400.0, 9.0) < 0.7 || std::fmod(y, 7.0) < 1.0) ? -7.0 : 0.0;
  const double gutter = -10.0 * clamp01(1.0 - (line - x) / 4.0);
  return s.pavement + 10.0 * noise.noise(Texture::slabs, x) + joint + gutter;
}

// The lines of every texture's noise at y.
template <std::size_t... k>
std::array<FbmLine, texturecount> linesat(double y, const Scenery& scenery,
                                          std::index_sequence<k...> /*textures*/) {
  return {FbmLine(fieldy(fields[k], y), fields[k].seed + scenery.texture)...};
}

}  // namespace

double treeline(double x, const Scenery& scenery) {
  return scenery.treeline + 7.0 * fbm(x / 14.0, 0.5, 11U + scenery.texture);
}

double background(double x, double y, const Scenery& scenery) {
  return backgroundbelow(x, y, treeline(x, scenery), scenery);
}

double backgroundbelow(double x, double y, double edge, const Scenery& scenery) {
  PointNoise noise(y, scenery);
  return backgroundwith(x, y, edge, scenery, noise);
}

BackgroundLine::BackgroundLine(double y, const Scenery& scenery)
    : y_(y),
      scenery_(&scenery),
      lines_(linesat(y, scenery, std::make_index_sequence<texturecount>())) {}

double BackgroundLine::noise(Texture texture, double x) {
  const Field& field = fieldof(texture);
  FbmLine& line = lines_[static_cast<std::size_t>(texture)];
  const double u = x / field.xscale;
  return field.octaves ? line.at(u) : line.firstoctave(u);
}

double BackgroundLine::at(double x, double edge) {
  return backgroundwith(x, y_, edge, *scenery_, *this);
}

}  // namespace scene
