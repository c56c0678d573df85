// Roads by routes of their own: lanes beside the middle line where the lane width puts them, each
// way driven its own way; a bend's lanes about its centre at their own radii; points placed at
// a distance along and aside found there again; the markings painted where a road's widths and
// dashes put them; and at a crossroads, turns from each arm's lanes into the same lanes of the
// road turned onto, and the junction's crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "scene/roads.h"

namespace {

using scene::LanePath;
using scene::Point;
using scene::Road;

constexpr double pi = std::numbers::pi;

// A road of two lanes each way from (10, 20) heading north-east: straight for 40 m, a left bend
// of radius 50 m through a quarter turn, straight again for 30 m.
Road bendingroad(int lanes) {
  return {
      LanePath{{10.0, 20.0}, pi / 4.0, {{40.0, 0.0}, {pi / 2.0 * 50.0, 1.0 / 50.0}, {30.0, 0.0}}},
      lanes, 3.5, false};
}

// The point `left` metres to the left of where the middle line is `along` metres from its start.
Point placed(const Road& road, double along, double left) {
  const LanePath::Place place = road.middle.at(along);
  return {place.at.x - std::sin(place.heading) * left, place.at.y + std::cos(place.heading) * left};
}

TEST(Roads, LanesRunBesideTheMiddleEachWayItsOwnWay) {
  for (const bool onleft : {false, true}) {
    Road road = bendingroad(2);
    road.drivesonleft = onleft;
    const std::vector<scene::Lane> lanes = scene::lanesof(road);
    ASSERT_EQ(lanes.size(), 4U);
    for (const scene::Lane& lane : lanes) {
      // Forward lanes keep right of the middle (left where traffic keeps left).
      const double side = (lane.forward != onleft) ? -1.0 : 1.0;
      const double offset = side * (lane.index + 0.5) * road.lanewidth;
      const double length = lane.path.length();
      for (int step = 0; step <= 37; ++step) {
        const double s = length * step / 37.0;
        const LanePath::Place at = lane.path.at(s);
        // Driven forward, s along the lane is beside the middle's s' where the middle has gone
        // as far as the lane's share of the way; found again by the road's own placing.
        const scene::RoadPlace found = scene::roadplace(road, at.at);
        EXPECT_NEAR(found.left, offset, 1e-9) << onleft << " lane " << lane.index << " at " << s;
        const LanePath::Place middle = road.middle.at(found.along);
        const double turn =
            std::remainder(at.heading - middle.heading - (lane.forward ? 0.0 : pi), 2.0 * pi);
        EXPECT_NEAR(turn, 0.0, 1e-9) << onleft << " lane " << lane.index << " at " << s;
      }
      // From beside the middle's start to beside its end, or the other way.
      const LanePath::Place first = lane.path.at(0.0);
      const Point expected = placed(road, lane.forward ? 0.0 : road.middle.length(), offset);
      EXPECT_NEAR(first.at.x, expected.x, 1e-9);
      EXPECT_NEAR(first.at.y, expected.y, 1e-9);
    }
  }
}

// In the bend every lane keeps its own radius about the bend's centre, the inner lanes shorter.
TEST(Roads, ABendsLanesTurnAboutItsCentre) {
  const Road road = bendingroad(2);
  const LanePath::Place bendstart = road.middle.at(40.0);
  const Point centre{bendstart.at.x - std::sin(bendstart.heading) * 50.0,
                     bendstart.at.y + std::cos(bendstart.heading) * 50.0};
  for (const double offset : {-5.25, -1.75, 1.75, 5.25}) {
    const LanePath beside = scene::besidepath(road.middle, offset);
    const double bendlength = pi / 2.0 * (50.0 - offset);
    EXPECT_NEAR(beside.parts[1].length, bendlength, 1e-9) << offset;
    for (int step = 0; step <= 11; ++step) {
      const Point at = beside.at(40.0 + bendlength * step / 11.0).at;
      EXPECT_NEAR(std::hypot(at.x - centre.x, at.y - centre.y), 50.0 - offset, 1e-9) << offset;
    }
    // Its way driven backwards ends where it starts.
    const LanePath back = scene::reversedpath(beside);
    const Point end = back.at(back.length()).at;
    EXPECT_NEAR(end.x, beside.start.x, 1e-9) << offset;
    EXPECT_NEAR(end.y, beside.start.y, 1e-9) << offset;
  }
}

TEST(Roads, APointIsFoundWhereItWasPlaced) {
  const Road road = bendingroad(1);
  for (const double along : {-12.0, 0.0, 17.5, 39.9, 40.1, 75.0, 118.0, 123.0, 140.0}) {
    for (const double left : {-9.0, -3.5, -0.04, 0.0, 2.2, 8.0}) {
      const scene::RoadPlace found = scene::roadplace(road, placed(road, along, left));
      EXPECT_NEAR(found.along, along, 1e-9) << along << ", " << left;
      EXPECT_NEAR(found.left, left, 1e-9) << along << ", " << left;
    }
  }
}

// Across a road of three lanes each way (10.5 m to either side), and along its lines' dashes; and
// a road of one lane each way with parking bays of 2.4 m beyond its edge lines.
TEST(Roads, MarkingsLieWhereTheWidthsAndDashesPutThem) {
  using scene::Marking;
  Road wide = bendingroad(3);
  const Road narrow = bendingroad(1);
  Road parked = bendingroad(1);
  parked.parking = 2.4;
  const struct {
    const Road& road;
    double along;
    double left;
    Marking marking;
  } cases[] = {
      {wide, 20.0, 0.0, Marking::centreline},  // solid between the ways of a wide road
      {wide, 24.5, 0.04, Marking::centreline},
      {wide, 20.0, 1.75, Marking::asphalt},  // a lane's middle
      {wide, 1.0, 3.5, Marking::laneline},   // on a dash between lanes (12 m apart)
      {wide, 5.0, -7.0, Marking::asphalt},   // between the dashes
      {wide, 13.0, -7.0, Marking::laneline},
      {wide, 20.0, 10.3, Marking::edgeline},  // 0.05 to 0.2 inside the edge
      {wide, 20.0, -10.38, Marking::edgeline},
      {wide, 20.0, 10.47, Marking::asphalt},
      {wide, 20.0, 10.6, Marking::kerb},
      {wide, 20.0, -11.5, Marking::pavement},
      {wide, 20.0, 13.0, Marking::verge},
      {narrow, 1.0, 0.0, Marking::centreline},  // dashed on a road of one lane each way
      {narrow, 5.0, 0.0, Marking::asphalt},
      {narrow, 10.0, 0.0, Marking::centreline},  // the next dash, 9 m on
      {narrow, 90.0, -3.38, Marking::edgeline},  // in the bend
      {narrow, 90.0, 3.65, Marking::kerb},
      {parked, 20.0, 3.38, Marking::edgeline},  // the edge line where it was
      {parked, 20.0, -3.65, Marking::asphalt},  // the bay
      {parked, 90.0, 5.85, Marking::asphalt},
      {parked, 20.0, -6.0, Marking::kerb},  // 5.9 to 6.2
      {parked, 90.0, 6.3, Marking::pavement},
      {parked, 20.0, -8.3, Marking::verge},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(scene::markingat(k.road, placed(k.road, k.along, k.left)), k.marking)
        << k.road.lanes << " lanes, " << k.along << " along, " << k.left << " left";
  }
}

// A point's place from a crossroads' centre along a heading: ahead, and to the left.
Point framed(const scene::Crossroads& crossroads, double heading, Point p) {
  const double dx = p.x - crossroads.centre.x;
  const double dy = p.y - crossroads.centre.y;
  return {dx * std::cos(heading) + dy * std::sin(heading),
          -dx * std::sin(heading) + dy * std::cos(heading)};
}

// Every turn of a crossroads of two lanes each way, driven on the right and on the left: it
// starts in its arm's lane a full arm before the junction and ends a quarter turn round, in the
// same lane of the road it turns onto (on its traffic's side, as far from the middle), as far
// out; in between it keeps its radius about the junction's corner.
TEST(Crossroads, EachTurnEndsInTheLaneItTurnsInto) {
  for (const bool onleft : {false, true}) {
    const scene::Crossroads crossroads{{100.0, -40.0}, 0.3, 2, 3.5, 50.0, onleft};
    const double side = onleft ? 1.0 : -1.0;
    const double edge = 7.0;
    const std::vector<scene::Turn> turns = scene::turnsof(crossroads);
    ASSERT_EQ(turns.size(), 16U);
    for (const scene::Turn& turn : turns) {
      const double heading = 0.3 + turn.arm * pi / 2.0;
      const double offset = (turn.lane + 0.5) * 3.5;
      const std::string name = std::to_string(turn.arm) + "/" + std::to_string(turn.lane) +
                               (turn.acrosstraffic ? " across" : " kerbside") +
                               (onleft ? ", on the left" : ", on the right");
      const Point start = framed(crossroads, heading, turn.path.at(0.0).at);
      EXPECT_NEAR(start.x, -edge - 50.0, 1e-9) << name;
      EXPECT_NEAR(start.y, side * offset, 1e-9) << name;
      // Towards the kerb the turn goes the way traffic keeps to; across, the other way.
      const double turned = (turn.acrosstraffic ? -side : side) * pi / 2.0;
      const LanePath::Place end = turn.path.at(turn.path.length());
      const Point out = framed(crossroads, heading + turned, end.at);
      EXPECT_NEAR(out.x, edge + 50.0, 1e-9) << name;
      EXPECT_NEAR(out.y, side * offset, 1e-9) << name;
      EXPECT_NEAR(std::remainder(end.heading - heading - turned, 2.0 * pi), 0.0, 1e-9) << name;
      const Point corner{-edge, (turn.acrosstraffic ? -side : side) * edge};
      const double radius = turn.acrosstraffic ? edge + offset : edge - offset;
      for (int step = 0; step <= 8; ++step) {
        const Point at =
            framed(crossroads, heading, turn.path.at(50.0 + radius * pi / 2.0 * step / 8.0).at);
        EXPECT_NEAR(std::hypot(at.x - corner.x, at.y - corner.y), radius, 1e-9) << name;
      }
    }
  }
}

// Across and along a crossroads of one lane each way (3.5 m to either side of each road's
// middle), heading along +X from the origin.
TEST(Crossroads, TheJunctionAndItsCrossingsAreMarked) {
  using scene::Marking;
  const scene::Crossroads crossroads{{0.0, 0.0}, 0.0, 1, 3.5, 40.0, false};
  const struct {
    Point at;
    Marking marking;
  } cases[] = {
      {{0.0, 0.0}, Marking::asphalt},  // the junction, its roads' lines stopped
      {{3.4, -3.4}, Marking::asphalt},
      {{5.5, 0.2}, Marking::crossing},    // 2 m past the junction's edge, on a stripe
      {{5.5, 0.7}, Marking::asphalt},     // between stripes
      {{-7.4, -2.6}, Marking::crossing},  // the arm behind, 3.9 m past the edge
      {{0.2, 5.5}, Marking::crossing},    // the side road's arms
      {{-2.8, -6.0}, Marking::crossing},
      {{8.0, 0.0}, Marking::asphalt},      // past the crossing, the main road's dashed line...
      {{11.0, 0.0}, Marking::centreline},  // ... on a dash (the main road starts 43.5 m back)
      {{20.0, -3.38}, Marking::edgeline},
      {{20.0, 3.6}, Marking::kerb},
      {{20.0, -4.5}, Marking::pavement},
      {{20.0, 8.0}, Marking::verge},
      {{-3.38, 20.0}, Marking::edgeline},  // the side road's own
      {{0.0, 30.0}, Marking::centreline},
      {{4.0, 20.0}, Marking::pavement},
      {{1.0, 4.2}, Marking::asphalt},  // where the side road crosses the main road's kerb
  };
  for (const auto& k : cases) {
    EXPECT_EQ(scene::markingat(crossroads, k.at), k.marking) << k.at.x << ", " << k.at.y;
  }
}

}  // namespace
