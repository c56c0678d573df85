#include "scene/street.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <tuple>
#include <utility>

#include "scene/camera.h"
#include "scene/noise.h"
#include "scene/solid.h"
#include "scene/traffic.h"

namespace scene {

namespace {

constexpr double pi = std::numbers::pi;

// What a seed draws: each its own stream of the seed's numbers.
enum class Draw : std::int32_t {
  layout,
  view,
  lanes,
  lanewidth,
  keepsleft,
  heading,
  bend,
  parking,
  camera,
  sun,
  arrival,
  kind,
  speed,
  paint,
  parked,
  walker,
  turn,
  shade,
  skyline,
  daylight,
  foliage,
  wind,
};

// The k-th number of stream `what` of the seed, uniform in [0, 1).
double drawn(std::uint32_t seed, Draw what, std::int32_t k = 0) {
  constexpr std::int32_t streams = 7001;  // apart from the streams other parts of a seed draw
  return unit(k, streams + static_cast<std::int32_t>(what), seed);
}

double between(double low, double high, double u) { return low + (high - low) * u; }

// Which of `count` choices a number in [0, 1) picks.
int choice(double u, int count) { return std::min(static_cast<int>(u * count), count - 1); }

Point ahead(Point p, double heading, double metres) {
  return {p.x + steadycos(heading) * metres, p.y + steadysin(heading) * metres};
}

Point leftof(Point p, double heading, double metres) {
  return ahead(p, heading + pi / 2.0, metres);
}

// The road users' kinds in traffic and their shares of it (bicycles keep to the outermost lane,
// elsewhere a car comes instead), and their speed beside the road's.
struct KindShare {
  Shape shape;
  double share;
  double pace;  // a share of the road's speed; 0: a cyclist's own
};
constexpr std::array<KindShare, 6> traffickinds{{{Shape::car, 0.70, 1.0},
                                                 {Shape::van, 0.10, 1.0},
                                                 {Shape::truck, 0.05, 0.85},
                                                 {Shape::bus, 0.03, 0.85},
                                                 {Shape::motorbike, 0.05, 1.1},
                                                 {Shape::bicycle, 0.07, 0.0}}};

const KindShare& kindof(double u) {
  double below = 0.0;
  for (const KindShare& kind : traffickinds) {
    below += kind.share;
    if (u < below) {
      return kind;
    }
  }
  return traffickinds.front();
}

// The street's roads and the point of them watched.
struct Ground {
  std::vector<Road> roads;
  std::optional<Crossroads> crossroads;
  Point watched;
};

// A straight road of one to four lanes each way, a bend, or a crossroads.
Ground layroads(std::uint32_t seed, Layout layout) {
  Ground street;
  const double heading = between(0.0, 2.0 * pi, drawn(seed, Draw::heading));
  const bool keepsleft = drawn(seed, Draw::keepsleft) < 0.2;
  const double lanewidth = between(3.0, 3.75, drawn(seed, Draw::lanewidth));
  constexpr double reach = 300.0;  // metres of road before and after the watched point
  if (layout == Layout::crossroads) {
    const Crossroads crossroads{{0.0, 0.0}, heading, 1 + choice(drawn(seed, Draw::lanes), 2),
                                lanewidth,  reach,   keepsleft};
    street.crossroads = crossroads;
    street.roads = {mainroad(crossroads), sideroad(crossroads)};
    street.watched = crossroads.centre;
    return street;
  }
  Road road;
  road.lanes = 1 + choice(drawn(seed, Draw::lanes), layout == Layout::bend ? 3 : 4);
  road.lanewidth = lanewidth;
  road.drivesonleft = keepsleft;
  road.parking = road.lanes <= 2 && drawn(seed, Draw::parking) < 0.5
                     ? between(2.2, 2.5, drawn(seed, Draw::parking, 1))
                     : 0.0;
  if (layout == Layout::straight) {
    road.middle = {ahead({0.0, 0.0}, heading, -reach), heading, {{2.0 * reach, 0.0}}};
    street.watched = {0.0, 0.0};
  } else {
    // A bend of radius 40 to 120 m through 30 to 90 degrees, either way, its middle watched.
    const double radius = between(40.0, 120.0, drawn(seed, Draw::bend));
    const double turn = between(pi / 6.0, pi / 2.0, drawn(seed, Draw::bend, 1)) *
                        (drawn(seed, Draw::bend, 2) < 0.5 ? 1.0 : -1.0);
    const double arc = radius * std::fabs(turn);
    road.middle = {{0.0, 0.0}, heading, {{reach, 0.0}, {arc, turn / arc}, {reach, 0.0}}};
    street.watched = road.middle.at(reach + arc / 2.0).at;
  }
  street.roads = {road};
  return street;
}

// The heading of the first road where the camera watches it.
double watchedheading(const Ground& street) {
  const Road& road = street.roads.front();
  return road.middle.at(roadplace(road, street.watched).along).heading;
}

// The camera of the street's view, the watched point at the picture's centre: on a pole beside the
// road 20 to 45 m short of it, on an overpass above the road, at the roadside looking across, or
// obliquely from the roadside.
Camera cameraof(std::uint32_t seed, View view, const Ground& street, const PictureSize& size) {
  const Road& road = street.roads.front();
  const double roadheading = watchedheading(street);
  const double side = drawn(seed, Draw::camera) < 0.5 ? 1.0 : -1.0;
  const double edge = road.lanes * road.lanewidth + road.parking;
  const auto u = [&](std::int32_t k) { return drawn(seed, Draw::camera, k); };
  double back = 0.0;
  double aside = 0.0;
  double above = 0.0;
  double field = between(0.8, 1.3, u(1));  // the horizontal field of view, radians
  switch (view) {
    case View::along:
      back = between(20.0, 45.0, u(2));
      aside = side * (edge + between(1.0, 3.0, u(3)));
      above = between(6.0, 11.0, u(4));
      break;
    case View::overpass:
      back = between(12.0, 30.0, u(2));
      aside = side * between(0.0, road.lanewidth, u(3));
      above = between(6.0, 9.0, u(4));
      break;
    case View::across:
      back = between(-5.0, 5.0, u(2));
      if (street.crossroads) {
        // Off the side road, which crosses here: beyond its pavement, on the corner.
        const Crossroads& crossroads = *street.crossroads;
        const double clear = crossroads.lanes * crossroads.lanewidth + kerbwidth + pavementwidth;
        back = (back < 0.0 ? -1.0 : 1.0) * (clear + between(1.0, 6.0, u(8)));
      }
      aside = side * (edge + between(6.0, 20.0, u(3)));
      above = between(1.6, 5.0, u(4));
      field = between(0.9, 1.4, u(1));
      break;
    case View::oblique:
      back = between(10.0, 30.0, u(2));
      aside = side * (edge + between(4.0, 15.0, u(3)));
      above = between(5.0, 10.0, u(4));
      break;
  }
  const Point at = leftof(ahead(street.watched, roadheading, -back), roadheading, aside);
  const double dx = street.watched.x - at.x;
  const double dy = street.watched.y - at.y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  const CameraPose pose{{at.x, at.y, above},
                        steadyatan2(dy, dx) + between(-0.05, 0.05, u(5)),
                        steadyatan2(above, distance) + between(-0.03, 0.03, u(6)),
                        between(-0.025, 0.025, u(7))};
  return {pose, intrinsicsfor(field, size)};
}

// The sun between 20 and 63 degrees above the horizon, from any side.
Vector3 sunof(std::uint32_t seed) {
  const double azimuth = between(0.0, 2.0 * pi, drawn(seed, Draw::sun));
  const double elevation = between(0.35, 1.1, drawn(seed, Draw::sun, 1));
  const double level = steadycos(elevation);
  return {level * steadycos(azimuth), level * steadysin(azimuth), steadysin(elevation)};
}

// The share of the light the sky gives (what a solid's shadow keeps), by the day's weather: clear
// half the time (0.35 to 0.5: deep shadows), hazy three times in ten (0.55 to 0.7), overcast the
// rest (0.8 to 0.9: faint shadows, faces lit almost evenly).
double skylightof(std::uint32_t seed) {
  const double weather = drawn(seed, Draw::daylight);
  const double within = drawn(seed, Draw::daylight, 1);
  return weather < 0.5   ? between(0.35, 0.5, within)
         : weather < 0.8 ? between(0.55, 0.7, within)
                         : between(0.8, 0.9, within);
}

// The sun's apparent radius with the glow the haze spreads about it, by the day's light: the
// sun's own disc (0.27 degrees) on the clearest day, widening as the sky gives more of the light,
// to 6.5 degrees under the thickest cloud, where shadows are faint and their edges wide.
double sunradiusof(double skylight) {
  constexpr double clearest = 0.35;
  return 0.0047 + 0.2 * (skylight - clearest);
}

// Vehicles' paint as real fleets have it, by its share of new cars (white 38 %, black 19 %, grey
// 15 %, blue 10 %, silver 9 %, red 7 %, the rest 2 %: Axalta's Global Automotive Color
// Popularity Report, 2020), each as a range of the greys a camera of one channel records of it in
// full light: so that grey, blue and red vehicles (a third of them) stand close to the asphalt's
// grey, as on real roads.
struct FleetPaint {
  double share;
  double low;
  double high;
};
constexpr std::array<FleetPaint, 7> fleetpaints{{{0.38, 200.0, 235.0},   // white
                                                 {0.19, 22.0, 45.0},     // black
                                                 {0.15, 85.0, 125.0},    // grey
                                                 {0.10, 45.0, 85.0},     // blue
                                                 {0.09, 150.0, 185.0},   // silver
                                                 {0.07, 55.0, 90.0},     // red
                                                 {0.02, 90.0, 170.0}}};  // brown, beige, green

// A road user's grey in full light: a vehicle's of its fleet's paint; a person's clothes (and a
// cyclist's) of any shade.
double paintof(std::uint32_t seed, std::int32_t id, Shape shape) {
  const double u = drawn(seed, Draw::paint, id);
  if (shape == Shape::person || shape == Shape::bicycle) {
    return between(40.0, 220.0, u);
  }
  double below = 0.0;
  for (const FleetPaint& paint : fleetpaints) {
    below += paint.share;
    if (u < below) {
      return between(paint.low, paint.high, drawn(seed, Draw::shade, id));
    }
  }
  const FleetPaint& last = fleetpaints.back();
  return between(last.low, last.high, drawn(seed, Draw::shade, id));
}

// Vehicles parked in the bays each side of a road within 91 m of the watched point, facing the
// way of the traffic beside them: a bay of 6.5 m taken or left free by the draw.
void park(std::uint32_t seed, Street& street) {
  const Road& road = street.roads.front();
  if (road.parking == 0.0) {
    return;
  }
  const double middle = roadplace(road, street.watched).along;
  const double edge = road.lanes * road.lanewidth + road.parking / 2.0;
  constexpr double bay = 6.5;
  std::int32_t k = 0;
  for (const double left : {-edge, edge}) {
    // Traffic keeping right drives the middle line's way on its right.
    const bool withmiddle = (left < 0.0) != road.drivesonleft;
    const LanePath beside = besidepath(road.middle, left);
    const double from = roadplace(road, beside.at(0.0).at).along;
    constexpr int bays = 28;  // 182 m of them
    for (int each = 0; each < bays; ++each, ++k) {
      const double along = middle - bays * bay / 2.0 + each * bay;
      if (drawn(seed, Draw::parked, k) < 0.4) {
        continue;
      }
      const Shape shape = drawn(seed, Draw::parked, k + 10000) < 0.85 ? Shape::car : Shape::van;
      const LanePath::Place place = beside.at(along - from);
      const auto id = static_cast<int>(street.world.solids.size()) + 1;
      const Solid solid = solidofkind(shape, seed, id, {place.at.x, place.at.y, 0.0},
                                      place.heading + (withmiddle ? 0.0 : pi));
      street.world.solids.push_back({id, solid, {}, 0.0, std::nullopt, paintof(seed, id, shape)});
    }
  }
  street.parked = static_cast<int>(street.world.solids.size());
}

// A person's way and pace.
struct Person {
  LanePath way;   // cppcheck-suppress unusedStructMember
  Walker walker;  // cppcheck-suppress unusedStructMember
};

// A road user coming into the street.
struct Arrival {
  double moment = 0.0;
  int lane = 0;  // of the street's lanes; -1 a person
  int index = 0;
  Shape shape = Shape::car;
  double speed = 0.0;  // metres a second
  std::optional<Person> person{};
  int turn = -1;  // at a crossroads, the turn it takes (of turnsof's), or none: straight on
};

// The lane of `lanes` whose point `along` metres from its start is `at`.
std::size_t laneat(const std::vector<Lane>& lanes, Point at, double along) {
  for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
    const Point p = lanes[lane].path.at(along).at;
    if (std::fabs(p.x - at.x) < 1e-6 && std::fabs(p.y - at.y) < 1e-6) {
      return lane;
    }
  }
  return lanes.size();
}

// A crossroads' ways through it: straight on along each of its lanes, or by one of its turns.
struct Ways {
  std::vector<Turn> turns;
  std::vector<std::size_t> from;  // by turn: the lane it starts in
  std::vector<std::size_t> onto;  // and the lane it ends in
  // The quarter turn each lane's traffic drives along (as Turn::arm).
  std::vector<int> lanearm;
};

// Metres along a crossroads' lane of the junction's far edge, where a way through it leaves it.
double farside(const Crossroads& crossroads) {
  return crossroads.arm + 2.0 * (crossroads.lanes * crossroads.lanewidth);
}

Ways waysof(const Street& street) {
  Ways ways;
  if (!street.crossroads) {
    return ways;
  }
  const Crossroads& crossroads = *street.crossroads;
  ways.turns = turnsof(crossroads);
  const double quarter = pi / 2.0;
  for (const Lane& lane : street.lanes) {
    const double turned = lane.path.heading - crossroads.heading;
    ways.lanearm.push_back((static_cast<int>(std::lround(turned / quarter)) % 4 + 4) % 4);
  }
  for (const Turn& turn : ways.turns) {
    const LanePath::Place end = turn.path.at(turn.path.length());
    ways.from.push_back(laneat(street.lanes, turn.path.at(0.0).at, 0.0));
    ways.onto.push_back(laneat(street.lanes, end.at, street.lanes.front().path.length()));
  }
  return ways;
}

// Where a turn leaves its lane (the junction's near edge), where it joins the other, and where
// that is along the other lane (the junction's far edge).
Turning turningof(const Crossroads& crossroads, const Ways& ways, std::size_t turn) {
  const LanePath& path = ways.turns[turn].path;
  const PathPart& arc = path.parts[1];
  const double radius = 1.0 / std::fabs(arc.curvature);
  // As fast as a sideways acceleration of 2 m/s/s allows, at least 2.5 m/s (9 km/h).
  constexpr double sideways = 2.0;
  const double speed = std::max(2.5, std::sqrt(sideways * radius));
  return {static_cast<int>(ways.onto[turn]), crossroads.arm, crossroads.arm + arc.length,
          farside(crossroads), speed};
}

// The turn a vehicle coming along `lane` of a crossroads takes, if any: from the lane nearest the
// kerb a quarter of them turn towards it, from the one nearest the middle a quarter turn across
// the other way's traffic (from a road's one lane, either); trucks and buses go straight on.
int turnof(std::uint32_t seed, const Ways& ways, std::size_t lane, const Lane& own, int lanes,
           Shape shape, std::int32_t k) {
  if (ways.turns.empty() || shape == Shape::truck || shape == Shape::bus) {
    return -1;
  }
  const double u = drawn(seed, Draw::turn, k);
  const bool kerbside = own.index == lanes - 1 && u < 0.25;
  const bool across = own.index == 0 && u >= 0.75;
  if (!kerbside && !across) {
    return -1;
  }
  for (std::size_t turn = 0; turn < ways.turns.size(); ++turn) {
    if (ways.from[turn] == lane && ways.turns[turn].acrosstraffic == across) {
      return static_cast<int>(turn);
    }
  }
  return -1;
}

// The vehicles coming along each lane from the warm-up's start to the last moment: 1.2 to 9.2 s
// apart (most near the short end; at a crossroads, whose signals let each approach through a
// quarter of the time, 2.5 times that), at the road's speed (50 km/h, 80 on a road of three lanes
// or more) by their kind and their driver; at a crossroads some turn.
void comealong(std::uint32_t seed, const Street& street, const Ways& ways, int moments,
               std::vector<Arrival>& arrivals) {
  const Road& road = street.roads.front();
  const double roadspeed = road.lanes >= 3 ? 22.2 : 13.9;
  const double spacing = street.crossroads ? 4.0 : 1.0;
  for (std::size_t lane = 0; lane < street.lanes.size(); ++lane) {
    const auto stream = static_cast<std::int32_t>(lane) * 100000;
    double seconds = between(0.0, 4.0, drawn(seed, Draw::arrival, stream)) - warmupseconds;
    for (std::int32_t k = 0;; ++k) {
      const double moment = seconds * street.framerate;
      if (moment >= moments) {
        break;
      }
      const KindShare* kind = &kindof(drawn(seed, Draw::kind, stream + k));
      const Lane& own = street.lanes[lane];
      const bool outermost = own.index == road.lanes - 1;
      if (kind->shape == Shape::bicycle && !outermost) {
        kind = &traffickinds.front();
      }
      const double pace = drawn(seed, Draw::speed, stream + k);
      const double speed = kind->pace == 0.0 ? between(4.5, 7.0, pace)
                                             : roadspeed * kind->pace * between(0.85, 1.15, pace);
      Arrival arrival{moment, static_cast<int>(lane), k, kind->shape, speed};
      arrival.turn = turnof(seed, ways, lane, own, road.lanes, kind->shape, stream + k);
      arrivals.push_back(arrival);
      const double gap = drawn(seed, Draw::arrival, stream + k + 1);
      seconds += spacing * (1.2 + 8.0 * gap * gap);
    }
  }
}

// The moment (from the world's moment 0) the green of the approach from quarter turn `arm` starts
// in the signals' cycle `cycle`, and when the people waiting to cross the arm that approach comes
// from cross: once its traffic has stood for the all-red time.
double greenfrom(int arm, int cycle, double framerate) {
  return (cycle * cycleseconds + arm * (greenseconds + allredseconds)) * framerate;
}

double crossingfor(int arm, int cycle, double framerate) {
  return greenfrom(arm, cycle, framerate) + (greenseconds + allredseconds) * framerate;
}

// A way through a crossroads: its number among the stop lines (a lane's own, or after the lanes
// a turn's), the approach it comes from and the arm it leaves by.
struct Way {
  int number = 0;
  int arm = 0;
  int exit = 0;
  double exitedge = 0.0;  // metres along it of the junction's far edge
};

std::vector<Way> throughways(const Street& street, const Ways& ways) {
  std::vector<Way> all;
  if (!street.crossroads) {
    return all;
  }
  const Crossroads& crossroads = *street.crossroads;
  for (std::size_t lane = 0; lane < street.lanes.size(); ++lane) {
    const int arm = ways.lanearm[lane];
    all.push_back({static_cast<int>(lane), arm, arm, farside(crossroads)});
  }
  for (std::size_t turn = 0; turn < ways.turns.size(); ++turn) {
    const Turning turning = turningof(crossroads, ways, turn);
    all.push_back({static_cast<int>(street.lanes.size() + turn), ways.turns[turn].arm,
                   ways.lanearm[ways.onto[turn]], turning.joins});
  }
  return all;
}

// The crossroads' stop lines, in moments of the traffic's drive (from the warm-up's start): each
// way stands at its red light (5 m short of the crossing on its approach) but for its approach's
// green, and gives way at the crossing of the arm it leaves by to the people crossing it (from 4 s
// before they step off).
std::vector<StopLine> signals(const Street& street, const Ways& ways,
                              const std::vector<Walker>& walkers, int walkedarm, int moments) {
  std::vector<StopLine> stops;
  if (!street.crossroads) {
    return stops;
  }
  const Crossroads& crossroads = *street.crossroads;
  const double fps = street.framerate;
  const double warmup = warmupseconds * fps;
  const double line = crossroads.arm - crossingto - 1.0;
  const double cycle = cycleseconds * fps;
  const int first = -static_cast<int>(std::ceil(warmup / cycle)) - 1;
  const std::vector<Way> all = throughways(street, ways);
  for (const Way& way : all) {
    for (int each = first; each * cycle < moments; ++each) {
      const double red = greenfrom(way.arm, each, fps) + greenseconds * fps;
      stops.push_back({way.number, line, red + warmup, greenfrom(way.arm, each + 1, fps) + warmup});
    }
  }
  std::vector<Approach> givingway;
  for (const Way& way : all) {
    if (way.exit == walkedarm) {
      givingway.push_back({way.number, way.exitedge + crossingfrom - 0.5});
    }
  }
  constexpr double warning = 4.0;
  for (StopLine stop : crossingstops(walkers, givingway, fps, warning)) {
    stop.from += warmup;
    stop.to += warmup;
    stops.push_back(stop);
  }
  return stops;
}

// The part of a path from `from` metres along it on.
LanePath pathfrom(const LanePath& path, double from) {
  const LanePath::Place start = path.at(from);
  LanePath rest{start.at, start.heading, {}};
  double before = 0.0;
  for (const PathPart& part : path.parts) {
    if (before + part.length > from) {
      rest.parts.push_back({before + part.length - std::max(from, before), part.curvature});
    }
    before += part.length;
  }
  return rest;
}

// People on the pavements either side of a road, walking each side's own way at the side's own
// pace, from 70 m before the watched point, 2.5 to 25 s apart: they never meet.
void walkalong(std::uint32_t seed, const Street& street, int moments,
               std::vector<Arrival>& arrivals) {
  const Road& road = street.roads.front();
  const double pavement =
      road.lanes * road.lanewidth + road.parking + kerbwidth + pavementwidth / 2.0;
  for (const double left : {-pavement, pavement}) {
    std::int32_t k = left < 0.0 ? 0 : 1000000;  // each side's own stream
    const LanePath beside =
        left < 0.0 ? besidepath(road.middle, left) : reversedpath(besidepath(road.middle, left));
    const double watched = roadplace(road, street.watched).along;
    // Along the pavement, where it passes the watched point (its length beside the road's).
    const double share = beside.length() / road.middle.length();
    const double passes = left < 0.0 ? watched * share : (road.middle.length() - watched) * share;
    const LanePath way = pathfrom(beside, passes - 70.0);
    const double pace = between(1.2, 1.6, drawn(seed, Draw::walker, k++));
    double seconds = between(-40.0, 10.0, drawn(seed, Draw::walker, k++));
    while (seconds * street.framerate < moments) {
      const Walker walker{seconds * street.framerate, pace, 1e9, 0.0, 0.0};
      arrivals.push_back({walker.moment, -1, k, Shape::person, pace, Person{way, walker}});
      seconds += between(2.5, 25.0, drawn(seed, Draw::walker, k++));
    }
  }
}

// People crossing one arm of a crossroads, which this returns: in about half the signals' cycles
// a group of one to three comes along the pavement towards the junction, each 2.5 s after the one
// before, waits at the kerb (each on a line of its own across the crossing, 1.2 m apart, more than
// a person is long) and crosses with the others once the traffic coming from that arm has stood
// for the all-red time (and traffic leaving by it gives way), then walks away from the junction
// along the far pavement.
int walkacross(std::uint32_t seed, const Street& street, int moments,
               std::vector<Arrival>& arrivals) {
  const Crossroads& crossroads = *street.crossroads;
  const int arm = choice(drawn(seed, Draw::walker), 4);
  const double side = drawn(seed, Draw::walker, 1) < 0.5 ? 1.0 : -1.0;
  const double outward = crossroads.heading + arm * pi / 2.0;
  const double edge = crossroads.lanes * crossroads.lanewidth;
  const double pavement = edge + kerbwidth + pavementwidth / 2.0;
  constexpr double turn = 0.5;       // the radius a person turns on
  constexpr double approach = 30.0;  // metres along the pavement to the crossing
  const double fps = street.framerate;
  const double cycle = cycleseconds * fps;
  const int inbound = (arm + 2) % 4;  // the approach coming from the arm
  for (int each = 0; each * cycle < moments; ++each) {
    std::int32_t k = 2 + 8 * each;  // each cycle's own draws
    if (drawn(seed, Draw::walker, k++) < 0.5) {
      continue;
    }
    const int group = 1 + choice(drawn(seed, Draw::walker, k++), 3);
    const double pace = between(1.2, 1.5, drawn(seed, Draw::walker, k++));
    const double start = crossingfor(inbound, each, fps);
    const double first = start - between(8.0, 14.0, drawn(seed, Draw::walker, k++)) * fps;
    for (int member = 0; member < group; ++member) {
      const double line = edge + 1.3 + 1.2 * member;  // across the crossing's 1 to 4 m
      const Point from =
          leftof(ahead(crossroads.centre, outward, line + approach), outward, side * pavement);
      const LanePath way{from,
                         outward + pi,
                         {{approach - turn, 0.0},
                          {pi / 2.0 * turn, side / turn},
                          {2.0 * (pavement - turn), 0.0},
                          {pi / 2.0 * turn, side / turn},
                          {60.0, 0.0}}};
      // Waiting with its front at the kerb's edge, half a metre from the carriageway.
      constexpr double clear = 0.5;
      const double tokerb = approach - turn + pi / 2.0 * turn + pavement - turn - edge - clear;
      const double atkerb = first + 2.5 * member * fps;
      const Walker walker{atkerb - tokerb / pace * fps, pace, tokerb, (start - atkerb) / fps,
                          2.0 * (edge + clear)};
      if (walker.moment < moments) {
        arrivals.push_back(
            {walker.moment, -1, k + member, Shape::person, pace, Person{way, walker}});
      }
    }
  }
  return arm;
}

// The grey of the ground by what lies there: asphalt, white paint, grey kerb stones, lighter
// paving, a darker grass verge; each with its own texture.
double groundlevel(Marking marking, Point p, double footprint) {
  switch (marking) {
    case Marking::asphalt:
      return asphaltat(p, footprint);
    case Marking::centreline:
    case Marking::laneline:
    case Marking::edgeline:
    case Marking::crossing:
      return paintat(p, footprint);
    case Marking::kerb:
      return kerbat(p, footprint);
    case Marking::pavement:
      return pavingat(p, footprint);
    case Marking::verge:
      return grassat(p, footprint);
  }
  return asphaltat(p, footprint);
}

// What lies on the ground at a point: the road's markings, or the crossroads'.
std::function<Marking(Point)> markingsof(const Ground& ground) {
  if (ground.crossroads) {
    return [lines = CrossroadsLines(*ground.crossroads)](Point p) { return markingat(lines, p); };
  }
  return [line = RoadLine(ground.roads.front())](Point p) { return markingat(line, p); };
}

// The ground's look: its markings' and, on the verges, its shrubs' foliage over the grass.
std::function<double(Point, double)> groundof(const Ground& ground, const Foliage& foliage) {
  return [markings = markingsof(ground), foliage](Point p, double footprint) {
    // A shrub lies wholly on the verge: where it covers the ground, its foliage over the grass.
    const double covered = foliage.cover(p);
    if (covered == 1.0) {
      return foliageat(p, footprint);
    }
    if (covered == 0.0) {
      return groundlevel(markings(p), p, footprint);
    }
    const double grass = grassat(p, footprint);
    return grass + (foliageat(p, footprint) - grass) * covered;
  };
}

// Up to 60 shrubs on the verges within 60 m of the watched point, 1.6 to 4 m across, each wholly
// on the verge; and the day's wind: it takes their foliage 3 to 12 cm from rest, any way, in a sway
// of 0.3 to 0.8 cycles a second (the sway's change across the ground stays well below its own
// distance, so that the foliage never folds over itself).
Foliage foliageof(std::uint32_t seed, const Ground& ground, double framerate) {
  constexpr std::array<Point, 4> fourways{{{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}};
  const std::function<Marking(Point)> markings = markingsof(ground);
  constexpr int tries = 400;
  constexpr std::size_t most = 60;
  constexpr double within = 60.0;
  std::vector<Shrub> shrubs;
  for (std::int32_t k = 0; k < tries && shrubs.size() < most; ++k) {
    const Point centre{
        ground.watched.x + between(-within, within, drawn(seed, Draw::foliage, 4 * k)),
        ground.watched.y + between(-within, within, drawn(seed, Draw::foliage, 4 * k + 1))};
    const double radius = between(0.8, 2.0, drawn(seed, Draw::foliage, 4 * k + 2));
    const bool onverge = std::all_of(fourways.begin(), fourways.end(), [&](const Point& way) {
      return markings({centre.x + way.x * radius, centre.y + way.y * radius}) == Marking::verge;
    });
    if (onverge && markings(centre) == Marking::verge) {
      shrubs.push_back(
          {centre, radius, between(0.0, 2.0 * pi, drawn(seed, Draw::foliage, 4 * k + 3))});
    }
  }
  const double cycles = between(0.3, 0.8, drawn(seed, Draw::wind, 2));
  return Foliage(std::move(shrubs), {between(0.03, 0.12, drawn(seed, Draw::wind)),
                                     between(0.0, 2.0 * pi, drawn(seed, Draw::wind, 1)),
                                     2.0 * pi * cycles / framerate});
}

// Street lamps along each road every 30 m, on either side in turn, 0.4 m behind the pavement, 8 m
// up, within 150 m of the watched point; none where another road's ground lies there.
std::vector<Vector3> lampsof(const Ground& ground) {
  constexpr double spacing = 30.0;
  constexpr double behind = 0.4;
  constexpr double lampheight = 8.0;
  constexpr double within = 150.0;
  const std::function<Marking(Point)> markings = markingsof(ground);
  std::vector<Vector3> lamps;
  for (const Road& road : ground.roads) {
    const double aside =
        road.lanes * road.lanewidth + road.parking + kerbwidth + pavementwidth + behind;
    const double length = road.middle.length();
    int side = 1;
    const auto count = static_cast<int>(std::floor(length / spacing + 0.5));
    for (int k = 0; k < count; ++k) {
      const LanePath::Place place = road.middle.at(spacing * (k + 0.5));
      const Point at{place.at.x - steadysin(place.heading) * aside * side,
                     place.at.y + steadycos(place.heading) * aside * side};
      side = -side;
      if (std::hypot(at.x - ground.watched.x, at.y - ground.watched.y) < within &&
          markings(at) == Marking::verge) {
        lamps.push_back({at.x, at.y, lampheight});
      }
    }
  }
  return lamps;
}

// The sky and the skyline far off, the skyline's azimuths measured from the camera's first
// heading so that its seam lies behind the camera; each seed's skyline its own.
std::function<double(const Vector3&, double)> skyof(std::uint32_t seed, const Camera& camera) {
  constexpr double degrees = 180.0 / pi;
  const double heading = camera.pose().heading;
  const double turn = 3600.0 * drawn(seed, Draw::skyline);
  return [heading, turn](const Vector3& ray, double spread) {
    const double across = steadycos(heading) * ray.y - steadysin(heading) * ray.x;
    const double along = steadycos(heading) * ray.x + steadysin(heading) * ray.y;
    return skylineat(steadyatan2(across, along) * degrees,
                     steadyatan2(ray.z, std::hypot(ray.x, ray.y)) * degrees, spread * degrees,
                     turn);
  };
}

}  // namespace

Street streetof(std::uint32_t seed, int moments, const PictureSize& size, double framerate) {
  const double layoutdraw = drawn(seed, Draw::layout);
  const Layout layout = layoutdraw < 0.45  ? Layout::straight
                        : layoutdraw < 0.7 ? Layout::bend
                                           : Layout::crossroads;
  const auto seen = static_cast<View>(choice(drawn(seed, Draw::view), 4));
  const Ground ground = layroads(seed, layout);
  std::vector<Lane> lanes;
  for (const Road& road : ground.roads) {
    const std::vector<Lane> own = lanesof(road);
    lanes.insert(lanes.end(), own.begin(), own.end());
  }
  Street street{
      seen,
      layout,
      ground.roads,
      ground.crossroads,
      ground.watched,
      World{cameraof(seed, seen, ground, size), {}, sunof(seed), {}, {}, {}, shadowlight, {}},
      framerate,
      0,
      lanes,
      lampsof(ground)};
  street.world.sky = skyof(seed, street.world.camera);
  street.world.skylight = skylightof(seed);
  street.world.sunradius = sunradiusof(street.world.skylight);
  street.world.skyhidden = true;
  street.world.foliage = foliageof(seed, ground, framerate);
  street.world.ground = groundof(ground, street.world.foliage);
  park(seed, street);

  const double warmup = warmupseconds * framerate;
  const Ways ways = waysof(street);
  std::vector<Arrival> arrivals;
  comealong(seed, street, ways, moments, arrivals);
  int walkedarm = -1;
  if (street.crossroads) {
    walkedarm = walkacross(seed, street, moments, arrivals);
  } else {
    walkalong(seed, street, moments, arrivals);
  }
  std::vector<Walker> crossing;
  if (street.crossroads) {
    for (const Arrival& arrival : arrivals) {
      if (arrival.person) {
        crossing.push_back(arrival.person->walker);
      }
    }
  }
  // Ids by the moment each comes (then by lane, people last), so that those who come later never
  // change an earlier one's.
  std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) {
    return std::tie(a.moment, a.lane, a.index) < std::tie(b.moment, b.lane, b.index);
  });
  std::vector<Entrant> entrants;
  std::vector<std::size_t> driven;     // the solid each entrant is
  std::vector<const LanePath*> paths;  // and the way it drives
  for (const Arrival& arrival : arrivals) {
    const auto id = static_cast<int>(street.world.solids.size()) + 1;
    if (id >= 65535) {
      break;
    }
    const Solid solid = solidofkind(arrival.shape, seed, id, {}, 0.0);
    MovingSolid user{id, solid, {}, 0.0, std::nullopt, paintof(seed, id, arrival.shape)};
    user.arrives = arrival.moment;
    if (arrival.person) {
      user.lane = MovingSolid::OnLane{arrival.person->way, 0.0, 0.0,
                                      walk(arrival.person->walker, moments, framerate), framerate};
    } else {
      Entrant entrant;
      entrant.lane = arrival.lane;
      entrant.moment = arrival.moment + warmup;
      entrant.length = solid.length;
      entrant.speed = arrival.speed;
      entrant.driver.desiredspeed = arrival.speed;
      const LanePath* path = &street.lanes[static_cast<std::size_t>(arrival.lane)].path;
      if (street.crossroads) {
        entrant.junction = JunctionPass{ways.lanearm[static_cast<std::size_t>(arrival.lane)],
                                        street.crossroads->arm, farside(*street.crossroads)};
      }
      if (arrival.turn >= 0) {
        const auto turn = static_cast<std::size_t>(arrival.turn);
        entrant.way = static_cast<int>(street.lanes.size() + turn);
        Turning turning = turningof(*street.crossroads, ways, turn);
        turning.speed = std::min(turning.speed, arrival.speed);
        entrant.turning = turning;
        entrant.junction->to = turning.joins;
        path = &ways.turns[turn].path;
      }
      // Out of the street 50 m past its way's end: it leaves the world there.
      entrant.leaves = path->length() + 50.0;
      entrants.push_back(entrant);
      driven.push_back(street.world.solids.size());
      paths.push_back(path);
    }
    street.world.solids.push_back(user);
  }
  // The traffic driven from the warm-up's start.
  const auto driving = moments + static_cast<int>(warmup);
  std::vector<Drive> drives =
      drive(entrants, signals(street, ways, crossing, walkedarm, moments), driving, framerate);
  for (std::size_t k = 0; k < drives.size(); ++k) {
    MovingSolid& vehicle = street.world.solids[driven[k]];
    vehicle.departs = drives[k].left - warmup;
    vehicle.lane =
        MovingSolid::OnLane{*paths[k], 0.0, 0.0, std::move(drives[k]), framerate, warmup};
  }
  return street;
}

