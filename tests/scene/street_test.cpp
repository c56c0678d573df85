// Seeds' streets: every view and road kind among the first seeds; the camera watching the road;
// road users that never stand in one another, parked vehicles in their bays, and a street whose
// road users are where they were however many moments are asked.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/street.h"

namespace {

using scene::Point;
using scene::Solid;
using scene::Street;

const scene::PictureSize picture{320, 240};
constexpr double pi = std::numbers::pi;

// The corners of a solid's footprint on the ground.
std::array<Point, 4> footprint(const Solid& solid) {
  const double c = std::cos(solid.heading);
  const double s = std::sin(solid.heading);
  std::array<Point, 4> corners{};
  const std::array<std::array<double, 2>, 4> signs{{{1, 1}, {1, -1}, {-1, -1}, {-1, 1}}};
  for (std::size_t k = 0; k < 4; ++k) {
    const double along = signs[k][0] * solid.length / 2.0;
    const double aside = signs[k][1] * solid.width / 2.0;
    corners[k] = {solid.base.x + c * along - s * aside, solid.base.y + s * along + c * aside};
  }
  return corners;
}

// Whether two footprints overlap: no axis of either's sides parts them (nor are they farther
// apart than their half diagonals reach).
bool overlap(const Solid& a, const Solid& b) {
  const double reach = std::hypot(a.length, a.width) / 2.0 + std::hypot(b.length, b.width) / 2.0;
  if (std::hypot(a.base.x - b.base.x, a.base.y - b.base.y) > reach) {
    return false;
  }
  const auto ca = footprint(a);
  const auto cb = footprint(b);
  for (const auto* corners : {&ca, &cb}) {
    for (std::size_t k = 0; k < 2; ++k) {
      const Point axis{(*corners)[k + 1].x - (*corners)[k].x,
                       (*corners)[k + 1].y - (*corners)[k].y};
      const auto span = [&](const std::array<Point, 4>& points) {
        double low = 1e300;
        double high = -1e300;
        for (const Point& p : points) {
          const double d = p.x * axis.x + p.y * axis.y;
          low = std::min(low, d);
          high = std::max(high, d);
        }
        return std::array<double, 2>{low, high};
      };
      const auto sa = span(ca);
      const auto sb = span(cb);
      if (sa[1] <= sb[0] || sb[1] <= sa[0]) {
        return false;
      }
    }
  }
  return true;
}

// Seeds 1 to 40's streets at their first moment, made once for the cases that look at them.
const std::vector<Street>& firststreets() {
  static const std::vector<Street> streets = [] {
    std::vector<Street> made;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      made.push_back(scene::streetof(seed, 1, picture));
    }
    return made;
  }();
  return streets;
}

// The crossroads among the first 100 seeds, at most `most` of them, each a street of `moments`.
struct SeedStreet {
  std::uint32_t seed;
  Street street;
};
std::vector<SeedStreet> crossroadsstreets(int moments, std::size_t most) {
  std::vector<SeedStreet> streets;
  for (std::uint32_t seed = 1; seed <= 100 && streets.size() < most; ++seed) {
    if (scene::streetof(seed, 1, picture).layout == scene::Layout::crossroads) {
      streets.push_back({seed, scene::streetof(seed, moments, picture)});
    }
  }
  return streets;
}

// A point of a crossroads from its centre: metres along the main road, and to the left of it.
Point fromcentre(const scene::Crossroads& crossroads, Point at) {
  const double dx = at.x - crossroads.centre.x;
  const double dy = at.y - crossroads.centre.y;
  return {dx * std::cos(crossroads.heading) + dy * std::sin(crossroads.heading),
          -dx * std::sin(crossroads.heading) + dy * std::cos(crossroads.heading)};
}

