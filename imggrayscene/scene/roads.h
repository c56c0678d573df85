// Roads on the ground of a world: a middle line's way of straight stretches and arcs, the lanes
// each way beside it as vehicles keep them (paths a MovingSolid follows), where a point of the
// ground lies along the road, and what is painted or built there: lines, kerbs, pavements and
// verges.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/world.h"

namespace scene {

struct Road {
  LanePath middle;            // the middle line, from its start
  int lanes = 1;              // each way
  double lanewidth = 3.5;     // metres
  bool drivesonleft = false;  // traffic keeps left (as in Britain, Ireland or Japan), else right
};

// Marked and built widths, metres: a line is 0.1 wide (the edge line 0.15), the kerb 0.3, the
// pavement beyond it 2; dashed lines are 3 long, with gaps of 6 at the middle of a road of one
// lane each way and of 9 between lanes.
constexpr double linewidth = 0.1;
constexpr double edgelinewidth = 0.15;
constexpr double kerbwidth = 0.3;
constexpr double pavementwidth = 2.0;
constexpr double dashlength = 3.0;

// A lane: the way its traffic drives, whether with the middle line's way or against it, and its
// place from the middle, 0 the nearest.
struct Lane {
  LanePath path;
  bool forward = true;
  int index = 0;
};

// The road's lanes, each way from the middle outwards, the forward ones first.
std::vector<Lane> lanesof(const Road& road);

// The path `offset` metres to the left of `path` (to its right where negative), from beside its
// start to beside its end: where the path turns, an arc about the same centre.
LanePath besidepath(const LanePath& path, double offset);

// The same way driven the other way: from its end to its start.
LanePath reversedpath(const LanePath& path);

// Where a point of the ground lies by a road: metres along its middle line from the start (less
// than 0 before it, more than its length past it, where the road runs on straight), and metres
// to the left of it; of the nearest stretch or arc.
struct RoadPlace {
  double along = 0.0;
  double left = 0.0;
};
RoadPlace roadplace(const Road& road, Point p);

// What lies at a point of the ground by the road.
enum class Marking : std::uint8_t {
  asphalt,     // the carriageway, unmarked
  centreline,  // between the ways: dashed on a road of one lane each way, else solid
  laneline,    // between lanes of one way, dashed
  edgeline,    // along the carriageway's edges, solid
  kerb,
  pavement,
  verge,
};
Marking markingat(const Road& road, Point p);

}  // namespace scene
