#include "scene/traffic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <span>

namespace scene {

namespace {

// Steps of the drivers' model in a moment: fine enough that a queue's gaps come out as the model's
// own at 10 to 60 moments a second.
constexpr int stepsamoment = 4;

// The smallest gap the model divides by: nearer than that, a driver brakes as hard as the model
// says for it.
constexpr double nearest = 1e-3;

// A lane's stop lines, by the moment they turn red, and the first of them that may be red still.
struct LaneStops {
  std::vector<std::size_t> order;
  std::size_t first = 0;
};

// A vehicle of the traffic as it drives.
struct Vehicle {
  const Entrant* entrant = nullptr;
  const Vehicle* leader = nullptr;  // the one before it in its lane
  bool arrived = false;             // its moment has come
  bool entered = false;
  // Past where it leaves the traffic from `gonesince` on, at `gonepace` metres a moment; `along`
  // is where it was then.
  bool gone = false;
  double gonesince = 0.0;
  double gonepace = 0.0;
  double along = 0.0;
  double speed = 0.0;
  LaneStops* lanestops = nullptr;  // its lane's
  std::vector<bool> through;       // by stop line: it could not stop in time, and drives on
};

double front(const Vehicle& vehicle) { return vehicle.along + vehicle.entrant->length / 2.0; }

// Metres along its lane at `now` (a time of the current step).
double placeof(const Vehicle& vehicle, double now) {
  return vehicle.gone ? vehicle.along + vehicle.gonepace * (now - vehicle.gonesince)
                      : vehicle.along;
}

// Metres from the front of `vehicle` to the back of the one ahead of it, `leader`, at `now`.
double gapto(const Vehicle& leader, const Vehicle& vehicle, double now) {
  return placeof(leader, now) - vehicle.along -
         (leader.entrant->length + vehicle.entrant->length) / 2.0;
}

// The gap a driver wants to an obstacle ahead at speed v, closing on it at `closing`.
double wantedgap(const Driver& driver, double v, double closing) {
  const double brake = v * closing / (2.0 * std::sqrt(driver.acceleration * driver.deceleration));
  return driver.mingap + std::max(0.0, v * driver.headway + brake);
}

// The model's acceleration at speed v with an obstacle `gap` metres ahead moving at `ahead`.
double following(const Driver& driver, double v, double gap, double ahead) {
  const double ratio = v / driver.desiredspeed;
  const double wanted = wantedgap(driver, v, v - ahead) / std::max(gap, nearest);
  return driver.acceleration * (1.0 - ratio * ratio * ratio * ratio - wanted * wanted);
}

// On a free road.
double free(const Driver& driver, double v) {
  const double ratio = v / driver.desiredspeed;
  return driver.acceleration * (1.0 - ratio * ratio * ratio * ratio);
}

bool active(const StopLine& stop, double moment) { return stop.from <= moment && moment < stop.to; }

// The vehicle ahead that a driver follows: the gap from its front to that one's back, and that
// one's speed; none on a free road.
struct Ahead {
  double gap = 0.0;
  double speed = 0.0;
};

// The one before it in its lane, where its lanes never meet another.
std::optional<Ahead> leaderahead(const Vehicle& vehicle, double now) {
  const Vehicle* leader = vehicle.leader;
  if (leader == nullptr) {
    return std::nullopt;
  }
  return Ahead{gapto(*leader, vehicle, now), leader->speed};
}

// The stop lines and the turn's spots that an entrant heeds: its lane's, or its own way's.
int wayof(const Entrant& entrant) { return entrant.way >= 0 ? entrant.way : entrant.lane; }

// A vehicle taking its turn slows before it to the turn's speed, braking steadily once it must
// brake at least half as hard as it is comfortable with, and keeps to that speed through it.
double turningacceleration(const Vehicle& vehicle, double acceleration) {
  const Entrant& entrant = *vehicle.entrant;
  if (!entrant.turning || vehicle.along >= entrant.turning->joins) {
    return acceleration;
  }
  const Turning& turn = *entrant.turning;
  const double tostart = turn.leaves - front(vehicle);
  const double v = vehicle.speed;
  if (tostart <= 0.0) {
    Driver turning = entrant.driver;
    turning.desiredspeed = turn.speed;
    return std::min(acceleration, free(turning, v));
  }
  if (v <= turn.speed) {
    return acceleration;
  }
  const double slowing = (v * v - turn.speed * turn.speed) / (2.0 * tostart);
  return slowing >= entrant.driver.deceleration / 2.0 ? std::min(acceleration, -slowing)
                                                      : acceleration;
}

// Whether the vehicle can stop within `gap` metres braking no harder than hardbraking.
bool canstop(const Vehicle& vehicle, double gap) {
  return vehicle.speed * vehicle.speed <= 2.0 * hardbraking * gap;
}

// The acceleration of `vehicle` at `moment` behind the vehicle ahead and before the stop lines it
// heeds (and the junction's edge where it is held there); a line first seen active is heeded only
// where the vehicle can stop before it braking no harder than hardbraking.
double accelerationof(Vehicle& vehicle, const std::optional<Ahead>& ahead,
                      const std::vector<StopLine>& stops, double moment, bool junctionheld) {
  const Entrant& entrant = *vehicle.entrant;
  double acceleration = free(entrant.driver, vehicle.speed);
  if (ahead) {
    acceleration =
        std::min(acceleration, following(entrant.driver, vehicle.speed, ahead->gap, ahead->speed));
  }
  acceleration = turningacceleration(vehicle, acceleration);
  if (junctionheld) {
    const double gap = entrant.junction->from - front(vehicle);
    if (gap >= 0.0 && canstop(vehicle, gap)) {
      acceleration = std::min(acceleration, following(entrant.driver, vehicle.speed, gap, 0.0));
    }
  }
  if (vehicle.lanestops == nullptr) {
    return acceleration;
  }
  const std::vector<std::size_t>& order = vehicle.lanestops->order;
  for (std::size_t j = vehicle.lanestops->first; j < order.size(); ++j) {
    const std::size_t k = order[j];
    const StopLine& stop = stops[k];
    if (stop.from > moment) {
      break;
    }
    const double gap = stop.along - front(vehicle);
    if (!active(stop, moment) || gap < 0.0 || vehicle.through[k]) {
      continue;
    }
    if (!canstop(vehicle, gap)) {
      vehicle.through[k] = true;
      continue;
    }
    acceleration = std::min(acceleration, following(entrant.driver, vehicle.speed, gap, 0.0));
  }
  return acceleration;
}

// Where a vehicle's back is, for those behind it to follow: on a lane, or along a turn's own way,
// each in a list of its own (by the lane's or the way's number), made afresh each step.
struct Spot {
  const Vehicle* vehicle = nullptr;
  double back = 0.0;
};
using Spots = std::vector<std::vector<Spot>>;

// A vehicle that keeps its lane is on it. One that turns is along its way; to those behind it in
// its lane it stays at the junction, where it left the lane, until its back has joined the other
// lane; to those in the other lane it is there once its front has joined it, its back no nearer
// than where it joined.
void placespots(const Vehicle& vehicle, double now, Spots& spots) {
  const Entrant& entrant = *vehicle.entrant;
  const double back = placeof(vehicle, now) - entrant.length / 2.0;
  const auto spot = [&](int list, double at) {
    spots[static_cast<std::size_t>(list)].push_back({&vehicle, at});
  };
  if (!entrant.turning) {
    spot(entrant.lane, back);
    return;
  }
  const Turning& turn = *entrant.turning;
  spot(wayof(entrant), back);
  if (back <= turn.joins) {
    spot(entrant.lane, std::min(back, turn.leaves));
  }
  if (back + entrant.length >= turn.joins) {
    spot(turn.onto, turn.ontoat + std::max(back - turn.joins, 0.0));
  }
}

// Where a spot is not on a vehicle's way: behind it, whatever it is.
constexpr double notahead = std::numeric_limits<double>::lowest();

// The nearest vehicle whose back is ahead of the back of `vehicle` along its own way: on its
// lane (up to where it turns off), along its turn, and on the lane it turns onto; a vehicle of
// its own turn only along the turn's way.
std::optional<Ahead> nearestahead(const Vehicle& vehicle, const Spots& spots) {
  const Entrant& entrant = *vehicle.entrant;
  const double back = vehicle.along - entrant.length / 2.0;
  double nearestback = std::numeric_limits<double>::infinity();
  const Vehicle* found = nullptr;
  const auto look = [&](int list, auto&& mapped) {
    for (const Spot& spot : spots[static_cast<std::size_t>(list)]) {
      if (spot.vehicle == &vehicle) {
        continue;
      }
      const double at = mapped(spot);
      if (at > back && at < nearestback) {
        nearestback = at;
        found = spot.vehicle;
      }
    }
  };
  const auto along = [](const Spot& spot) { return spot.back; };
  if (!entrant.turning) {
    look(entrant.lane, along);
  } else {
    const Turning& turn = *entrant.turning;
    const int way = wayof(entrant);
    const auto otherway = [&](const Spot& spot) { return wayof(*spot.vehicle->entrant) != way; };
    look(way, along);
    look(entrant.lane, [&](const Spot& spot) {
      return otherway(spot) && spot.back <= turn.leaves ? spot.back : notahead;
    });
    look(turn.onto, [&](const Spot& spot) {
      return otherway(spot) && spot.back >= turn.ontoat ? turn.joins + spot.back - turn.ontoat
                                                        : notahead;
    });
  }
  if (found == nullptr) {
    return std::nullopt;
  }
  return Ahead{nearestback - front(vehicle), found->speed};
}

// The vehicle `dt` seconds on at `acceleration`, its speed never below 0.
void advance(Vehicle& vehicle, double acceleration, double dt) {
  const double speed = vehicle.speed + acceleration * dt;
  if (speed < 0.0) {
    vehicle.along += vehicle.speed * vehicle.speed / (-2.0 * acceleration);
    vehicle.speed = 0.0;
    return;
  }
  vehicle.along += vehicle.speed * dt + acceleration * dt * dt / 2.0;
  vehicle.speed = speed;
}

// The speed `waiting` enters its lane at, behind its leader (the last to have entered the lane),
// or NaN where the lane has no room for it yet.
double entryspeed(const Vehicle& waiting, double now) {
  const Entrant& entrant = *waiting.entrant;
  const Vehicle* last = waiting.leader;
  if (last == nullptr) {
    return entrant.speed;
  }
  const double gap = gapto(*last, waiting, now);  // standing at the start
  if (gap >= wantedgap(entrant.driver, entrant.speed, entrant.speed - last->speed)) {
    return entrant.speed;
  }
  const double behind = std::min(entrant.speed, last->speed);
  return gap >= wantedgap(entrant.driver, behind, 0.0) ? behind
                                                       : std::numeric_limits<double>::quiet_NaN();
}

// The entrants as vehicles not yet entered, each behind the one before it in its lane.
std::vector<Vehicle> vehiclesof(const std::vector<Entrant>& entrants, std::size_t stops) {
  std::vector<Vehicle> vehicles(entrants.size());
  for (std::size_t i = 0; i < entrants.size(); ++i) {
    vehicles[i].entrant = &entrants[i];
    vehicles[i].through.assign(stops, false);
    for (std::size_t j = i; j-- > 0;) {
      if (entrants[j].lane == entrants[i].lane) {
        vehicles[i].leader = &vehicles[j];
        break;
      }
    }
  }
  return vehicles;
}

// Each lane's stop lines, and each vehicle pointed at its lane's.
std::map<int, LaneStops> lanestopsof(const std::vector<StopLine>& stops,
                                     std::vector<Vehicle>& vehicles) {
  std::map<int, LaneStops> lanes;
  for (std::size_t k = 0; k < stops.size(); ++k) {
    lanes[stops[k].lane].order.push_back(k);
  }
  for (auto& [lane, each] : lanes) {
    std::stable_sort(each.order.begin(), each.order.end(),
                     [&](std::size_t a, std::size_t b) { return stops[a].from < stops[b].from; });
  }
  for (Vehicle& vehicle : vehicles) {
    const auto found = lanes.find(wayof(*vehicle.entrant));
    vehicle.lanestops = found != lanes.end() ? &found->second : nullptr;
  }
  return lanes;
}

// Past the stop lines of each lane that have turned green for good by `now`.
void pastgreen(std::map<int, LaneStops>& lanes, const std::vector<StopLine>& stops, double now) {
  for (auto& [lane, each] : lanes) {
    while (each.first < each.order.size() && stops[each.order[each.first]].to <= now) {
      ++each.first;
    }
  }
}

// Once its moment has come, a vehicle that has not entered its lane waits its turn standing at
// the lane's start, or behind the one ahead of it where that one is there too or the lane has no
// room at its start.
void wait(Vehicle& vehicle, double now) {
  if (vehicle.entered || vehicle.entrant->moment > now) {
    return;
  }
  vehicle.arrived = true;
  vehicle.speed = 0.0;
  vehicle.along = 0.0;
  const Vehicle* leader = vehicle.leader;
  if (leader != nullptr && leader->arrived) {
    const double behind = gapto(*leader, vehicle, now) - vehicle.entrant->driver.mingap;
    vehicle.along = std::min(0.0, behind);
  }
}

// A waiting vehicle enters its lane at `now` where it stands at the lane's start, the one ahead of
// it has entered, and there is room.
void enter(Vehicle& vehicle, Drive& drive, double now) {
  if (!vehicle.arrived || vehicle.entered || vehicle.along < 0.0 ||
      (vehicle.leader != nullptr && !vehicle.leader->entered)) {
    return;
  }
  const double speed = entryspeed(vehicle, now);
  if (std::isnan(speed)) {
    return;
  }
  vehicle.entered = true;
  vehicle.speed = speed;
  drive.entered = now;
  drive.entryspeed = speed;
}

// Before its moment, a vehicle comes on towards the lane's start at its own speed; one that had
// not entered by the last moment asked has entered at no moment. One whose moment had not come by
// then has no moment held.
void comeon(Drive& drive, const Vehicle& vehicle, std::size_t moments, double framerate) {
  const Entrant& entrant = *vehicle.entrant;
  if (!vehicle.entered) {
    drive.entered = std::numeric_limits<double>::infinity();
    drive.entryspeed = entrant.speed;
  }
  drive.moments = moments;
  drive.framerate = framerate;
  drive.comesat = entrant.moment;
  drive.comingspeed = entrant.speed;
  if (drive.distances.empty()) {
    drive.first = moments;
  }
}

// A step of the traffic: the vehicles whose moment has come, by their moments; when it starts, how
// long it is, and the whole moment whose places it records, if any.
struct Step {
  std::span<const std::size_t> taking;
  double now = 0.0;
  double dt = 0.0;
  double framerate = 0.0;
  std::optional<std::size_t> record;
};

// The bit of the approach `vehicle` comes from to a junction, if it crosses one.
std::uint32_t approachbit(const Vehicle& vehicle) {
  const std::optional<JunctionPass>& junction = vehicle.entrant->junction;
  return junction ? std::uint32_t{1} << static_cast<unsigned>(junction->approach) : 0U;
}

// That bit where the vehicle is in the junction: its front past the junction's near edge, its back
// not yet past the far one.
std::uint32_t junctionbit(const Vehicle& vehicle) {
  const std::optional<JunctionPass>& junction = vehicle.entrant->junction;
  if (!junction) {
    return 0U;
  }
  const double half = vehicle.entrant->length / 2.0;
  const bool in = vehicle.along + half > junction->from && vehicle.along - half < junction->to;
  return in ? approachbit(vehicle) : 0U;
}

// Every vehicle in the traffic at `now` on the spots; the approaches with a vehicle in the
// junction.
std::uint32_t placeall(const std::vector<Vehicle>& vehicles, std::span<const std::size_t> taking,
                       double now, Spots& spots) {
  for (std::vector<Spot>& list : spots) {
    list.clear();
  }
  std::uint32_t injunction = 0;
  for (const std::size_t i : taking) {
    if (vehicles[i].entered) {
      placespots(vehicles[i], now, spots);
      injunction |= junctionbit(vehicles[i]);
    }
  }
  return injunction;
}

// Who waits and who enters; where all stand, at a whole moment; then every vehicle's acceleration
// from where all stand now, behind the one before it in its lane or, where some turn, the nearest
// ahead along its way (`spots` made ready for them); and all move on. Those that pass where they
// leave the traffic are gone from then on.
void stepall(std::vector<Vehicle>& vehicles, std::vector<Drive>& drives,
             std::map<int, LaneStops>& lanes, const std::vector<StopLine>& stops,
             std::vector<double>& accelerations, Spots* spots, const Step& step) {
  for (const std::size_t i : step.taking) {
    wait(vehicles[i], step.now);
    enter(vehicles[i], drives[i], step.now);
  }
  if (step.record) {
    for (const std::size_t i : step.taking) {
      Drive& held = drives[i];
      if (held.distances.empty()) {
        held.first = *step.record;
      }
      held.distances.push_back(vehicles[i].along);
      held.speeds.push_back(vehicles[i].speed);
    }
  }
  pastgreen(lanes, stops, step.now);
  const std::uint32_t injunction =
      spots != nullptr ? placeall(vehicles, step.taking, step.now, *spots) : 0U;
  for (const std::size_t i : step.taking) {
    Vehicle& vehicle = vehicles[i];
    if (!vehicle.entered) {
      accelerations[i] = 0.0;
      continue;
    }
    const std::optional<Ahead> ahead =
        spots != nullptr ? nearestahead(vehicle, *spots) : leaderahead(vehicle, step.now);
    const bool held = vehicle.entrant->junction && (injunction & ~approachbit(vehicle)) != 0;
    accelerations[i] = accelerationof(vehicle, ahead, stops, step.now, held);
  }
  const double next = step.now + 1.0 / stepsamoment;
  for (const std::size_t i : step.taking) {
    Vehicle& vehicle = vehicles[i];
    if (!vehicle.entered) {
      continue;
    }
    advance(vehicle, accelerations[i], step.dt);
    if (vehicle.along > vehicle.entrant->leaves) {
      vehicle.gone = true;
      vehicle.gonesince = next;
      vehicle.gonepace = vehicle.speed / step.framerate;
    }
  }
}

// A gone vehicle goes on from where it went at the pace it had.
void driveon(Drive& drive, const Vehicle& vehicle) {
  if (!vehicle.gone) {
    return;
  }
  drive.left = vehicle.gonesince;
  drive.goesat = vehicle.gonesince;
  drive.goesfrom = vehicle.along;
  drive.pace = vehicle.gonepace;
  drive.goingspeed = vehicle.speed;
}

}  // namespace

std::vector<Drive> drive(const std::vector<Entrant>& entrants, const std::vector<StopLine>& stops,
                         int moments, double framerate) {
  std::vector<Vehicle> vehicles = vehiclesof(entrants, stops.size());
  std::map<int, LaneStops> lanes = lanestopsof(stops, vehicles);
  std::vector<Drive> drives(entrants.size());
  const auto count = static_cast<std::size_t>(std::max(moments, 0));
  // The vehicles by their moments (each lane's in its order, each leader before those behind it):
  // at any time only those whose moment has come take part.
  std::vector<std::size_t> bymoment(entrants.size());
  std::iota(bymoment.begin(), bymoment.end(), std::size_t{0});
  std::stable_sort(bymoment.begin(), bymoment.end(), [&](std::size_t a, std::size_t b) {
    return entrants[a].moment < entrants[b].moment;
  });
  std::size_t come = 0;
  std::vector<std::size_t> live;  // come and not gone, by their moments
  const double dt = 1.0 / (framerate * stepsamoment);
  std::vector<double> accelerations(entrants.size(), 0.0);
  // At a junction, where some may turn, lanes meet: each follows the nearest ahead along its way,
  // found from every lane's and turn's spots.
  std::optional<Spots> spots;
  if (std::any_of(entrants.begin(), entrants.end(), [](const Entrant& entrant) {
        return entrant.turning.has_value() || entrant.junction.has_value();
      })) {
    spots.emplace();
    int lists = 0;
    for (const Entrant& entrant : entrants) {
      const int onto = entrant.turning ? entrant.turning->onto : 0;
      lists = std::max({lists, entrant.lane + 1, wayof(entrant) + 1, onto + 1});
    }
    spots->resize(static_cast<std::size_t>(lists));
  }
  for (std::size_t at = 0; at < count; ++at) {
    for (int stepnumber = 0; stepnumber < stepsamoment; ++stepnumber) {
      const double now = static_cast<double>(at) + static_cast<double>(stepnumber) / stepsamoment;
      for (; come < bymoment.size() && entrants[bymoment[come]].moment <= now; ++come) {
        live.push_back(bymoment[come]);
      }
      const Step step{live, now, dt, framerate,
                      stepnumber == 0 ? std::optional<std::size_t>(at) : std::nullopt};
      stepall(vehicles, drives, lanes, stops, accelerations, spots ? &*spots : nullptr, step);
      std::erase_if(live, [&](std::size_t i) { return vehicles[i].gone; });
    }
  }
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    driveon(drives[i], vehicles[i]);
  }
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    comeon(drives[i], vehicles[i], count, framerate);
  }
  return drives;
}

