// Traffic on lanes: a free vehicle speeds up to its wish and no further, a platoon settles at the
// drivers' model's own gaps and never closes them, a red line holds a queue standing at the gaps
// drivers keep and lets it go, a vehicle too near to stop drives through, a lane full to its
// start holds back those that come (queued behind its start), and a moment's place never
// depends on how many are asked. People walk, wait and cross, and traffic gives way to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "scene/traffic.h"
#include "scene/world.h"

namespace {

using scene::Drive;
using scene::Entrant;
using scene::StopLine;

constexpr double framerate = 25.0;

Entrant entrant(int lane, double moment, double speed) {
  Entrant made;
  made.lane = lane;
  made.moment = moment;
  made.speed = speed;
  return made;
}

// `count` entrants, the k-th as make(k) makes it.
template <typename Make>
std::vector<Entrant> entrants(int count, Make make) {
  std::vector<Entrant> made;
  made.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    made.push_back(make(k));
  }
  return made;
}

// Bumper to bumper from `behind` to the one ahead of it at moment k (both 4 m long).
double gapat(const std::vector<Drive>& drives, std::size_t behind, std::size_t k) {
  return drives[behind - 1].distance(k) - drives[behind].distance(k) - 4.0;
}

TEST(Traffic, AFreeVehicleSpeedsUpToItsWishAndNoFurther) {
  const std::vector<Drive> drives = scene::drive({entrant(0, 0.0, 0.0)}, {}, 1500, framerate);
  const Drive& alone = drives.front();
  EXPECT_EQ(alone.entered, 0.0);
  // From standing, the model's acceleration is 1.2 m/s2 less (v / 13.9)^4 of it: after a second,
  // 1.2 m/s and 0.6 m on.
  EXPECT_NEAR(alone.speed(25), 1.2, 0.001);
  EXPECT_NEAR(alone.distance(25), 0.6, 0.001);
  for (std::size_t k = 1; k < alone.moments; ++k) {
    EXPECT_GE(alone.speed(k), alone.speed(k - 1)) << k;
    EXPECT_LE(alone.speed(k), 13.9) << k;
    EXPECT_NEAR(alone.distance(k) - alone.distance(k - 1),
                (alone.speed(k) + alone.speed(k - 1)) / 2.0 / framerate, 0.001)
        << k;
  }
  EXPECT_NEAR(alone.speed(alone.moments - 1), 13.9, 0.05);
}

TEST(Traffic, APlatoonSettlesAtTheModelsGapsBehindASlowLeader) {
  // Four seconds apart: the one ahead is then 16 m or more on, room to enter at its speed (the
  // model's gap at 5 m/s is 9.5 m) but not at 13.9 m/s.
  std::vector<Entrant> platoon =
      entrants(6, [](int k) { return entrant(0, 4.0 * framerate * k, 13.9); });
  platoon[0].driver.desiredspeed = 5.0;
  platoon[0].speed = 5.0;
  const std::vector<Drive> drives = scene::drive(platoon, {}, 3000, framerate);
  for (std::size_t behind = 1; behind < drives.size(); ++behind) {
    ASSERT_EQ(drives[behind].entered, 100.0 * static_cast<double>(behind)) << behind;
    // At the speed of the one ahead, slower than its own.
    EXPECT_EQ(drives[behind].entryspeed, drives[behind - 1].speed(100 * behind)) << behind;
    EXPECT_LT(drives[behind].entryspeed, 13.9) << behind;
    for (auto k = static_cast<std::size_t>(drives[behind].entered); k < 3000; ++k) {
      ASSERT_GT(gapat(drives, behind, k), 2.0) << behind << " at " << k;
    }
    // At 5 m/s the model's gap is (2 + 5 * 1.5) / sqrt(1 - (5 / 13.9)^4) = 9.580 m.
    EXPECT_NEAR(gapat(drives, behind, 2999), 9.580, 0.01) << behind;
    EXPECT_NEAR(drives[behind].speed(2999), 5.0, 0.001) << behind;
  }
}