// Which arm of a crossroads a point of its carriageways is on, as the quarter turn from the main
// road's heading it lies at from the centre; -1 in the junction, -2 off the carriageways.
int armat(const scene::Crossroads& crossroads, Point at) {
  const Point off = fromcentre(crossroads, at);
  const double edge = crossroads.lanes * crossroads.lanewidth;
  const bool onmain = std::fabs(off.y) < edge;
  const bool onside = std::fabs(off.x) < edge;
  if (onmain && onside) {
    return -1;
  }
  if (onmain) {
    return off.x > 0.0 ? 0 : 2;
  }
  if (onside) {
    return off.y > 0.0 ? 1 : 3;
  }
  return -2;
}

// Quarter turns to the left from `from` to `to`, 0 to 3.
int quarters(double from, double to) {
  const auto turns = static_cast<int>(std::lround((to - from) / (pi / 2.0)));
  return (turns % 4 + 4) % 4;
}

TEST(Streets, TheFirstSeedsHoldEveryViewAndRoad) {
  std::set<int> views;
  std::set<int> layouts;
  for (const Street& street : firststreets()) {
    views.insert(static_cast<int>(street.view));
    layouts.insert(static_cast<int>(street.layout));
  }
  EXPECT_EQ(views.size(), 4U);
  EXPECT_EQ(layouts.size(), 3U);
}

TEST(Streets, TheCameraWatchesTheRoad) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const Street& street = firststreets()[seed - 1];
    const scene::Camera& camera = street.world.camera;
    EXPECT_GT(camera.pose().position.z, 1.5) << seed;
    const scene::Vector3 watched = camera.tocamera({street.watched.x, street.watched.y, 0.0});
    ASSERT_GT(watched.z, 5.0) << seed;
    const Point at = camera.project(watched);
    EXPECT_NEAR(at.x, picture.width / 2.0, picture.width * 0.1) << seed;
    EXPECT_NEAR(at.y, picture.height / 2.0, picture.height * 0.1) << seed;
  }
}

TEST(Streets, RoadUsersNeverStandInOneAnother) {
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    const Street street = scene::streetof(seed, 1500, picture);
    std::size_t compared = 0;
    for (int moment = 0; moment < 1500; moment += 10) {
      std::vector<Solid> present;
      for (const scene::MovingSolid& solid : street.world.solids) {
        if (moment >= solid.arrives && moment < solid.departs) {
          present.push_back(solid.at(moment));
        }
      }
      for (std::size_t i = 0; i < present.size(); ++i) {
        for (std::size_t j = i + 1; j < present.size(); ++j) {
          ASSERT_FALSE(overlap(present[i], present[j]))
              << "seed " << seed << " moment " << moment << ": " << i << " and " << j;
          ++compared;
        }
      }
    }
    EXPECT_GT(compared, 100U) << seed;
  }
}

// A camera low enough for a road user to reach stands off their ways: none of them, parked,
// driving or walking, comes within half a metre of it in a minute, at a crossroads (where the
// side road crosses beside the main road's kerb) and on a straight road or a bend.
TEST(Streets, NoRoadUserComesAtALowCamera) {
  constexpr double clearance = 0.5;
  std::set<int> seen;
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    const Street& first = seed <= 40 ? firststreets()[seed - 1] : scene::streetof(seed, 1, picture);
    if (first.view != scene::View::across && first.view != scene::View::oblique) {
      continue;
    }
    seen.insert(static_cast<int>(first.layout));
    const Street street = scene::streetof(seed, 1500, picture);
    const scene::Vector3& camera = street.world.camera.pose().position;
    for (int moment = 0; moment < 1500; moment += 5) {
      for (const scene::MovingSolid& solid : street.world.solids) {
        if (moment < solid.arrives || moment >= solid.departs) {
          continue;
        }
        Solid grown = solid.at(moment);
        if (camera.z > grown.height + clearance) {
          continue;
        }
        grown.length += 2.0 * clearance;
        grown.width += 2.0 * clearance;
        const Solid point{{camera.x, camera.y, 0.0}, 0.0, 1e-3, 1e-3, 1e-3};
        ASSERT_FALSE(overlap(grown, point))
            << "seed " << seed << " moment " << moment << ": road user " << solid.id;
      }
    }
  }
  EXPECT_EQ(seen.size(), 3U);  // crossroads, straight roads and bends among them
}