Drive walk(const Walker& walker, int moments, double framerate) {
  Drive walked;
  walked.entered = walker.moment;
  walked.entryspeed = walker.speed;
  walked.moments = static_cast<std::size_t>(std::max(moments, 0));
  walked.framerate = framerate;
  walked.comesat = walker.moment;
  walked.comingspeed = walker.speed;
  const double atkerb = walker.tokerb / walker.speed;  // seconds from setting off
  const double stepsout = atkerb + walker.wait;
  // Held: from setting off until stepping off the kerb; then on at its pace.
  walked.goesat = walker.moment + stepsout * framerate;
  walked.goesfrom = walker.tokerb;
  walked.pace = walker.speed / framerate;
  walked.goingspeed = walker.speed;
  walked.first = walked.moments;
  for (std::size_t moment = 0; moment < walked.moments; ++moment) {
    const double seconds = (static_cast<double>(moment) - walker.moment) / framerate;
    if (seconds >= stepsout) {
      break;
    }
    if (seconds < 0.0) {
      continue;
    }
    if (walked.distances.empty()) {
      walked.first = moment;
    }
    const bool waiting = seconds >= atkerb;
    walked.distances.push_back(waiting ? walker.tokerb : walker.speed * seconds);
    walked.speeds.push_back(waiting ? 0.0 : walker.speed);
  }
  return walked;
}

