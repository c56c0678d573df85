#include "scene/scenery.h"

#include <algorithm>
#include <cmath>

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

double trees(double x, double y, const Scenery& s) {
  const double leaves = fbm(x / 5.0, y / 5.0, 21U + s.texture);
  const double clumps = valuenoise(x / 9.0, y / 7.0, 23U + s.texture);
  return 14.0 + 62.0 * leaves * leaves + 22.0 * clumps - 6.0 * clamp01((y - 12.0) / 10.0);
}

double verge(double x, double y, const Scenery& s) {
  const double grass = fbm(x / 3.0, y / 2.5, 31U + s.texture);
  return s.verge + 26.0 * grass + 6.0 * valuenoise(x / 20.0, y / 20.0, 33U + s.texture);
}

double asphalt(double x, double y, double base, const Scenery& s) {
  return base + 9.0 * fbm(x / 2.6, y / 2.6, 41U + s.texture) +
         6.0 * valuenoise(x / 25.0, y / 25.0, 43U + s.texture);
}

}  // namespace

double treeline(double x, const Scenery& scenery) {
  return scenery.treeline + 7.0 * fbm(x / 14.0, 0.5, 11U + scenery.texture);
}

double background(double x, double y, const Scenery& scenery) {
  return backgroundbelow(x, y, treeline(x, scenery), scenery);
}

double backgroundbelow(double x, double y, double edge, const Scenery& s) {
  const double top = roadtop(x);
  const double bottom = roadbottom(x);
  if (y < edge) {
    return trees(x, y, s);
  }
  if (y < top - 3.5) {
    // Grass, shaded just below the trees.
    return verge(x, y, s) - 18.0 * clamp01(1.0 - (y - edge) / 3.0);
  }
  if (y < top) {
    return 150.0 + 12.0 * valuenoise(x / 2.0, 0.0, 51U + s.texture);  // kerb stones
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
    return asphalt(x, y, s.asphalt, s);
  }
  const double line = sideline(y);
  if (std::fabs(x - line) < 1.05) {
    return 186.0;
  }
  if (x > line) {
    return asphalt(x, y, s.asphalt - 18.0, s);  // side road, newer and darker
  }
  // Pavement slabs with darker joints, and a gutter darkening towards the side road.
  const double joint =
      (std::fmod(x - y * 0.4 + 400.0, 9.0) < 0.7 || std::fmod(y, 7.0) < 1.0) ? -7.0 : 0.0;
  const double gutter = -10.0 * clamp01(1.0 - (line - x) / 4.0);
  return s.pavement + 10.0 * fbm(x / 4.0, y / 4.0, 61U + s.texture) + joint + gutter;
}

}  // namespace scene