TEST(Traffic, ARedLineHoldsAQueueAtTheKeptGapsAndLetsItGo) {
  std::vector<Entrant> queue =
      entrants(4, [](int k) { return entrant(0, 2.0 * framerate * k, 13.9); });
  // Red for 40 s in lane 0 at 150 m; a vehicle in lane 1 beside it is not held.
  queue.push_back(entrant(1, 0.0, 13.9));
  const std::vector<StopLine> red{{0, 150.0, 0.0, 1000.0}};
  const std::vector<Drive> drives = scene::drive(queue, red, 1800, framerate);
  for (std::size_t k = 0; k < 1000; ++k) {
    ASSERT_LE(drives[0].distance(k) + 2.0, 150.0) << k;
  }
  // Standing: the first 2 m short of the line (its front at 148 m), each behind 2 m from the one
  // ahead.
  for (std::size_t vehicle = 0; vehicle < 4; ++vehicle) {
    EXPECT_LT(drives[vehicle].speed(999), 0.01) << vehicle;
    EXPECT_NEAR(drives[vehicle].distance(999), 146.0 - 6.0 * static_cast<double>(vehicle), 0.1)
        << vehicle;
  }
  EXPECT_NEAR(drives[4].speed(999), 13.9, 0.05);
  EXPECT_GT(drives[4].distance(999), 150.0);
  // Green: each drives off after the one ahead, all past the line by the end.
  for (std::size_t vehicle = 0; vehicle < 4; ++vehicle) {
    EXPECT_GT(drives[vehicle].distance(1799), 200.0) << vehicle;
    if (vehicle > 0) {
      for (std::size_t k = 1000; k < 1800; ++k) {
        ASSERT_GT(gapat(drives, vehicle, k), 1.9) << vehicle << " at " << k;
      }
    }
  }
}

TEST(Traffic, AVehicleTooNearToStopDrivesThroughAndOneFurtherStops) {
  // Both at 13.9 m/s; the line turns red at moment 50 (2 s), when the first's front is 10 m short
  // of it (stopping would take 9.7 m/s2) and the second's 60 m short (1.6 m/s2).
  const double line = 13.9 * 2.0 + 2.0 + 10.0;
  std::vector<Entrant> two{entrant(0, 0.0, 13.9), entrant(1, 0.0, 13.9)};
  const std::vector<StopLine> red{{0, line, 50.0, 500.0}, {1, line + 50.0, 50.0, 500.0}};
  const std::vector<Drive> drives = scene::drive(two, red, 450, framerate);
  EXPECT_NEAR(drives[0].speed(449), 13.9, 0.01);
  EXPECT_GT(drives[0].distance(449), line);
  EXPECT_LT(drives[1].speed(449), 0.01);
  EXPECT_LT(drives[1].distance(449) + 2.0, line + 50.0);
}

TEST(Traffic, ALaneFullToItsStartHoldsBackThoseThatCome) {
  // A red line 30 m in: room for five standing (their centres at 26, 20, 14, 8 and 2 m), the
  // sixth and seventh wait.
  const std::vector<Entrant> coming = entrants(7, [](int) { return entrant(0, 0.0, 10.0); });
  const std::vector<StopLine> red{{0, 30.0, 0.0, 1e9}};
  const std::vector<Drive> drives = scene::drive(coming, red, 750, framerate);
  EXPECT_EQ(drives[0].entered, 0.0);
  for (std::size_t vehicle = 1; vehicle < 5; ++vehicle) {
    EXPECT_GT(drives[vehicle].entered, drives[vehicle - 1].entered) << vehicle;
    EXPECT_LT(drives[vehicle].entered, 750.0) << vehicle;
    EXPECT_NEAR(drives[vehicle].distance(749), 26.0 - 6.0 * static_cast<double>(vehicle), 0.1)
        << vehicle;
  }
  // The sixth and seventh stand queued behind the start, each 2 m behind the one ahead.
  for (std::size_t vehicle = 5; vehicle < 7; ++vehicle) {
    EXPECT_TRUE(std::isinf(drives[vehicle].entered)) << vehicle;
    EXPECT_NEAR(drives[vehicle].distance(749), 2.0 - 6.0 * static_cast<double>(vehicle - 4), 0.1)
        << vehicle;
    EXPECT_EQ(drives[vehicle].speed(749), 0.0) << vehicle;
  }
  // Those in the lane stand apart, at least the least gap drivers keep.
  for (std::size_t vehicle = 1; vehicle < 5; ++vehicle) {
    for (auto k = static_cast<std::size_t>(std::ceil(drives[vehicle].entered)); k < 750; ++k) {
      ASSERT_GT(gapat(drives, vehicle, k), 1.9) << vehicle << " at " << k;
    }
  }
  // The second waited its turn standing behind the first at the start, its front 2 m from the
  // first's back.
  EXPECT_EQ(drives[1].distance(0), -6.0);
  EXPECT_EQ(drives[1].speed(0), 0.0);
}