OnCarriageway oncarriageway(const Walker& walker, double framerate) {
  const double stepsout = walker.moment + (walker.tokerb / walker.speed + walker.wait) * framerate;
  return {stepsout, stepsout + walker.across / walker.speed * framerate};
}

std::vector<StopLine> crossingstops(const std::vector<Walker>& walkers,
                                    const std::vector<Approach>& approaches, double framerate,
                                    double warning) {
  std::vector<OnCarriageway> periods;
  periods.reserve(walkers.size());
  for (const Walker& walker : walkers) {
    const OnCarriageway on = oncarriageway(walker, framerate);
    periods.push_back({on.from - warning * framerate, on.to});
  }
  std::sort(periods.begin(), periods.end(),
            [](const OnCarriageway& a, const OnCarriageway& b) { return a.from < b.from; });
  std::vector<OnCarriageway> merged;
  for (const OnCarriageway& period : periods) {
    if (!merged.empty() && period.from <= merged.back().to) {
      merged.back().to = std::max(merged.back().to, period.to);
    } else {
      merged.push_back(period);
    }
  }
  std::vector<StopLine> stops;
  stops.reserve(approaches.size() * merged.size());
  for (const Approach& approach : approaches) {
    std::transform(merged.begin(), merged.end(), std::back_inserter(stops),
                   [&](const OnCarriageway& period) {
                     return StopLine{approach.lane, approach.along, period.from, period.to};
                   });
  }
  return stops;
}

double Drive::distance(std::size_t moment) const {
  if (moment < first) {
    return (static_cast<double>(moment) - comesat) * comingspeed / framerate;
  }
  if (moment - first < distances.size()) {
    return distances[moment - first];
  }
  return goesfrom + pace * (static_cast<double>(moment) - goesat);
}

double Drive::speed(std::size_t moment) const {
  if (moment < first) {
    return comingspeed;
  }
  if (moment - first < speeds.size()) {
    return speeds[moment - first];
  }
  return goingspeed;
}

double distanceat(const Drive& drive, double moment, double framerate) {
  const std::size_t count = drive.moments;
  if (count == 0) {
    return 0.0;
  }
  const auto last = static_cast<double>(count - 1);
  if (moment <= 0.0) {
    return drive.distance(0) + moment * drive.speed(0) / framerate;
  }
  if (moment >= last) {
    return drive.distance(count - 1) + (moment - last) * drive.speed(count - 1) / framerate;
  }
  const double whole = std::floor(moment);
  const auto at = static_cast<std::size_t>(whole);
  return drive.distance(at) + (drive.distance(at + 1) - drive.distance(at)) * (moment - whole);
}

}  // namespace scene
