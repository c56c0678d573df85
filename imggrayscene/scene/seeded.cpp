// A scene drawn from a seed: vehicles in the two lanes, people on the pavement, on the verge and
// crossing the road, and the sun that sets their shadows. Every draw comes from a generator of
// our own over integers (no standard-library distribution, no libm but the square root), so a
// seed gives the same scene with every compiler and library; each lane, track and the crossings
// draw from a stream of their own, so that what enters up to a moment does not depend on how far
// the scene is drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "scene/objects.h"

namespace scene {

namespace {

// SplitMix64: a seed's streams of 64-bit draws.
class Draws {
 public:
  Draws(std::uint32_t seed, std::uint32_t stream)
      : state_((std::uint64_t{seed} << 32U) ^ (std::uint64_t{stream} * 0x9E3779B97F4A7C15ULL)) {}
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }
  // Uniform in [0, 1), from the top 53 bits.
  double unit() { return static_cast<double>(next() >> 11U) * 0x1.0p-53; }
  double between(double low, double high) { return low + (high - low) * unit(); }
  // Uniform in 0 to n - 1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(double p) { return unit() < p; }

 private:
  std::uint64_t state_;
};

// The stretch of road a scene holds objects on: wider than any picture of it (the 16:9 ones see
// from about -27 to 187), so that objects enter and leave out of view, and wider by more than
// any object moves between two frames shown (10 moments under the lowest frame rate).
constexpr double stripleft = -120.0;
constexpr double stripright = 280.0;
// The moments a scene is drawn over: from well before frame 1 (so that the road is as busy at
// frame 1 as later), to past the last moment asked for.
constexpr int firstmoment = -1000;
// How long a crossing person may take, so that the vehicles that may meet one are drawn.
constexpr int longestcrossing = 2500;

// Where a point stands across the road, whatever its x: its y less the road's fall.
double across(Point p) { return p.y - p.x * roadslope; }

// A lane, or a track people walk along: where its objects stand across the road, and the way
// they go. The near lane drives to the right, as the pass's car; the far lane to the left, as its
// van.
struct Track {
  double ground;
  int facing;
  bool people;
};
constexpr std::array<Track, 6> tracks{{
    {88.5, 1, false},   // the near lane
    {77.0, -1, false},  // the far lane
    {104.0, 1, true},   // the pavement, three walkers abreast
    {109.0, -1, true},
    {114.0, 1, true},
    {33.0, -1, true},  // the verge, under the trees
}};
constexpr double verge = 33.0;

// The kinds of vehicle and how often each comes.
struct Share {
  std::size_t kind;
  double share;
};
constexpr std::array<Share, 4> vehicleshares{{
    {kind::car, 0.55},
    {kind::van, 0.15},
    {kind::truck, 0.12},
    {kind::motorbike, 0.18},
}};

std::size_t drawkind(Draws& draws) {
  double at = draws.unit();
  for (const Share& share : vehicleshares) {
    if (at < share.share) {
      return share.kind;
    }
    at -= share.share;
  }
  return vehicleshares.back().kind;
}

// How far across the road an object reaches, as it stands: from its ground line back.
double depthof(std::size_t kindindex) {
  return kindindex == kind::person ? 2.0 : objectkinds()[kindindex].halfheight;
}

// Whether two objects are in each other's way at a moment: their stretches along the road (with
// a gap between) and across it overlap.
bool inway(const SceneObject& a, const SceneObject& b, int moment) {
  const ObjectKind& ka = objectkinds()[a.kind];
  const ObjectKind& kb = objectkinds()[b.kind];
  const Point pa = centreat(a.path, moment);
  const Point pb = centreat(b.path, moment);
  constexpr double gap = 3.0;
  const double ga = across(pa) + ka.halfheight;
  const double gb = across(pb) + kb.halfheight;
  const bool along = std::fabs(pa.x - pb.x) < ka.halflength + kb.halflength + gap;
  const bool crossing =
      ga - depthof(a.kind) - 1.0 < gb + 1.0 && gb - depthof(b.kind) - 1.0 < ga + 1.0;
  return along && crossing;
}

bool inwayofany(const SceneObject& object, const std::vector<SceneObject>& others) {
  for (const SceneObject& other : others) {
    const int from = std::max(object.enter, other.enter);
    const int to = std::min(object.leave, other.leave);
    for (int moment = from; moment <= to; ++moment) {
      if (inway(object, other, moment)) {
        return true;
      }
    }
  }
  return false;
}

// Whether an object is out of the strip at a moment, on the side it goes to.
bool gone(const SceneObject& object, int moment) {
  const Point at = centreat(object.path, moment);
  const double reach = objectkinds()[object.kind].halflength;
  return object.path.velocity.x > 0.0 || object.path.turn != 0
             ? (at.x - reach > stripright || at.x + reach < stripleft)
             : at.x + reach < stripleft;
}

// The last moment an object is in the strip.
int leaving(const SceneObject& object) {
  int moment = object.enter;
  while (!gone(object, moment + 1) && moment < object.enter + 20000) {
    ++moment;
  }
  return moment;
}

// The shadow of an object of that kind under the sun: the sun's offset (x, y) a pixel of
// height, the shadow falling that way from where the object stands, longer the taller it is.
Shadow shadowunder(const ObjectKind& kind, Point sun) {
  const double h = kind.height;
  return {{sun.x * h, kind.halfheight - kind.shadowwidth * 0.15 + sun.y * h * 0.5},
          kind.halflength * 1.15 + std::fabs(sun.x) * h * 0.5,
          kind.shadowwidth + sun.y * h * 0.3};
}

// An object entering its track at a moment, its kind's speed, paint and shadow drawn.
SceneObject entering(std::size_t kindindex, const Track& track, int moment, Draws& draws,
                     Point sun) {
  const ObjectKind& kind = objectkinds()[kindindex];
  const double speed = draws.between(kind.slowest, kind.fastest);
  const double ground = track.ground + (track.people ? 0.0 : draws.between(-0.8, 0.8));
  const double x = track.facing > 0 ? stripleft - kind.halflength : stripright + kind.halflength;
  SceneObject object{0,
                     kindindex,
                     Path{{x, ground + x * roadslope - kind.halfheight},
                          moment,
                          {track.facing * speed, track.facing * speed * roadslope},
                          roadslope},
                     track.facing,
                     draws.between(kind.leastpaint, kind.mostpaint),
                     shadowunder(kind, sun),
                     moment,
                     moment};
  return object;
}

// A vehicle may brake to a stand somewhere in view, stand, and drive off again.
void maybestop(SceneObject& vehicle, Draws& draws) {
  if (!draws.chance(0.25)) {
    return;
  }
  const double target = draws.between(10.0, 150.0);
  const double way = std::fabs(target - vehicle.path.at.x);
  vehicle.path.brake =
      vehicle.path.moment + static_cast<int>(std::floor(way / std::fabs(vehicle.path.velocity.x)));
  vehicle.path.brakeframes = 4 + draws.below(7);
  vehicle.path.standframes = draws.below(61);
}

// Objects enter a track one after another, `meangap` moments apart on average, each later than
// drawn where it would run into the one ahead (so they queue), until `last`.
void filltrack(std::vector<SceneObject>& objects, const Track& track, int meangap, int last,
               Draws& draws, Point sun) {
  std::vector<SceneObject> lane;
  int moment = firstmoment + draws.below(meangap);
  while (moment <= last) {
    const std::size_t kindindex = track.people ? kind::person : drawkind(draws);
    SceneObject object = entering(kindindex, track, moment, draws, sun);
    if (!track.people) {
      maybestop(object, draws);
    }
    object.leave = leaving(object);
    // Only the one ahead can be in the way: nothing overtakes in its track.
    const std::vector<SceneObject> ahead =
        lane.empty() ? std::vector<SceneObject>{} : std::vector<SceneObject>{lane.back()};
    for (int wait = 0; inwayofany(object, ahead) && wait < 400; ++wait) {
      object.path.moment += 4;
      object.path.brake += object.path.brake != 0 ? 4 : 0;
      object.enter += 4;
      object.leave += 4;
    }
    if (!inwayofany(object, ahead)) {
      lane.push_back(object);
    }
    moment = object.enter + 1 + draws.below(2 * meangap);
  }
  objects.insert(objects.end(), lane.begin(), lane.end());
}

// People who come up from below the picture, cross the road where it is clear, and walk away
// along the verge; each waits (starts later) until it can cross without meeting anyone.
void crossings(std::vector<SceneObject>& objects, int meangap, int last, Draws& draws, Point sun) {
  const ObjectKind& person = objectkinds()[kind::person];
  const Track& away = tracks.back();
  int moment = firstmoment + draws.below(meangap);
  std::vector<SceneObject> crossed;
  while (moment <= last) {
    const double x = draws.between(10.0, 140.0);
    const double speed = draws.between(person.slowest, person.fastest);
    const double start = 150.0;  // where it stands, below the picture whatever the shake
    const int climb = static_cast<int>(std::ceil((start - verge) / speed));
    SceneObject object{
        0,
        kind::person,
        Path{{x, start + x * roadslope - person.halfheight}, moment, {0.0, -speed}, 0.0},
        away.facing,
        draws.between(person.leastpaint, person.mostpaint),
        shadowunder(person, sun),
        moment,
        moment};
    object.path.turn = moment + climb;
    object.path.after = {away.facing * speed, away.facing * speed * roadslope};
    object.leave = leaving(object);
    // Those it may meet while it waits and walks: in the scene at some moment of that time.
    constexpr int waits = 50;
    constexpr int wait = 5;
    std::vector<SceneObject> around;
    for (const std::vector<SceneObject>* group : {&objects, &crossed}) {
      std::copy_if(
          group->begin(), group->end(), std::back_inserter(around), [&](const SceneObject& other) {
            return other.leave >= object.enter && other.enter <= object.leave + waits * wait;
          });
    }
    for (int k = 0; inwayofany(object, around) && k < waits; ++k) {
      object.path.moment += wait;
      object.path.turn += wait;
      object.enter += wait;
      object.leave += wait;
    }
    if (!inwayofany(object, around)) {
      crossed.push_back(object);
    }
    moment = object.enter + 1 + draws.below(2 * meangap);
  }
  objects.insert(objects.end(), crossed.begin(), crossed.end());
}

// The stream the road's look is drawn from, apart from the tracks' (1 on) and the scene's (0).
constexpr std::uint32_t scenerystream = 1000;

// The road and its surroundings: their textures, greys, the centre line's dashes and the edge
// line, from a stream of their own.
Scenery drawscenery(std::uint32_t seed) {
  Draws draws(seed, scenerystream);
  Scenery scenery;
  scenery.texture = static_cast<std::uint32_t>(draws.next() >> 32U);
  scenery.treeline = draws.between(15.0, 23.0);
  scenery.verge = draws.between(58.0, 86.0);
  scenery.asphalt = draws.between(70.0, 104.0);
  scenery.pavement = draws.between(80.0, 112.0);
  scenery.dashperiod = draws.between(14.0, 26.0);
  scenery.dashlength = scenery.dashperiod * draws.between(0.35, 0.65);
  scenery.dashphase = draws.between(0.0, scenery.dashperiod);
  scenery.edgeline = draws.chance(0.8);
  return scenery;
}

}  // namespace

