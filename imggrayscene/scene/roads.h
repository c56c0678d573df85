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
  double parking = 0.0;       // metres of parking bay each side, beyond the edge line; 0 none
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

// A road made ready to place many points of the ground by it (a picture's samples of the
// ground): where each part of its middle line starts, which way it runs and, of an arc, its
// centre, worked out once. It places a point and finds its marking as roadplace and markingat do
// from the road itself, to the bit.
class RoadLine {
 public:
  explicit RoadLine(Road road);
  [[nodiscard]] const Road& road() const { return road_; }
  [[nodiscard]] RoadPlace place(Point p) const;

  // A part of the middle line from where it starts: its direction there, and for an arc its
  // centre and the angle of its start about it.
  struct Part {
    LanePath::Place from;
    Point direction;
    PathPart part;
    Point centre;
    double startangle = 0.0;
  };

 private:
  Road road_;
  Part start_;  // straight on backwards before the first part
  std::vector<Part> parts_;
  Part end_;  // straight on past the last part
};

// What lies at a point of the ground by the road: across it, the lanes each way, the edge line at
// the last lane's edge, the parking bays (unmarked asphalt) beyond it, the kerb and the pavement.
enum class Marking : std::uint8_t {
  asphalt,     // the carriageway, unmarked
  centreline,  // between the ways: dashed on a road of one lane each way, else solid
  laneline,    // between lanes of one way, dashed
  edgeline,    // along the carriageway's edges, solid
  kerb,
  pavement,
  verge,
  crossing,  // a stripe of a pedestrian crossing
};
Marking markingat(const Road& road, Point p);
Marking markingat(const RoadLine& middle, Point p);

// Two roads crossing at right angles at `centre`, the main one along `heading`, both of `lanes`
// lanes each way, each of their four arms `arm` metres long beyond the junction; a pedestrian
// crossing on each arm, its stripes (0.5 m wide, 1 m apart, along the traffic) from 1 m to 4 m
// past the junction's edge.
struct Crossroads {
  Point centre;
  double heading = 0.0;
  int lanes = 1;
  double lanewidth = 3.5;
  double arm = 60.0;
  bool drivesonleft = false;
};
constexpr double crossingfrom = 1.0;
constexpr double crossingto = 4.0;

// The junction's two roads through it, end to end: the main one, then the side one (heading a
// quarter turn to the left of it).
Road mainroad(const Crossroads& crossroads);
Road sideroad(const Crossroads& crossroads);

// The ways traffic turns: from each arm's lanes towards the junction (the main road's forward
// way first, then to its left round the junction), into the same lane of the road it turns
// onto: first the turn towards the near kerb, then the turn across the other way's traffic.
struct Turn {
  LanePath path;
  int arm = 0;  // 0 to 3: the approach along heading + arm quarter turns
  int lane = 0;
  bool acrosstraffic = false;
};
std::vector<Turn> turnsof(const Crossroads& crossroads);

// What lies at a point of the ground at a crossroads: the junction itself unmarked, its
// crossings' stripes, and elsewhere the nearer road's markings.
Marking markingat(const Crossroads& crossroads, Point p);

// A crossroads made ready, as RoadLine makes a road: its two roads' lines.
struct CrossroadsLines {
  explicit CrossroadsLines(const Crossroads& junction);
  Crossroads crossroads;
  RoadLine main;
  RoadLine side;
  Point direction;  // of the main road, the cosine and sine of its heading
};
Marking markingat(const CrossroadsLines& lines, Point p);

}  // namespace scene