// Vehicles wear the paint real fleets have (white 38 %, black 19 %, and grey, blue and red, from
// 45 to 125 about the asphalt's 92, 32 % together, with a little of the rest), parked and in
// traffic; people's clothes any shade.
TEST(Streets, VehiclesWearTheFleetsPaint) {
  int vehicles = 0;
  int white = 0;
  int black = 0;
  int nearasphalt = 0;
  double darkest = 255.0;
  double lightest = 0.0;
  for (const Street& street : firststreets()) {
    for (const scene::MovingSolid& user : street.world.solids) {
      const scene::Shape shape = user.start.shape;
      if (shape == scene::Shape::person || shape == scene::Shape::bicycle) {
        darkest = std::min(darkest, user.paint);
        lightest = std::max(lightest, user.paint);
        continue;
      }
      ++vehicles;
      white += user.paint >= 200.0 ? 1 : 0;
      black += user.paint < 45.0 ? 1 : 0;
      nearasphalt += user.paint >= 45.0 && user.paint <= 125.0 ? 1 : 0;
    }
  }
  ASSERT_GT(vehicles, 1000);
  EXPECT_NEAR(static_cast<double>(white) / vehicles, 0.38, 0.04);
  EXPECT_NEAR(static_cast<double>(black) / vehicles, 0.19, 0.03);
  EXPECT_NEAR(static_cast<double>(nearasphalt) / vehicles, 0.33, 0.04);
  EXPECT_LT(darkest, 60.0);
  EXPECT_GT(lightest, 200.0);
}

// The days' weather sets how much light the shadows keep: clear half the time (0.35 to 0.5),
// hazy three times in ten (0.55 to 0.7), overcast the rest (0.8 to 0.9), over 300 seeds.
TEST(Streets, ShadowsAreAsDeepAsTheDaysLight) {
  constexpr int seeds = 300;
  std::array<int, 3> days{};
  for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
    const double skylight = scene::streetof(seed, 1, picture).world.skylight;
    const bool clear = skylight >= 0.35 && skylight <= 0.5;
    const bool hazy = skylight >= 0.55 && skylight <= 0.7;
    const bool overcast = skylight >= 0.8 && skylight <= 0.9;
    ASSERT_TRUE(clear || hazy || overcast) << skylight;
    ++days[clear ? 0 : hazy ? 1 : 2];
  }
  EXPECT_NEAR(days[0] / static_cast<double>(seeds), 0.5, 0.07);
  EXPECT_NEAR(days[1] / static_cast<double>(seeds), 0.3, 0.07);
  EXPECT_NEAR(days[2] / static_cast<double>(seeds), 0.2, 0.06);
}

TEST(Streets, ParkedVehiclesStandStillInTheirBays) {
  int streets = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const Street& street = firststreets()[seed - 1];
    if (street.parked == 0) {
      continue;
    }
    ++streets;
    const scene::Road& road = street.roads.front();
    const double edge = road.lanes * road.lanewidth;
    for (int k = 0; k < street.parked; ++k) {
      const scene::MovingSolid& parked = street.world.solids[static_cast<std::size_t>(k)];
      EXPECT_FALSE(parked.moves()) << seed;
      for (const Point& corner : footprint(parked.at(0.0))) {
        const double aside = std::fabs(scene::roadplace(road, corner).left);
        EXPECT_GT(aside, edge) << seed;
        EXPECT_LT(aside, edge + road.parking) << seed;
      }
    }
  }
  EXPECT_GT(streets, 3);
}