namespace {

// A PTZ camera's sweep under the pan condition: back and forth over this many seconds.
constexpr double sweepseconds = 20.0;

}  // namespace

double streetmoment(const Conditions& conditions, int frame) {
  return static_cast<double>(conditions.framestep) * (frame - 1);
}

Street streetfor(const Conditions& conditions, int horizon) {
  Street street = streetof(conditions.seed, static_cast<int>(streetmoment(conditions, horizon)) + 1,
                           conditions.size);
  for (MovingSolid& solid : street.world.solids) {
    solid.paint += (asphaltgrey - solid.paint) * conditions.camouflage;
  }
  if (conditions.wind != 1.0) {
    const Foliage& foliage = street.world.foliage;
    const Wind& day = foliage.wind();
    street.world.foliage = Foliage(foliage.shrubs(), {day.reach * conditions.wind, day.heading,
                                                      day.rate * std::sqrt(conditions.wind)});
  }
  if (conditions.night != 0.0) {
    // The lamps come on a third of the way to night.
    constexpr double lightson = 0.3;
    street.world.daylight = nightdaylight(conditions.night);
    if (conditions.night >= lightson) {
      street.world.streetlamps = street.lamps;
      street.world.headlights = true;
    }
  }
  CameraMotion& turning = street.world.turning;
  const double focal = street.world.camera.intrinsics().fx / conditions.size.scale();
  turning.shake = conditions.jitter / focal;
  turning.shakeseed = conditions.seed;
  if (conditions.pan != 0.0) {
    const double persecond = 1.0 / street.framerate;
    turning.pan = conditions.pan * pi / 180.0 * persecond;
    turning.tilt = turning.pan / 4.0;
    turning.zoom = conditions.pan / 100.0 * persecond;
    turning.sweep = sweepseconds * street.framerate;
  }
  return street;
}

}  // namespace scene