// Lane 0 meets lane 1 at a junction: a turn leaves lane 0 at 100 m and, 30 m along its way on,
// joins lane 1 at its 50 m, taken at 3 m/s.
scene::Turning turnontolane1() { return {1, 100.0, 130.0, 50.0, 3.0}; }

Entrant turner(double moment) {
  Entrant made = entrant(0, moment, 10.0);
  made.driver.desiredspeed = 10.0;
  made.turning = turnontolane1();
  made.way = 2;
  return made;
}

// Metres along lane 1 of a turner `along` metres along its way, once it has joined it.
double onlane1(double along) {
  const scene::Turning turn = turnontolane1();
  return turn.ontoat + along - turn.joins;
}

// Two turners one after the other, a vehicle going straight on behind them, and a slow one on
// lane 1 that the turners meet there. The turners slow to the turn's speed before it and keep to
// it through it; the second follows the first through the turn, but the one going straight on
// waits at the junction until the second has turned off; on lane 1 both follow the slow one.
TEST(Traffic, TurnersSlowForTheTurnFollowThroughItAndFollowOnTheOtherLane) {
  std::vector<Entrant> traffic{turner(50.0), turner(100.0), entrant(0, 150.0, 10.0),
                               entrant(1, 0.0, 2.5)};
  traffic[2].driver.desiredspeed = 10.0;
  traffic[3].driver.desiredspeed = 2.5;
  constexpr std::size_t moments = 2500;
  const std::vector<Drive> drives = scene::drive(traffic, {}, moments, framerate);
  const scene::Turning turn = turnontolane1();
  const auto front = [&](std::size_t vehicle, std::size_t k) {
    return drives[vehicle].distance(k) + 2.0;
  };
  const auto back = [&](std::size_t vehicle, std::size_t k) {
    return drives[vehicle].distance(k) - 2.0;
  };
  std::size_t secondin = moments;  // when each front first passes where the turn leaves lane 0
  std::size_t straightin = moments;
  std::size_t secondout = moments;  // when the second turner's back has joined lane 1
  bool slowed = false;
  for (std::size_t k = 0; k < moments; ++k) {
    for (std::size_t vehicle = 0; vehicle < 2; ++vehicle) {
      const double along = drives[vehicle].distance(k);
      if (front(vehicle, k) >= turn.leaves && along < turn.joins) {
        ASSERT_LE(drives[vehicle].speed(k), turn.speed + 0.01) << vehicle << " at " << k;
      }
      if (along < turn.leaves - 60.0) {
        slowed = slowed || drives[vehicle].speed(k) > 9.0;
      }
      if (along >= turn.joins) {
        ASSERT_LT(onlane1(along) + 2.0, back(3, k)) << vehicle << " at " << k;
      }
    }
    ASSERT_LT(front(1, k), back(0, k)) << k;  // through the turn too
    if (front(1, k) >= turn.leaves && secondin == moments) {
      secondin = k;
    }
    if (front(2, k) >= turn.leaves && straightin == moments) {
      straightin = k;
    }
    if (back(1, k) >= turn.joins && secondout == moments) {
      secondout = k;
    }
  }
  EXPECT_TRUE(slowed);  // at 10 m/s well before the turn
  ASSERT_LT(secondout, moments);
  ASSERT_LT(secondin, moments);
  EXPECT_LT(secondin, secondout);
  // The first turner's back joins lane 1 only once the second's front is past where it turns.
  bool firststillturning = false;
  for (std::size_t k = secondin; k < moments; ++k) {
    firststillturning = firststillturning || back(0, k) < turn.joins;
  }
  EXPECT_TRUE(firststillturning);
  EXPECT_GE(straightin, secondout);
  EXPECT_LT(straightin, moments);
  // On lane 1 the turners end up queued behind the slow one, at its speed.
  EXPECT_NEAR(drives[0].speed(moments - 1), 2.5, 0.05);
  EXPECT_NEAR(drives[1].speed(moments - 1), 2.5, 0.05);
}