// People walk the pavements beside a road, and at a crossroads step onto the carriageway of an arm
// only while the traffic coming from that arm stands at its red light: each approach has its
// green in turn, from the main road's forward one round to the left, then all red.
TEST(Streets, PeopleWalkThePavementsAndCrossOnlyOnRed) {
  const double cycle = scene::cycleseconds;
  const double phase = scene::greenseconds + scene::allredseconds;
  int crossed = 0;
  int walked = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // At a crossroads, three of the signals' cycles; elsewhere 24 s.
    const int moments = firststreets()[seed - 1].layout == scene::Layout::crossroads ? 5400 : 600;
    const Street street = scene::streetof(seed, moments, picture);
    for (const scene::MovingSolid& user : street.world.solids) {
      if (user.start.shape != scene::Shape::person) {
        continue;
      }
      for (int moment = std::max(0, static_cast<int>(std::ceil(user.arrives))); moment < moments;
           moment += 5) {
        const Solid now = user.at(moment);
        const Point at{now.base.x, now.base.y};
        if (!street.crossroads) {
          const scene::Road& road = street.roads.front();
          const double aside = std::fabs(scene::roadplace(road, at).left);
          ASSERT_GT(aside, road.lanes * road.lanewidth + road.parking + scene::kerbwidth) << seed;
          ++walked;
          continue;
        }
        const int arm = armat(*street.crossroads, at);
        if (arm == -2) {
          continue;
        }
        ASSERT_NE(arm, -1) << seed << ": a person in the junction at " << moment;
        // The approach from this arm drives the other way: half a turn from it.
        const int approach = (arm + 2) % 4;
        const double inside = std::fmod(moment / street.framerate, cycle);
        const double greenfrom = approach * phase;
        EXPECT_FALSE(inside >= greenfrom && inside < greenfrom + scene::greenseconds)
            << seed << " at " << moment;
        ++crossed;
      }
    }
  }
  EXPECT_GT(crossed, 50);
  EXPECT_GT(walked, 500);
}

// The mean grey of the picture's pixels that see each kind of ground in the sun (no solid, no
// shadow), and how many do: by Marking.
struct GroundMeans {
  std::array<double, 8> sums{};
  std::array<int, 8> counts{};
  [[nodiscard]] int count(scene::Marking marking) const {
    return counts[static_cast<std::size_t>(marking)];
  }
  [[nodiscard]] double mean(scene::Marking marking) const {
    const auto k = static_cast<std::size_t>(marking);
    return counts[k] > 0 ? sums[k] / counts[k] : std::nan("");
  }
};

GroundMeans groundmeans(const Street& street) {
  const scene::WorldView seen = scene::view(street.world, 0.0, picture);
  const scene::Image drawn = scene::drawworld(street.world, 0.0, picture, 1);
  GroundMeans means;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (seen.ids[i] != 0 || seen.shadowof[i] != 0 || seen.depth[i] == 0.0) {
      continue;
    }
    const auto width = static_cast<std::size_t>(picture.width);
    const std::size_t row = i / width;
    const Point centre{static_cast<double>(i % width) + 0.5, static_cast<double>(row) + 0.5};
    const auto ground = street.world.camera.groundat(centre);
    const scene::Vector3 at = street.world.camera.toworld(ground.value());
    const scene::Marking marking = street.crossroads
                                       ? scene::markingat(*street.crossroads, {at.x, at.y})
                                       : scene::markingat(street.roads.front(), {at.x, at.y});
    means.sums[static_cast<std::size_t>(marking)] += drawn[i];
    ++means.counts[static_cast<std::size_t>(marking)];
  }
  return means;
}

// The picture's ground shows what lies there: paint brighter than the asphalt, paving brighter,
// the verge darker; in a straight road's, a bend's and a crossroads' seed.
TEST(Streets, TheGroundShowsTheRoadsMarkings) {
  using scene::Marking;
  std::set<int> layouts;
  for (std::uint32_t seed = 1; layouts.size() < 3 && seed <= 40; ++seed) {
    const Street& street = firststreets()[seed - 1];
    if (!layouts.insert(static_cast<int>(street.layout)).second) {
      continue;
    }
    const GroundMeans means = groundmeans(street);
    const double asphalt = means.mean(Marking::asphalt);
    EXPECT_GT(means.count(Marking::asphalt), 500) << seed;
    int lines = 0;
    for (const Marking paint :
         {Marking::centreline, Marking::laneline, Marking::edgeline, Marking::crossing}) {
      lines += means.count(paint);
      if (means.count(paint) > 0) {
        EXPECT_GT(means.mean(paint), asphalt + 60.0) << seed << " " << static_cast<int>(paint);
      }
    }
    EXPECT_GT(lines, 20) << seed;
    if (means.count(Marking::pavement) > 0) {
      EXPECT_GT(means.mean(Marking::pavement), asphalt + 20.0) << seed;
    }
    if (means.count(Marking::verge) > 0) {
      EXPECT_LT(means.mean(Marking::verge), asphalt - 10.0) << seed;
    }
  }
  EXPECT_EQ(layouts.size(), 3U);
}

