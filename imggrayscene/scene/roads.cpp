#include "scene/roads.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <utility>

namespace scene {

namespace {

// The unit vector of a heading, and the one to its left.
Point directionof(double heading) { return {steadycos(heading), steadysin(heading)}; }
Point leftof(Point direction) { return {-direction.y, direction.x}; }

double dotof(Point a, Point b) { return a.x * b.x + a.y * b.y; }

// A point's place by one straight way from `from` along `direction`: ahead, and to the left.
RoadPlace straightplace(const RoadLine::Part& from, Point p) {
  const Point off{p.x - from.from.at.x, p.y - from.from.at.y};
  return {dotof(off, from.direction), dotof(off, leftof(from.direction))};
}

// A point's place by an arc from `from`: how far along it the point's radius meets it (nothing
// past its length), and how far to the left of it the point lies.
std::optional<RoadPlace> arcplace(const RoadLine::Part& from, Point p) {
  const double curvature = from.part.curvature;
  const double radius = 1.0 / curvature;  // signed: to the left where the arc turns left
  const Point& centre = from.centre;
  const double angle = steadyatan2(p.y - centre.y, p.x - centre.x);
  // The turn from the start to the point's radius, the way the arc turns, in [0, 2 pi).
  double turned = curvature > 0.0 ? angle - from.startangle : from.startangle - angle;
  turned -= 2.0 * std::numbers::pi * std::floor(turned / (2.0 * std::numbers::pi));
  const double along = turned * std::fabs(radius);
  if (along > from.part.length) {
    return std::nullopt;
  }
  const double distance = std::hypot(p.x - centre.x, p.y - centre.y);
  return RoadPlace{along, curvature > 0.0 ? radius - distance : radius + distance};
}

// A part of a line from `from`: its direction, and where it is an arc its centre and the angle of
// its start about it.
RoadLine::Part partfrom(const LanePath::Place& from, const PathPart& part) {
  RoadLine::Part made{from, directionof(from.heading), part, {}, 0.0};
  if (part.curvature != 0.0) {
    const double radius = 1.0 / part.curvature;
    const Point left = leftof(made.direction);
    made.centre = {from.at.x + left.x * radius, from.at.y + left.y * radius};
    made.startangle = steadyatan2(from.at.y - made.centre.y, from.at.x - made.centre.x);
  }
  return made;
}

// Whether `along` falls on a dash of lines `dashlength` long every `period` metres.
bool ondash(double along, double period) {
  return along - period * std::floor(along / period) < dashlength;
}

}  // namespace

LanePath besidepath(const LanePath& path, double offset) {
  const Point left = leftof(directionof(path.heading));
  LanePath beside{
      {path.start.x + left.x * offset, path.start.y + left.y * offset}, path.heading, {}};
  beside.parts.reserve(path.parts.size());
  for (const PathPart& part : path.parts) {
    // About the same centre, the radius less the offset: the turn the same.
    const double shrink = 1.0 - part.curvature * offset;
    beside.parts.push_back({part.length * shrink, part.curvature / shrink});
  }
  return beside;
}

LanePath reversedpath(const LanePath& path) {
  const LanePath::Place end = path.at(path.length());
  LanePath reversed{end.at, wrapped(end.heading + std::numbers::pi), {}};
  reversed.parts.reserve(path.parts.size());
  std::transform(path.parts.rbegin(), path.parts.rend(), std::back_inserter(reversed.parts),
                 [](const PathPart& part) {
                   return PathPart{part.length, -part.curvature};
                 });
  return reversed;
}

std::vector<Lane> lanesof(const Road& road) {
  // Forward traffic keeps to the right of the middle line, or to its left where it drives on the
  // left.
  const double forwardside = road.drivesonleft ? 1.0 : -1.0;
  std::vector<Lane> lanes;
  lanes.reserve(2 * static_cast<std::size_t>(road.lanes));
  for (const bool forward : {true, false}) {
    for (int index = 0; index < road.lanes; ++index) {
      const double offset = (forward ? forwardside : -forwardside) * (index + 0.5) * road.lanewidth;
      const LanePath beside = besidepath(road.middle, offset);
      lanes.push_back({forward ? beside : reversedpath(beside), forward, index});
    }
  }
  return lanes;
}

RoadLine::RoadLine(Road road) : road_(std::move(road)) {
  const LanePath& middle = road_.middle;
  start_ = partfrom({middle.start, middle.heading}, {});
  parts_.reserve(middle.parts.size());
  double start = 0.0;
  for (const PathPart& part : middle.parts) {
    parts_.push_back(partfrom(middle.at(start), part));
    start += part.length;
  }
  end_ = partfrom(middle.at(start), {0.0, 0.0});
}

RoadPlace RoadLine::place(Point p) const {
  std::optional<RoadPlace> nearest;
  const auto take = [&](RoadPlace candidate) {
    if (!nearest || std::fabs(candidate.left) < std::fabs(nearest->left)) {
      nearest = candidate;
    }
  };
  // Before the start, straight on backwards.
  const RoadPlace before = straightplace(start_, p);
  if (before.along < 0.0) {
    take(before);
  }
  double start = 0.0;
  for (const Part& each : parts_) {
    if (each.part.curvature == 0.0) {
      const RoadPlace onstraight = straightplace(each, p);
      if (onstraight.along >= 0.0 && onstraight.along <= each.part.length) {
        take({start + onstraight.along, onstraight.left});
      }
    } else if (const std::optional<RoadPlace> onarc = arcplace(each, p)) {
      take({start + onarc->along, onarc->left});
    }
    start += each.part.length;
  }
  // Past the end, straight on.
  const RoadPlace after = straightplace(end_, p);
  if (after.along >= 0.0 || !nearest) {
    take({start + after.along, after.left});
  }
  return *nearest;
}

RoadPlace roadplace(const Road& road, Point p) { return RoadLine(road).place(p); }

Marking markingat(const Road& road, Point p) { return markingat(RoadLine(road), p); }

Marking markingat(const RoadLine& middle, Point p) {
  const Road& road = middle.road();
  const RoadPlace place = middle.place(p);
  const double aside = std::fabs(place.left);
  const double edge = road.lanes * road.lanewidth;
  const double kerb = edge + road.parking;
  if (aside > kerb + kerbwidth + pavementwidth) {
    return Marking::verge;
  }
  if (aside > kerb + kerbwidth) {
    return Marking::pavement;
  }
  if (aside > kerb) {
    return Marking::kerb;
  }
  if (aside > edge) {
    return Marking::asphalt;  // a parking bay
  }
  // The edge line a little inside the carriageway's edge, as it is painted.
  constexpr double edgeinset = 0.05;
  if (aside >= edge - edgeinset - edgelinewidth && aside <= edge - edgeinset) {
    return Marking::edgeline;
  }
  if (aside < linewidth / 2.0) {
    constexpr double centreperiod = 9.0;
    return road.lanes > 1 || ondash(place.along, centreperiod) ? Marking::centreline
                                                               : Marking::asphalt;
  }
  constexpr double laneperiod = 12.0;
  for (int line = 1; line < road.lanes; ++line) {
    if (std::fabs(aside - line * road.lanewidth) < linewidth / 2.0) {
      return ondash(place.along, laneperiod) ? Marking::laneline : Marking::asphalt;
    }
  }
  return Marking::asphalt;
}

namespace {

// A point of a crossroads given `ahead` along and `left` to the left of `heading` from its centre.
Point fromcentre(const Crossroads& crossroads, double heading, double ahead, double left) {
  const Point direction = directionof(heading);
  const Point aside = leftof(direction);
  return {crossroads.centre.x + direction.x * ahead + aside.x * left,
          crossroads.centre.y + direction.y * ahead + aside.y * left};
}

// The road through the junction along `heading`, from one arm's end to the other's.
Road throughroad(const Crossroads& crossroads, double heading) {
  const double half = crossroads.lanes * crossroads.lanewidth + crossroads.arm;
  return {LanePath{fromcentre(crossroads, heading, -half, 0.0), heading, {{2.0 * half, 0.0}}},
          crossroads.lanes, crossroads.lanewidth, crossroads.drivesonleft};
}

}  // namespace

Road mainroad(const Crossroads& crossroads) { return throughroad(crossroads, crossroads.heading); }

Road sideroad(const Crossroads& crossroads) {
  return throughroad(crossroads, crossroads.heading + std::numbers::pi / 2.0);
}

std::vector<Turn> turnsof(const Crossroads& crossroads) {
  // Forward traffic keeps to the right (-1) or to the left (+1) of an arm's middle; the turn
  // towards its kerb goes that way about the junction's near corner, the turn across the other
  // way about the far one.
  const double side = crossroads.drivesonleft ? 1.0 : -1.0;
  const double edge = crossroads.lanes * crossroads.lanewidth;
  std::vector<Turn> turns;
  for (int arm = 0; arm < 4; ++arm) {
    const double heading = crossroads.heading + arm * std::numbers::pi / 2.0;
    for (int lane = 0; lane < crossroads.lanes; ++lane) {
      const double offset = (lane + 0.5) * crossroads.lanewidth;
      for (const bool across : {false, true}) {
        const double radius = across ? edge + offset : edge - offset;
        const double curvature = (across ? -side : side) / radius;
        turns.push_back(
            {LanePath{fromcentre(crossroads, heading, -edge - crossroads.arm, side * offset),
                      heading,
                      {{crossroads.arm, 0.0},
                       {radius * std::numbers::pi / 2.0, curvature},
                       {crossroads.arm, 0.0}}},
             arm, lane, across});
      }
    }
  }
  return turns;
}

Marking markingat(const Crossroads& crossroads, Point p) {
  return markingat(CrossroadsLines(crossroads), p);
}

CrossroadsLines::CrossroadsLines(const Crossroads& junction)
    : crossroads(junction),
      main(mainroad(junction)),
      side(sideroad(junction)),
      direction(directionof(junction.heading)) {}

Marking markingat(const CrossroadsLines& lines, Point p) {
  const Crossroads& crossroads = lines.crossroads;
  // Along the main road from the centre, and across it.
  const Point& direction = lines.direction;
  const Point off{p.x - crossroads.centre.x, p.y - crossroads.centre.y};
  const double along = dotof(off, direction);
  const double across = dotof(off, leftof(direction));
  const double edge = crossroads.lanes * crossroads.lanewidth;
  if (std::fabs(along) <= edge && std::fabs(across) <= edge) {
    return Marking::asphalt;  // the junction
  }
  // A crossing on an arm: its stripes run with the traffic, spaced across the carriageway.
  const auto crossingat = [&](double out, double aside) {
    const double past = std::fabs(out) - edge;
    return std::fabs(aside) <= edge && past >= crossingfrom && past <= crossingto;
  };
  constexpr double stripe = 0.5;
  constexpr double spacing = 1.0;
  const auto onstripe = [&](double aside) {
    return aside - spacing * std::floor(aside / spacing) < stripe;
  };
  if (crossingat(along, across)) {
    return onstripe(across) ? Marking::crossing : Marking::asphalt;
  }
  if (crossingat(across, along)) {
    return onstripe(along) ? Marking::crossing : Marking::asphalt;
  }
  return std::fabs(across) <= std::fabs(along) ? markingat(lines.main, p)
                                               : markingat(lines.side, p);
}

}  // namespace scene