// Two approaches across one junction: while a vehicle of one is still in it, one of the other
// coming to it stops at its edge, and drives in once the first has left it; one too near to stop
// in time drives in.
TEST(Traffic, NoneDrivesIntoAJunctionAnotherApproachsVehicleIsStillIn) {
  // The first, crawling at 1 m/s, enters its lane with its front in the junction (-2 to 13 m of
  // lane 0); the second, of another approach, comes to it (60 to 75 m of lane 1) at 10 m/s.
  Entrant crawling = entrant(0, 0.0, 1.0);
  crawling.driver.desiredspeed = 1.0;
  crawling.junction = scene::JunctionPass{0, -2.0, 13.0};
  Entrant coming = entrant(1, 0.0, 10.0);
  coming.driver.desiredspeed = 10.0;
  coming.junction = scene::JunctionPass{1, 60.0, 75.0};
  const std::vector<Entrant> two{crawling, coming};
  constexpr std::size_t moments = 1500;
  const std::vector<Drive> drives = scene::drive(two, {}, moments, framerate);
  std::size_t firstout = moments;
  std::size_t secondin = moments;
  for (std::size_t k = 0; k < moments; ++k) {
    if (drives[0].distance(k) - 2.0 >= 13.0 && firstout == moments) {
      firstout = k;
    }
    if (drives[1].distance(k) + 2.0 > 60.0 && secondin == moments) {
      secondin = k;
    }
  }
  ASSERT_LT(firstout, moments);
  ASSERT_LT(secondin, moments);
  EXPECT_GE(secondin, firstout);
  // It waited standing near the edge, 2 m short of it.
  EXPECT_LT(drives[1].speed(firstout - 1), 0.05);
  EXPECT_NEAR(drives[1].distance(firstout - 1) + 2.0, 58.0, 0.2);
  // Too near to stop: the same crawler, but the other is 1 m from the edge at 10 m/s when the
  // crawler enters, and goes on in.
  std::vector<Entrant> late{two[0], two[1]};
  late[0].moment = (60.0 - 2.0 - 1.0) / 10.0 * framerate;  // when the other's front is 1 m short
  const std::vector<Drive> near = scene::drive(late, {}, moments, framerate);
  EXPECT_GT(near[1].speed(static_cast<std::size_t>(late[0].moment) + 25), 9.0);
}

TEST(Traffic, AMomentsPlaceDoesNotDependOnHowManyAreAsked) {
  const std::vector<Entrant> coming =
      entrants(8, [](int k) { return entrant(k % 2, 20.0 * k, 8.0 + k); });
  const std::vector<StopLine> red{{0, 120.0, 100.0, 400.0}, {1, 80.0, 250.0, 300.0}};
  const std::vector<Drive> shorter = scene::drive(coming, red, 300, framerate);
  const std::vector<Drive> longer = scene::drive(coming, red, 700, framerate);
  for (std::size_t vehicle = 0; vehicle < coming.size(); ++vehicle) {
    ASSERT_LT(shorter[vehicle].entered, 300.0) << vehicle;
    EXPECT_EQ(shorter[vehicle].entered, longer[vehicle].entered) << vehicle;
    for (std::size_t k = 0; k < 300; ++k) {
      ASSERT_EQ(shorter[vehicle].distance(k), longer[vehicle].distance(k)) << vehicle << " " << k;
    }
  }
}

// A drive holds only the moments a vehicle spends in the traffic, whatever the street's length:
// before its moment it comes on at its own speed, after it has left it goes on at the pace it
// left with, exactly as the moments held go on.
TEST(Traffic, ADriveHoldsOnlyAVehiclesTimeInTheTraffic) {
  std::vector<Entrant> two{entrant(0, 5000.0, 10.0), entrant(0, 5100.5, 10.0)};
  for (Entrant& each : two) {
    each.driver.desiredspeed = 10.0;
    each.leaves = 150.0;
  }
  const std::vector<Drive> drives = scene::drive(two, {}, 10000, framerate);
  for (std::size_t vehicle = 0; vehicle < two.size(); ++vehicle) {
    const Drive& held = drives[vehicle];
    ASSERT_EQ(held.moments, 10000U);
    EXPECT_EQ(held.first, static_cast<std::size_t>(std::ceil(two[vehicle].moment))) << vehicle;
    // 150 m at 10 m/s is 375 moments, and a few more behind the one ahead.
    ASSERT_LT(held.left, two[vehicle].moment + 400.0) << vehicle;
    EXPECT_LT(held.distances.size(), 400U) << vehicle;
    EXPECT_EQ(held.speeds.size(), held.distances.size()) << vehicle;
    for (const std::size_t k : {std::size_t{0}, std::size_t{4000}, held.first - 1}) {
      EXPECT_DOUBLE_EQ(held.distance(k), (static_cast<double>(k) - two[vehicle].moment) * 0.4)
          << vehicle << " at " << k;
      EXPECT_EQ(held.speed(k), 10.0) << vehicle << " at " << k;
    }
    const std::size_t after = held.first + held.distances.size();
    // No step where the moments held end.
    EXPECT_NEAR(held.distance(after) - held.distance(after - 1),
                (held.speed(after) + held.speed(after - 1)) / 2.0 / framerate, 0.001)
        << vehicle;
    const double pace = held.distance(after + 1) - held.distance(after);
    EXPECT_NEAR(pace, held.speed(after) / framerate, 1e-6) << vehicle;
    EXPECT_NEAR(held.distance(9999) - held.distance(after),
                static_cast<double>(9999 - after) * pace, 1e-6)
        << vehicle;
    EXPECT_EQ(held.speed(9999), held.speed(after)) << vehicle;
  }
}