// A street's change labels as CDnet's are: a parked vehicle and the ground in its shadow never
// change (a background model must learn them), a vehicle in traffic or a person always does,
// also while waiting.
TEST(Streets, ParkedVehiclesNeverChangeAndRoadUsersInTrafficDo) {
  int parkedseen = 0;
  int movingseen = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const Street& street = firststreets()[seed - 1];
    if (street.parked == 0) {
      continue;
    }
    const scene::WorldView seen = scene::view(street.world, 0.0, picture);
    const std::vector<std::uint8_t> labels = scene::changelabels(street.world, seen);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (seen.ids[i] != 0) {
        const bool parked = seen.ids[i] <= street.parked;
        EXPECT_EQ(labels[i], parked ? 0 : 255) << seed << " at " << i;
        (parked ? parkedseen : movingseen) += 1;
      } else if (seen.shadowof[i] != 0 && seen.shadowof[i] <= street.parked) {
        EXPECT_EQ(labels[i], 0) << seed << " at " << i;
      }
    }
  }
  EXPECT_GT(parkedseen, 500);
  EXPECT_GT(movingseen, 500);
}

TEST(Streets, AMomentsStreetDoesNotDependOnHowManyMomentsAreAsked) {
  for (const std::uint32_t seed : {1U, 3U, 8U, 21U}) {
    const Street shorter = scene::streetof(seed, 300, picture);
    const Street longer = scene::streetof(seed, 700, picture);
    ASSERT_LT(shorter.world.solids.size(), longer.world.solids.size()) << seed;
    for (std::size_t k = 0; k < shorter.world.solids.size(); ++k) {
      const scene::MovingSolid& a = shorter.world.solids[k];
      const scene::MovingSolid& b = longer.world.solids[k];
      ASSERT_EQ(a.id, b.id);
      ASSERT_EQ(a.arrives, b.arrives) << seed << " " << k;
      for (const double moment : {0.0, 77.5, 150.0, 299.0}) {
        EXPECT_EQ(a.at(moment).base.x, b.at(moment).base.x) << seed << " " << k << " " << moment;
        EXPECT_EQ(a.at(moment).base.y, b.at(moment).base.y) << seed << " " << k << " " << moment;
      }
    }
  }
}

// What stands at a crossroads at a moment: every road user present, the approaches the vehicles
// in the junction come from, the arms whose carriageway a person is on.
struct CrossroadsMoment {
  std::vector<Solid> present;
  std::set<int> comingfrom;
  std::set<int> walkedarms;
};

CrossroadsMoment crossroadsat(const Street& street, int moment) {
  const scene::Crossroads& crossroads = *street.crossroads;
  CrossroadsMoment seen;
  for (const scene::MovingSolid& user : street.world.solids) {
    if (moment < user.arrives || moment >= user.departs) {
      continue;
    }
    const Solid now = user.at(moment);
    seen.present.push_back(now);
    const int arm = armat(crossroads, {now.base.x, now.base.y});
    if (now.shape == scene::Shape::person) {
      if (arm >= 0) {
        seen.walkedarms.insert(arm);
      }
    } else if (arm == -1) {
      seen.comingfrom.insert(quarters(crossroads.heading, user.lane->path.heading));
    }
  }
  return seen;
}

// An arm's crossing, as a solid on the ground.
Solid crossingof(const scene::Crossroads& crossroads, int arm) {
  const double edge = crossroads.lanes * crossroads.lanewidth;
  const double out = crossroads.heading + arm * pi / 2.0;
  const double middle = edge + (scene::crossingfrom + scene::crossingto) / 2.0;
  return {{crossroads.centre.x + std::cos(out) * middle,
           crossroads.centre.y + std::sin(out) * middle, 0.0},
          out,
          scene::crossingto - scene::crossingfrom,
          2.0 * edge,
          0.1};
}

