// The look of the ground's surfaces in full light, as a camera's sample sees it: asphalt with the
// grain of its aggregate, repairs, cracks and oil stains; worn white paint; kerb stones, paving
// and grass, each with texture of its own. Each texture is octaves of value noise of the same
// amplitude from metres down to a centimetre, so that its power falls about as 1 / f^2 as real
// surfaces' does, with sparse stones, blades and cracks whose steep edges give the heavy tails
// real images' gradients have.
//
// A sample stands for a patch of the ground (`footprint`, metres a side); detail finer than it
// would alias into noise that crawls as the camera or the distance changes, so each octave
// fades out as the footprint nears its wavelength, and what it covers is kept as its mean. The
// ground far away is smoother than near, as a real camera sees it.
#pragma once

#include "scene/picture.h"

namespace scene {

// The asphalt's grey at a point, about its mean.
constexpr double asphaltgrey = 92.0;
double asphaltat(Point p, double footprint);

// What else lies on the ground, each about its own mean: the road's white paint, worn through
// to the asphalt in places; the kerb's stones; the pavement's paving; the verge's grass.
double paintat(Point p, double footprint);
double kerbat(Point p, double footprint);
double pavingat(Point p, double footprint);
double grassat(Point p, double footprint);
// A shrub's foliage seen from above: dark, its leaves' light and shade in sparse flecks.
double foliageat(Point p, double footprint);

// What a ray that leaves the ground behind meets, far off: a skyline of trees and of buildings
// with their windows, hazy with distance, above the horizon; above it, the sky, brighter
// towards the horizon, with faint clouds. `azimuth` and `elevation` are the ray's, degrees;
// `spread` the degrees a sample stands for; `turn` the skyline's own azimuth, so that each
// street has its own.
double skylineat(double azimuth, double elevation, double spread, double turn);

}  // namespace scene