// Past where it leaves the traffic a vehicle drives on at the speed it had, exactly, and the one
// behind it follows as it did before it left (the leader then at its wish, and speeding up no
// more).
TEST(Traffic, AVehicleThatLeavesDrivesOnAndIsFollowed) {
  std::vector<Entrant> two{entrant(0, 0.0, 10.0), entrant(0, 50.0, 10.0)};
  two[0].driver.desiredspeed = 10.0;
  two[1].driver.desiredspeed = 10.0;
  const std::vector<Drive> staying = scene::drive(two, {}, 1000, framerate);
  two[0].leaves = 150.0;
  two[1].leaves = 150.0;
  const std::vector<Drive> leaving = scene::drive(two, {}, 1000, framerate);
  const Drive& first = leaving[0];
  std::size_t gone = 0;
  while (gone < first.moments && first.distance(gone) <= 151.0) {
    ++gone;
  }
  ASSERT_LT(gone, 900U);
  for (std::size_t k = gone; k + 1 < 1000; ++k) {
    EXPECT_EQ(first.speed(k), first.speed(gone)) << k;
    EXPECT_NEAR(first.distance(k + 1) - first.distance(k), first.speed(gone) / framerate, 1e-9)
        << k;
  }
  std::size_t followed = 0;
  for (std::size_t k = 0; k < 1000; ++k) {
    ASSERT_GT(leaving[0].distance(k) - leaving[1].distance(k), 4.0) << k;
    if (leaving[1].distance(k) <= 150.0) {
      EXPECT_NEAR(leaving[1].distance(k), staying[1].distance(k), 0.05) << k;
      followed += k > gone ? 1 : 0;
    }
  }
  EXPECT_GT(followed, 50U);
}

TEST(Traffic, BetweenMomentsLinearAndBeyondThemStraightOn) {
  Drive made;
  made.moments = 3;
  made.distances = {-2.0, 0.0, 3.0};
  made.speeds = {25.0, 50.0, 100.0};
  struct Case {
    double moment;
    double distance;
  };
  for (const Case& each : {Case{0.0, -2.0}, Case{0.5, -1.0}, Case{1.25, 0.75}, Case{2.0, 3.0},
                           Case{3.5, 3.0 + 1.5 * 4.0}, Case{-1.0, -3.0}}) {
    EXPECT_DOUBLE_EQ(scene::distanceat(made, each.moment, framerate), each.distance) << each.moment;
  }
}