// By road user, which way it went through the junction (0 straight on, 1 towards the kerb, 2
// across), from where it is heading out along an arm past the junction at `moment`.
void wentthrough(const Street& street, int moment, std::map<int, int>& through) {
  const scene::Crossroads& crossroads = *street.crossroads;
  const double edge = crossroads.lanes * crossroads.lanewidth;
  const int kerbwards = crossroads.drivesonleft ? 1 : 3;
  for (const scene::MovingSolid& user : street.world.solids) {
    if (moment < user.arrives || moment >= user.departs ||
        user.start.shape == scene::Shape::person) {
      continue;
    }
    const Solid now = user.at(moment);
    const int arm = armat(crossroads, {now.base.x, now.base.y});
    const Point off = fromcentre(crossroads, {now.base.x, now.base.y});
    if (arm < 0 || std::hypot(off.x, off.y) < edge + 5.0 ||
        quarters(crossroads.heading + pi / 2.0 * arm, now.heading) != 0) {
      continue;  // not out of the junction, or coming towards it
    }
    const int turn = quarters(user.lane->path.heading, now.heading);
    ASSERT_NE(turn, 2) << "road user " << user.id << " turned round";
    through[user.id] = turn == 0 ? 0 : turn == kerbwards ? 1 : 2;
  }
}

// At a crossroads vehicles go straight on, turn towards the kerb and turn across the other way's
// traffic. Looked at every moment of two minutes at the first ten crossroads seeds (one and two
// lanes each way, driven on the right and on the left): no two road users ever stand in one
// another, the vehicles in the junction at a moment all come the same way, and while a person is
// on an arm's carriageway no vehicle stands on that arm's crossing.
TEST(Streets, AtACrossroadsVehiclesTurnAndNeverMeet) {
  constexpr int moments = 3000;
  std::array<int, 3> turned{};  // straight on, towards the kerb, across
  int crossed = 0;
  std::set<std::pair<int, bool>> kinds;  // lanes each way, driven on the left
  for (const auto& [seed, street] : crossroadsstreets(moments, 10)) {
    const scene::Crossroads& crossroads = *street.crossroads;
    kinds.insert({crossroads.lanes, crossroads.drivesonleft});
    std::map<int, int> through;
    for (int moment = 0; moment < moments; ++moment) {
      const CrossroadsMoment seen = crossroadsat(street, moment);
      ASSERT_LE(seen.comingfrom.size(), 1U) << "seed " << seed << " moment " << moment;
      const std::vector<Solid>& present = seen.present;
      for (std::size_t i = 0; i < present.size(); ++i) {
        for (std::size_t j = i + 1; j < present.size(); ++j) {
          ASSERT_FALSE(overlap(present[i], present[j])) << "seed " << seed << " moment " << moment;
        }
      }
      for (const int arm : seen.walkedarms) {
        const Solid crossing = crossingof(crossroads, arm);
        for (const Solid& solid : present) {
          EXPECT_TRUE(solid.shape == scene::Shape::person || !overlap(solid, crossing))
              << "seed " << seed << " moment " << moment << ", arm " << arm;
        }
        ++crossed;
      }
      if (moment % 5 == 0) {
        ASSERT_NO_FATAL_FAILURE(wentthrough(street, moment, through)) << "seed " << seed;
      }
    }
    for (const auto& [id, way] : through) {
      turned[static_cast<std::size_t>(way)] += 1;
    }
  }
  EXPECT_EQ(kinds.size(), 4U);
  EXPECT_GT(crossed, 100);
  // About a quarter of those in the lane nearest the kerb turn towards it, as many in the lane
  // nearest the middle turn across: of a road of one lane, half of all.
  EXPECT_GT(turned[0], 100);
  EXPECT_GT(turned[1], turned[0] / 10);
  EXPECT_GT(turned[2], turned[0] / 10);
}

}  // namespace
