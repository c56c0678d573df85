// Traffic on a road's lanes as drivers make it: each vehicle keeps its lane or turns off it onto
// another at a junction, follows the one ahead at a safe gap, queues behind it, stops where it
// must (a red light, people on a crossing) and drives on when it may. Drivers are those of the
// Intelligent Driver Model (Treiber, Hennecke and Helbing, 2000), stepped in fixed steps from
// moment 0, so that where a vehicle is at a moment does not depend on how many moments are asked
// for. Only exactly rounded arithmetic (+, -, *, /, sqrt) is used, so every compiler gives the same
// bits.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace scene {

// A driver's wishes and limits, in metres and seconds.
struct Driver {
  double desiredspeed = 13.9;  // on a free road (50 km/h)
  double headway = 1.5;        // the time gap kept to the vehicle ahead
  double mingap = 2.0;         // kept to the vehicle ahead when standing
  double acceleration = 1.2;   // the most it speeds up
  double deceleration = 2.0;   // the braking it is comfortable with
};

// The hardest a driver brakes to stop at a line that turns red ahead: a driver who would need more
// drives on through it, as at an amber light.
constexpr double hardbraking = 4.0;  // metres a second, a second

// A vehicle that turns off its lane onto another at a junction. Its way is its lane up to where
// it turns (metres along its way and its lane alike), the turn, and then the other lane: from
// `joins` metres along its way on, it is `ontoat` metres along `onto` and more. It takes the turn
// at `speed`, slowing for it before it, and whoever follows it in its lane waits at the junction
// until it has turned off.
struct Turning {
  int onto = 0;
  double leaves = 0.0;
  double joins = 0.0;
  double ontoat = 0.0;
  double speed = 4.0;  // metres a second
};

// Where a vehicle's way crosses a junction that the ways of other approaches cross too: the
// approach it comes from (0 to 31), and metres along its way where its front enters the junction
// and where its back has left it. Its driver does not drive in while a vehicle of another approach
// is still in it (one that came through as its light turned red), but where it cannot stop.
struct JunctionPass {
  int approach = 0;
  double from = 0.0;
  double to = 0.0;
};

// A vehicle entering a lane at its start (metres along it: 0 for its centre).
struct Entrant {
  int lane = 0;         // vehicles of one lane follow one another; lanes meet only where one turns
  double moment = 0.0;  // when it comes: it waits, standing, until the lane has room
  double length = 4.0;  // metres, bumper to bumper
  double speed = 13.9;  // at entry, metres a second; no more than its leader's where it is near
  Driver driver;
  // Metres along the lane past which it has left the traffic: it drives on at the speed it had,
  // and those behind it follow it as it does.
  double leaves = std::numeric_limits<double>::infinity();
  // The stop lines it heeds: its lane's (-1), or those of the way of this number (lanes' numbers
  // apart), as a turn's traffic has signals and crossings of its own.
  int way = -1;
  std::optional<Turning> turning{};
  std::optional<JunctionPass> junction{};
};

// A line across a lane that traffic must not pass between two moments: the front of every vehicle
// not past it stops before it (but for a vehicle that cannot stop in time).
struct StopLine {
  int lane = 0;        // the lane, or the way (Entrant::way), whose traffic it stops
  double along = 0.0;  // metres along the lane or way
  double from = 0.0;   // moments
  double to = 0.0;
};

// What drive() worked out for one entrant: where its centre is along its lane or way (metres) and
// how fast it goes (metres a second) at each whole moment asked, 0 to `moments` - 1. Only the
// moments it spends in the traffic are held, so that a long street holds each vehicle's time in it,
// not every moment's: before them it comes on towards the lane's start at its own speed (before its
// moment), after them it goes on steadily (once it has left).
struct Drive {
  double entered = 0.0;     // the moment it entered the lane (its own or later); infinity
                            // where it had not by the last moment asked
  double entryspeed = 0.0;  // metres a second
  double left = std::numeric_limits<double>::infinity();  // when it left the traffic, if it did
  std::size_t moments = 0;
  double framerate = 25.0;
  // Before the held moments: at the lane's start at moment `comesat`, at `comingspeed`.
  double comesat = 0.0;
  double comingspeed = 0.0;
  // The held moments, from `first` on: after its moment, until it enters, standing at the start
  // or queued behind it; then in the lane.
  std::size_t first = 0;
  std::vector<double> distances;
  std::vector<double> speeds;
  // After them: `goesfrom` metres along at moment `goesat`, on at `pace` metres a moment and
  // `goingspeed` metres a second.
  double goesat = std::numeric_limits<double>::infinity();
  double goesfrom = 0.0;
  double pace = 0.0;
  double goingspeed = 0.0;

  // At a whole moment from 0 to `moments` - 1.
  [[nodiscard]] double distance(std::size_t moment) const;
  [[nodiscard]] double speed(std::size_t moment) const;
};

// The traffic of `entrants` (in the order they come within each lane) over moments 0 to
// `moments` - 1, at `framerate` moments a second, stopping at `stops`.
std::vector<Drive> drive(const std::vector<Entrant>& entrants, const std::vector<StopLine>& stops,
                         int moments, double framerate);

// A person on foot: sets off along its way (a path over the pavement to the kerb and across the
// road) at `moment`, walks to the kerb, waits there (looking, or for a gap), and crosses the
// carriageway without stopping, all at a walking pace.
struct Walker {
  double moment = 0.0;
  double speed = 1.4;   // metres a second
  double tokerb = 0.0;  // metres of its way before the carriageway
  double wait = 0.0;    // seconds at the kerb
  double across = 7.0;  // metres of carriageway
};

// Where the walker is along its way at moments 0 to `moments` - 1 (before it set off, coming on
// at its pace), as drive() gives a vehicle's.
Drive walk(const Walker& walker, int moments, double framerate);

// The moments a walker is on the carriageway: from stepping off the kerb to reaching the far one.
struct OnCarriageway {
  double from = 0.0;
  double to = 0.0;
};
OnCarriageway oncarriageway(const Walker& walker, double framerate);

// Where a lane (or a way, as StopLine's) meets a crossing: metres along it of the line its traffic
// stops at.
struct Approach {
  int lane = 0;
  double along = 0.0;
};

// Drivers give way at a zebra crossing: each approach's traffic stops from `warning` seconds
// before anyone steps off the kerb until the last then on the carriageway has left it (periods
// that meet or overlap make one), in the order of the approaches, then of time.
std::vector<StopLine> crossingstops(const std::vector<Walker>& walkers,
                                    const std::vector<Approach>& approaches, double framerate,
                                    double warning = 1.0);

// Metres along the lane at a moment between whole ones: linear between the nearest, straight on at
// the first or last speed beyond them.
double distanceat(const Drive& drive, double moment, double framerate);

}  // namespace scene
