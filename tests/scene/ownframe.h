// A world point in a solid's own coordinates, for the tests of solids and the world.
#pragma once

#include <cmath>

#include "scene/solid.h"

namespace scenetest {

// Along the solid's length, to its left, and up from its underside.
inline scene::Vector3 ownof(const scene::Solid& solid, const scene::Vector3& point) {
  const double c = std::cos(solid.heading);
  const double s = std::sin(solid.heading);
  const double dx = point.x - solid.base.x;
  const double dy = point.y - solid.base.y;
  return {dx * c + dy * s, -dx * s + dy * c, point.z - solid.base.z};
}

}  // namespace scenetest