void keepwithin(std::vector<SceneObject>& objects) {
  std::vector<SceneObject> kept;
  for (const SceneObject& object : objects) {
    const auto overlapping = std::count_if(
        kept.begin(), kept.end(), [&](const SceneObject& k) { return k.leave >= object.enter; });
    // Those still in the scene when it enters; a crowd larger than the bound is thinned.
    if (static_cast<std::size_t>(overlapping) < mostobjects) {
      kept.push_back(object);
    }
  }
  objects = std::move(kept);
}

Scene drawscene(std::uint32_t seed, int lastmoment) {
  Scene scene;
  scene.scenery = drawscenery(seed);
  Draws overall(seed, 0U);
  // The sun: the shadows fall towards the camera and to one side, longer the lower it stands.
  scene.sun = {overall.between(-0.8, 0.8), overall.between(0.15, 0.9)};
  // How busy each track is: the mean moments between two entering, or none at all.
  const std::array<int, 2> vehiclegaps{{15, 150}};
  const std::array<int, 2> peoplegaps{{120, 2000}};
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const Track& track = tracks[t];
    const std::array<int, 2>& gaps = track.people ? peoplegaps : vehiclegaps;
    const bool empty = overall.chance(track.people ? 0.3 : 0.1);
    const int meangap = gaps[0] + overall.below(gaps[1] - gaps[0]);
    Draws draws(seed, static_cast<std::uint32_t>(t + 1));
    if (!empty) {
      // The vehicles that a crossing person may meet enter up to its longest crossing later.
      filltrack(scene.objects, track, meangap, lastmoment + (track.people ? 0 : longestcrossing),
                draws, scene.sun);
    }
  }
  const bool crossers = overall.chance(0.6);
  const int crossgap = peoplegaps[0] + overall.below(peoplegaps[1] - peoplegaps[0]);
  if (crossers) {
    Draws draws(seed, static_cast<std::uint32_t>(tracks.size() + 1));
    crossings(scene.objects, crossgap, lastmoment, draws, scene.sun);
  }
  std::erase_if(scene.objects,
                [&](const SceneObject& object) { return object.enter > lastmoment; });
  std::stable_sort(scene.objects.begin(), scene.objects.end(),
                   [](const SceneObject& a, const SceneObject& b) { return a.enter < b.enter; });
  keepwithin(scene.objects);
  // Ids are 16-bit in the instance labels, 65535 their unknown: a scene holds fewer objects
  // (some 17,000 come into the busiest scene of 10,000 frames at the lowest frame rate).
  constexpr std::size_t mostids = 65534;
  scene.objects.resize(std::min(scene.objects.size(), mostids));
  int id = 1;
  for (SceneObject& object : scene.objects) {
    object.id = id++;
  }
  return scene;
}

}  // namespace scene
