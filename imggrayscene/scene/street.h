// A seed's street as a traffic camera watches it: the road (straight, bending or a crossroads with
// signals, crossings and turning traffic), the camera (on a pole looking along the road, on an
// overpass above it, at the roadside looking across it, or obliquely), the sun, and the road users
// through the moments asked: vehicles of every kind in traffic on the lanes, vehicles parked in the
// bays, and people who walk the pavements and cross. Everything is drawn from the seed alone, so
// that the same seed gives the same street, and a road user's place at a moment does not depend on
// how many moments are asked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scene/conditions.h"
#include "scene/picture.h"
#include "scene/roads.h"
#include "scene/world.h"

namespace scene {

enum class View : std::uint8_t { along, overpass, across, oblique };
enum class Layout : std::uint8_t { straight, bend, crossroads };

// A crossroads' signals give each approach its own green in turn, for every way through (straight
// on and both turns), so that the ways of two approaches never cross in the junction: the main
// road's forward approach, then the one a quarter turn to its left round the junction, and so
// on; all red between two greens. The first approach's green starts at moment 0.
constexpr double greenseconds = 15.0;
constexpr double allredseconds = 3.0;
constexpr double cycleseconds = 4.0 * (greenseconds + allredseconds);
// The traffic has been flowing for this long at moment 0: long enough for the first vehicles to
// have come from a lane's start to the watched point.
constexpr double warmupseconds = 50.0;

struct Street {
  View view = View::along;
  Layout layout = Layout::straight;
  std::vector<Road> roads;  // the road, or the crossroads' main and side roads
  std::optional<Crossroads> crossroads;
  Point watched;  // the point of the road at the picture's centre
  World world;    // the camera, the sun, and every road user
  double framerate = 25.0;
  int parked = 0;  // the world's first `parked` solids stand in the parking bays; the vehicles in
                   // traffic and the people follow, by the moment they come
  std::vector<Lane> lanes;  // the lanes vehicles drive, the main road's first
  // Street lamps along its roads, 8 m up, lit at dusk and at night (where each lamp hangs).
  std::vector<Vector3> lamps;
};

// Seed `seed`'s street over moments 0 to `moments` - 1, at `framerate` moments a second, seen by a
// camera of the picture size given.
Street streetof(std::uint32_t seed, int moments, const PictureSize& size, double framerate = 25.0);

// The moment of a seed's street that a frame shows: frame 1 its moment 0, each frame after it
// the frame step's moments later (one, or under a low frame rate several).
double streetmoment(const Conditions& conditions, int frame);

// The seed's street through the moments its frames up to `horizon` show, as the conditions have
// it: camouflage takes its road users' paint towards the asphalt's grey; jitter shakes the
// camera, each frame turned so that the picture's centre moves by up to as many pixels of 160 x
// 120; pan sweeps it back and forth, panning, tilting and zooming; wind sways its foliage the
// further; night takes the daylight away and lights its lamps.
Street streetfor(const Conditions& conditions, int horizon);

}  // namespace scene