// 1.5 m/s, setting off at moment 25 (1 s) 3 m from the kerb, waiting 2 s there, 6 m across:
// at the kerb 2 s after setting off, off it 2 s later, over the road 4 s after that.
TEST(Traffic, APersonWalksToTheKerbWaitsAndCrosses) {
  scene::Walker walker{25.0, 1.5, 3.0, 2.0, 6.0};
  const Drive walked = scene::walk(walker, 260, framerate);
  struct Case {
    std::size_t moment;
    double along;
    double speed;
  };
  for (const Case& each :
       {Case{0, -1.5, 1.5}, Case{25, 0.0, 1.5}, Case{50, 1.5, 1.5}, Case{75, 3.0, 0.0},
        Case{100, 3.0, 0.0}, Case{125, 3.0, 1.5}, Case{150, 4.5, 1.5}, Case{225, 9.0, 1.5}}) {
    EXPECT_DOUBLE_EQ(walked.distance(each.moment), each.along) << each.moment;
    EXPECT_EQ(walked.speed(each.moment), each.speed) << each.moment;
  }
  const scene::OnCarriageway on = scene::oncarriageway(walker, framerate);
  EXPECT_DOUBLE_EQ(on.from, 125.0);
  EXPECT_DOUBLE_EQ(on.to, 225.0);
  // Drivers stop a second before: two people whose times meet make one period, a later one its
  // own; each approach gets each period.
  scene::Walker second = walker;
  second.moment = 150.0;  // on the road from 250 to 350
  scene::Walker later = walker;
  later.moment = 500.0;  // from 600 to 700
  const std::vector<StopLine> stops =
      scene::crossingstops({later, walker, second}, {{0, 40.0}, {3, 12.5}}, framerate);
  ASSERT_EQ(stops.size(), 4U);
  const std::vector<StopLine> expected{{0, 40.0, 100.0, 350.0},
                                       {0, 40.0, 575.0, 700.0},
                                       {3, 12.5, 100.0, 350.0},
                                       {3, 12.5, 575.0, 700.0}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(stops[k].lane, expected[k].lane) << k;
    EXPECT_EQ(stops[k].along, expected[k].along) << k;
    EXPECT_DOUBLE_EQ(stops[k].from, expected[k].from) << k;
    EXPECT_DOUBLE_EQ(stops[k].to, expected[k].to) << k;
  }
}

// A car coming to a zebra crossing as a person steps out brakes, creeps up to the line (the
// drivers' model closes its last metre slowly) and keeps short of it while the person is on the
// road, and drives on after: at 12 m/s it is 26 m short of the line a second before the person
// steps out, and stops braking at 2.8 m/s2 or less.
TEST(Traffic, ACarGivesWayToAPersonOnTheCrossing) {
  const scene::Walker walker{0.0, 1.4, 2.8, 0.0, 7.0};  // on the road from 2 s to 7 s
  const std::vector<StopLine> stops = scene::crossingstops({walker}, {{0, 40.0}}, framerate);
  const std::vector<Drive> drives = scene::drive({entrant(0, 0.0, 12.0)}, stops, 500, framerate);
  const scene::OnCarriageway on = scene::oncarriageway(walker, framerate);
  const Drive& car = drives.front();
  for (auto k = static_cast<std::size_t>(on.from); k < static_cast<std::size_t>(on.to); ++k) {
    ASSERT_LE(car.distance(k) + 2.0, 40.0) << k;
  }
  double slowest = car.speed(25);
  for (std::size_t k = 25; k < 175; ++k) {
    slowest = std::min(slowest, car.speed(k));
  }
  EXPECT_LT(slowest, 0.5);
  EXPECT_GT(car.distance(car.moments - 1), 100.0);
}

// A van driven in traffic stands on its lane where the drive has it, at whole moments and between
// them, turned to the lane; it is a road user in motion also while it waits at the line.
TEST(Traffic, AVehicleDrivenInTrafficStandsWhereItsDriveHasIt) {
  const scene::LanePath lane{{-40.0, 3.0}, 0.25, {{60.0, 0.0}, {20.0, 1.0 / 30.0}, {80.0, 0.0}}};
  const std::vector<StopLine> red{{0, 50.0, 0.0, 400.0}};
  Entrant driver = entrant(0, 10.0, 12.0);
  driver.length = 5.0;
  const std::vector<Drive> drives = scene::drive({driver}, red, 600, framerate);
  scene::MovingSolid van{1, {{0.0, 0.0, 0.0}, 0.0, 5.0, 2.0, 2.2, scene::Shape::van}, {}};
  van.lane = scene::MovingSolid::OnLane{lane, 0.0, 0.0, drives.front(), framerate};
  for (const double moment : {0.0, 10.0, 37.5, 120.25, 399.0, 450.5, 599.0, 700.0}) {
    const double along = scene::distanceat(drives.front(), moment, framerate);
    const scene::LanePath::Place place = lane.at(along);
    const scene::Solid now = van.at(moment);
    EXPECT_EQ(now.base.x, place.at.x) << moment;
    EXPECT_EQ(now.base.y, place.at.y) << moment;
    EXPECT_EQ(now.heading, place.heading) << moment;
    EXPECT_EQ(now.length, 5.0) << moment;
  }
  // Standing at the line (front 2 m short of it) by moment 399, and still a moving object.
  EXPECT_NEAR(van.at(399.0).base.x, lane.at(50.0 - 2.0 - 2.5).at.x, 0.05);
  EXPECT_LT(drives.front().speed(399), 0.01);
  EXPECT_TRUE(van.moves());
}

}  // namespace
