#include "scene/world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>

#include "scene/noise.h"
#include "support/parallel.h"

namespace scene {

namespace {

// What a ray through a picture point meets first.
struct Placed;
struct Seen {
  std::uint16_t id = 0;           // 0 the ground or the sky
  double depth = 0.0;             // 0 the sky
  const Placed* solid = nullptr;  // where it is a solid, as it stands then
};

// A solid where it stands at a moment, and its extent in that moment's picture: a ray through
// a point outside the extent cannot meet it.
struct Placed {
  std::uint16_t id;
  Solid solid;
  ReadySolid rays;  // the solid, ready for the rays of the frame
  bool moves;
  double paint;
  std::optional<PictureExtent> extent;
  // Where on the ground its shadow may fall (x and y as left to right, top to bottom): its
  // corners carried down the sun's rays, and its footprint; and where it may hide part of the
  // sky, around its footprint (the same where the world's solids hide none).
  PictureExtent shadow;
  PictureExtent near;
  Point along;  // the way its length points, a unit vector
};

// The extent that holds both.
PictureExtent unionof(const PictureExtent& a, const PictureExtent& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The arc tangent of x >= 0 to within 0.005 radians (x / (1 + 0.28 x^2), and pi / 2 less that of
// 1 / x past 1): close enough for the share of the sky a side hides, and cheap.
double roughatan(double x) {
  constexpr double bend = 0.28;
  return x <= 1.0 ? x / (1.0 + bend * x * x) : std::numbers::pi / 2.0 - x / (x * x + bend);
}

// How far beside a solid's footprint it hides part of the sky, metres.
constexpr double skyhiding = 3.0;

// The ways towards the sun's disc: its middle `sun` and two unit vectors square to it and to
// each other, along which its radius reaches.
struct SunDisc {
  Vector3 middle;
  Vector3 across;  // level, square to the sun
  Vector3 up;      // square to both
  double radius = 0.0;
};

Vector3 unitvector(const Vector3& v) { return times(v, 1.0 / std::sqrt(dot(v, v))); }

SunDisc sundisc(const World& world) {
  const Vector3& sun = world.sun;
  const double level = std::hypot(sun.x, sun.y);
  // A sun straight overhead has no level way square to it of its own: any will do.
  const Vector3 across =
      level > 1e-9 ? Vector3{-sun.y / level, sun.x / level, 0.0} : Vector3{1.0, 0.0, 0.0};
  const Vector3 up{sun.y * across.z - sun.z * across.y, sun.z * across.x - sun.x * across.z,
                   sun.x * across.y - sun.y * across.x};
  return {sun, across, up, world.sunradius};
}

// The way towards the point of the sun's disc at (u, v) of its radius from its middle.
Vector3 towardsdisc(const SunDisc& disc, double u, double v) {
  return unitvector(plus(
      disc.middle, plus(times(disc.across, u * disc.radius), times(disc.up, v * disc.radius))));
}

// The ground its corners' shadows reach, under a sun above the horizon: under every part of its
// disc (its middle and eight ways about its rim, a little past it).
PictureExtent shadowreach(const Solid& solid, const SunDisc& disc) {
  const std::array<Vector3, 8> points = corners(solid);
  PictureExtent reach{points[0].x, points[0].y, points[0].x, points[0].y};
  const auto reachunder = [&](const Vector3& sun) {
    for (const Vector3& corner : points) {
      const double down = sun.z > 0.0 ? corner.z / sun.z : 0.0;
      for (const Point& at :
           {Point{corner.x, corner.y}, Point{corner.x - sun.x * down, corner.y - sun.y * down}}) {
        reach = {std::min(reach.left, at.x), std::min(reach.top, at.y), std::max(reach.right, at.x),
                 std::max(reach.bottom, at.y)};
      }
    }
  };
  reachunder(disc.middle);
  if (disc.radius > 0.0) {
    constexpr double past = 1.2;
    constexpr double diagonal = 0.70710678118654752;
    constexpr std::array<Point, 8> rim{{{1.0, 0.0},
                                        {diagonal, diagonal},
                                        {0.0, 1.0},
                                        {-diagonal, diagonal},
                                        {-1.0, 0.0},
                                        {-diagonal, -diagonal},
                                        {0.0, -1.0},
                                        {diagonal, -diagonal}}};
    for (const Point& way : rim) {
      reachunder(towardsdisc(disc, past * way.x, past * way.y));
    }
  }
  return reach;
}

std::vector<Placed> placedat(const World& world, const Camera& camera, double moment) {
  const SunDisc disc = sundisc(world);
  std::vector<Placed> placed;
  placed.reserve(world.solids.size());
  for (const MovingSolid& solid : world.solids) {
    if (moment < solid.arrives || moment >= solid.departs) {
      continue;
    }
    const Solid now = solid.at(moment);
    const PictureExtent reach = shadowreach(now, disc);
    PictureExtent near = reach;
    if (world.skyhidden) {
      const std::array<Vector3, 8> points = corners(now);
      const PictureExtent footprint =
          std::accumulate(points.begin(), points.end(),
                          PictureExtent{points[0].x, points[0].y, points[0].x, points[0].y},
                          [](const PictureExtent& so, const Vector3& corner) {
                            return unionof(so, {corner.x, corner.y, corner.x, corner.y});
                          });
      near = {footprint.left - skyhiding, footprint.top - skyhiding, footprint.right + skyhiding,
              footprint.bottom + skyhiding};
    }
    placed.push_back({static_cast<std::uint16_t>(solid.id),
                      now,
                      ready(now),
                      solid.moves(),
                      solid.paint,
                      pictureextent(now, camera),
                      reach,
                      near,
                      {steadycos(now.heading), steadysin(now.heading)}});
  }
  return placed;
}

bool holds(const PictureExtent& extent, Point p) {
  return p.x >= extent.left && p.x <= extent.right && p.y >= extent.top && p.y <= extent.bottom;
}

// Lists of the solids as they stand at a moment by buckets (tiles of the picture, squares of the
// ground), each bucket's in the world's order, the lists one after another: counted, then filled.
class Buckets {
 public:
  using Range = std::span<const Placed* const>;

  // `eachbucket(solid, visit)` calls visit(bucket) for each bucket the solid belongs in.
  template <typename EachBucket>
  Buckets(const std::vector<Placed>& placed, std::size_t count, EachBucket eachbucket)
      : starts_(count + 1, 0) {
    for (const Placed& each : placed) {
      eachbucket(each, [&](std::size_t bucket) { ++starts_[bucket + 1]; });
    }
    std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    members_.resize(starts_.back());
    std::vector<std::size_t> filled(starts_.begin(), starts_.end() - 1);
    for (const Placed& each : placed) {
      eachbucket(each, [&](std::size_t bucket) { members_[filled[bucket]++] = &each; });
    }
  }
  Buckets() : starts_(1, 0) {}

  [[nodiscard]] Range of(std::size_t bucket) const {
    return {members_.data() + starts_[bucket], starts_[bucket + 1] - starts_[bucket]};
  }

 private:
  std::vector<std::size_t> starts_;
  std::vector<const Placed*> members_;
};

// The solids as they stand at a moment by where they may show in its picture: the picture cut
// into tiles, each listing the solids whose extents meet it, so that a ray through a point is
// tried against those alone; a point outside the picture, against all.
class PictureTiles {
 public:
  PictureTiles(const std::vector<Placed>& placed, const PictureSize& size)
      : columns_((static_cast<std::size_t>(size.width) + side - 1) / side),
        rows_((static_cast<std::size_t>(size.height) + side - 1) / side),
        width_(size.width),
        height_(size.height),
        all_(placed, 1, [](const Placed& /*each*/, auto visit) { visit(0); }),
        tiles_(placed, columns_ * rows_, [&](const Placed& each, auto visit) {
          if (!each.extent || each.extent->right < 0.0 || each.extent->bottom < 0.0 ||
              each.extent->left >= width_ || each.extent->top >= height_) {
            return;
          }
          for (std::size_t row = tileof(each.extent->top, rows_);
               row <= tileof(each.extent->bottom, rows_); ++row) {
            for (std::size_t column = tileof(each.extent->left, columns_);
                 column <= tileof(each.extent->right, columns_); ++column) {
              visit(row * columns_ + column);
            }
          }
        }) {}

  // The solids whose extents may hold picture point p, in the world's order.
  [[nodiscard]] Buckets::Range at(Point p) const {
    if (!(p.x >= 0.0 && p.x < width_ && p.y >= 0.0 && p.y < height_)) {
      return all_.of(0);
    }
    return tiles_.of(tileof(p.y, rows_) * columns_ + tileof(p.x, columns_));
  }

 private:
  static constexpr std::size_t side = 16;  // pixels
  [[nodiscard]] static std::size_t tileof(double at, std::size_t count) {
    return std::min(static_cast<std::size_t>(std::max(at, 0.0)) / side, count - 1);
  }

  std::size_t columns_;
  std::size_t rows_;
  int width_;
  int height_;
  Buckets all_;
  Buckets tiles_;
};

// The ray's direction reaches depth 1 at multiple 1: the multiple a solid is met at is its
// depth.
Seen nearestat(const PictureTiles& tiles, const Camera& camera, Point p) {
  Seen seen;
  if (const std::optional<Vector3> ground = camera.groundat(p)) {
    seen.depth = ground->z;
  }
  const Buckets::Range candidates = tiles.at(p);
  if (candidates.empty()) {
    return seen;
  }
  const Vector3 ray = camera.rayat(p);
  for (const Placed* solid : candidates) {
    const Placed& each = *solid;
    if (!each.extent || !holds(*each.extent, p)) {
      continue;
    }
    const double met = firstmet(each.rays, camera.pose().position, ray);
    if (met < (seen.depth == 0.0 ? std::numeric_limits<double>::infinity() : seen.depth)) {
      seen = {each.id, met, &each};
    }
  }
  return seen;
}

// Where in the world's list the solid of an id is (nowhere for 0, the ground's or the sky's): a
// street numbers its solids from 1 in their order, so look there first; any other world is
// searched.
std::optional<std::size_t> indexof(const World& world, std::uint16_t id) {
  const std::vector<MovingSolid>& solids = world.solids;
  if (id == 0) {
    return std::nullopt;
  }
  if (id <= solids.size() && solids[id - 1U].id == id) {
    return id - 1U;
  }
  const auto found = std::find_if(solids.begin(), solids.end(),
                                  [id](const MovingSolid& solid) { return solid.id == id; });
  return found != solids.end()
             ? std::optional<std::size_t>(static_cast<std::size_t>(found - solids.begin()))
             : std::nullopt;
}

// Whether a depth found again is the one expected, to the rounding of the two routes to it.
bool samedepth(double found, double expected) {
  return std::fabs(found - expected) <= 1e-9 * expected + 1e-9;
}

}  // namespace

const MovingSolid* solidof(const World& world, std::uint16_t id) {
  const std::optional<std::size_t> index = indexof(world, id);
  return index ? &world.solids[*index] : nullptr;
}

bool CameraMotion::any() const { return pan != 0.0 || tilt != 0.0 || zoom != 0.0 || shake != 0.0; }

Camera World::cameraat(double moment) const {
  if (!turning.any()) {
    return camera;
  }
  CameraPose pose = camera.pose();
  // How far on it has turned: the moments themselves, or along a sweep's sine, as far at its
  // widest as a steady turn goes in a sweep's 1 / 2 pi.
  const double turned = turning.sweep == 0.0
                            ? moment
                            : turning.sweep / (2.0 * std::numbers::pi) *
                                  steadysin(2.0 * std::numbers::pi * moment / turning.sweep);
  pose.heading += turning.pan * turned;
  pose.tilt += turning.tilt * turned;
  if (turning.shake != 0.0) {
    // The frame's own turn, each axis's from the hash of the frame and the axis.
    const auto frame = static_cast<std::int32_t>(std::floor(moment));
    const auto shaken = [&](std::int32_t axis) {
      return turning.shake * (2.0 * unit(frame, axis, turning.shakeseed) - 1.0);
    };
    pose.heading += shaken(0);
    pose.tilt += shaken(1);
    pose.roll += shaken(2);
  }
  Intrinsics intrinsics = camera.intrinsics();
  const double focal = 1.0 + turning.zoom * turned;
  intrinsics.fx *= focal;
  intrinsics.fy *= focal;
  return {pose, intrinsics};
}

double LanePath::length() const {
  return std::accumulate(parts.begin(), parts.end(), 0.0,
                         [](double sum, const PathPart& part) { return sum + part.length; });
}

LanePath::Place LanePath::at(double distance) const {
  Place place{start, heading};
  // Along a part, or straight on before the start (backwards) and past the end.
  const auto go = [&place](double length, double curvature) {
    const double c = steadycos(place.heading);
    const double s = steadysin(place.heading);
    if (curvature == 0.0) {
      place.at = {place.at.x + c * length, place.at.y + s * length};
      return;
    }
    const double turned = place.heading + curvature * length;
    place.at = {place.at.x + (steadysin(turned) - s) / curvature,
                place.at.y + (c - steadycos(turned)) / curvature};
    place.heading = turned;
  };
  if (distance < 0.0) {
    go(distance, 0.0);
    return place;
  }
  double left = distance;
  for (const PathPart& part : parts) {
    if (left <= part.length) {
      go(left, part.curvature);
      return place;
    }
    go(part.length, part.curvature);
    left -= part.length;
  }
  go(left, 0.0);
  return place;
}

double MovingSolid::OnLane::distanceat(double moment) const {
  return driven ? scene::distanceat(*driven, moment + since, framerate) : along + speed * moment;
}

Solid MovingSolid::at(double moment) const {
  Solid now = start;
  if (lane) {
    const LanePath::Place place = lane->path.at(lane->distanceat(moment));
    now.base = {place.at.x, place.at.y, start.base.z};
    now.heading = place.heading;
    return now;
  }
  if (turnrate == 0.0) {
    now.base = {start.base.x + velocity.x * moment, start.base.y + velocity.y * moment,
                start.base.z + velocity.z * moment};
    return now;
  }
  // Along the circle the velocity turns on: ahead by sin(w t) / w, to the left by
  // (1 - cos(w t)) / w, of the velocity at moment 0.
  const double turned = turnrate * moment;
  const double ahead = steadysin(turned) / turnrate;
  const double aside = (1.0 - steadycos(turned)) / turnrate;
  now.base = {start.base.x + velocity.x * ahead - velocity.y * aside,
              start.base.y + velocity.y * ahead + velocity.x * aside,
              start.base.z + velocity.z * moment};
  now.heading = start.heading + turned;
  return now;
}

bool MovingSolid::moves() const {
  // A vehicle in traffic is a road user in motion throughout, also where it waits in a queue.
  return lane ? lane->driven.has_value() || lane->speed != 0.0
              : velocity.x != 0.0 || velocity.y != 0.0 || velocity.z != 0.0 || turnrate != 0.0;
}

MovingSolid::Carrying MovingSolid::carrying(double from, double to) const {
  const Solid before = at(from);
  const Solid after = at(to);
  const double turn = after.heading - before.heading;
  return {before.base, after.base, steadycos(turn), steadysin(turn)};
}

Vector3 MovingSolid::Carrying::operator()(const Vector3& point) const {
  // The point in the solid's own axes at `from`, then the same place of it at `to`.
  const double dx = point.x - from.x;
  const double dy = point.y - from.y;
  return {to.x + cos * dx - sin * dy, to.y + sin * dx + cos * dy, to.z + point.z - from.z};
}

Vector3 MovingSolid::carried(const Vector3& point, double from, double to) const {
  return carrying(from, to)(point);
}

namespace {

// The point of the world that picture point p sees at `depth`.
Vector3 pointat(const Camera& camera, Point p, double depth) {
  return camera.toworld(camera.atdepth(p, depth));
}

// Where the solids' shadows may fall at a moment: the ground cut into squares, each listing the
// solids whose shadows' reach meets it, so that a point of the ground is tried against those
// alone.
class ShadowSquares {
 public:
  explicit ShadowSquares(const std::vector<Placed>& placed) {
    if (placed.empty()) {
      return;
    }
    const PictureExtent all = std::accumulate(placed.begin(), placed.end(),
                                              unionof(placed.front().shadow, placed.front().near),
                                              [](const PictureExtent& so, const Placed& each) {
                                                return unionof(so, unionof(each.shadow, each.near));
                                              });
    // Squares of a few metres, as large as need be for a grid of at most 256 x 256.
    constexpr double least = 4.0;
    constexpr double most = 256.0;
    const double side =
        std::max({least, (all.right - all.left) / most, (all.bottom - all.top) / most});
    perside_ = 1.0 / side;
    left_ = all.left;
    top_ = all.top;
    columns_ = squareof(all.right, left_) + 1;
    rows_ = squareof(all.bottom, top_) + 1;
    squares_ = Buckets(placed, columns_ * rows_, [&](const Placed& each, auto visit) {
      const PictureExtent reach = unionof(each.shadow, each.near);
      for (std::size_t row = squareof(reach.top, top_); row <= squareof(reach.bottom, top_);
           ++row) {
        for (std::size_t column = squareof(reach.left, left_);
             column <= squareof(reach.right, left_); ++column) {
          visit(row * columns_ + column);
        }
      }
    });
  }

  // The solid whose shadow the ground seen at `ground` lies in: the first in the world's list
  // whose box the way from it towards the sun (its middle, or `sun`) meets; none in the sun.
  [[nodiscard]] const Placed* shading(const World& world, const Vector3& ground) const {
    return shading(ground, world.sun);
  }
  [[nodiscard]] const Placed* shading(Vector3 ground, const Vector3& sun) const {
    ground.z = 0.0;
    if (columns_ == 0 || ground.x < left_ || ground.y < top_) {
      return nullptr;
    }
    const std::size_t column = squareof(ground.x, left_);
    const std::size_t row = squareof(ground.y, top_);
    if (column >= columns_ || row >= rows_) {
      return nullptr;
    }
    for (const Placed* solid : squares_.of(row * columns_ + column)) {
      const Placed& each = *solid;
      if (holds(each.shadow, {ground.x, ground.y}) && meets(each.rays, ground, sun)) {
        return &each;
      }
    }
    return nullptr;
  }
  // How the sun and the sky light the ground at `ground`, in one pass over the solids that may
  // shade it: the solid whose shadow the sun's middle casts there (the first in the world's list
  // whose box the way towards it meets; none in the sun), whether the way `towards` a point of
  // the sun's disc is blocked (where given; else whether the middle's is), and, where `skyhidden`,
  // the share of the sky it sees past the solids beside it.
  struct Shade {
    const Placed* shadow = nullptr;
    bool blocked = false;
    double sky = 1.0;
  };
  // `towardsof()` gives that way, asked for only where a shadow may fall.
  template <typename Towards>
  [[nodiscard]] Shade shadeat(Vector3 ground, const Vector3& sun, Towards towardsof,
                              bool skyhidden) const {
    ground.z = 0.0;
    Shade out;
    double hidden = 0.0;
    const Point where{ground.x, ground.y};
    std::optional<Vector3> towards;
    bool asked = false;
    for (const Placed* solid : candidates(ground)) {
      if (holds(solid->shadow, where)) {
        if (!asked) {
          towards = towardsof();
          asked = true;
        }
        if (out.shadow == nullptr && meets(solid->rays, ground, sun)) {
          out.shadow = solid;
        }
        if (towards && !out.blocked && meets(solid->rays, ground, *towards)) {
          out.blocked = true;
        }
      }
      if (skyhidden && holds(solid->near, where)) {
        hidden = std::max(hidden, skyhiddenby(*solid, where));
      }
    }
    if (!towards) {
      out.blocked = out.shadow != nullptr;
    }
    out.sky = 1.0 - hidden;
    return out;
  }
  // The share of the sky a solid hides from the ground at `at` beside it: a side of height h and
  // width s at distance d hides (1 - d / sqrt(d^2 + h^2)) of the half of the sky on its side,
  // over the share atan(s / 2d) / (pi / 2) of the horizon it spans, fading to nothing at
  // `skyhiding` metres.
  static double skyhiddenby(const Placed& solid, Point at) {
    const Solid& box = solid.solid;
    const double dx = at.x - box.base.x;
    const double dy = at.y - box.base.y;
    const double outalong = std::fabs(dx * solid.along.x + dy * solid.along.y) - box.length / 2.0;
    const double outacross = std::fabs(dy * solid.along.x - dx * solid.along.y) - box.width / 2.0;
    const double beyondalong = std::max(outalong, 0.0);
    const double beyondacross = std::max(outacross, 0.0);
    const double distance = std::sqrt(beyondalong * beyondalong + beyondacross * beyondacross);
    if (distance >= skyhiding) {
      return 0.0;
    }
    // Beside its end the side it shows is its width, beside its flank its length.
    const double side = outalong > outacross ? box.width : box.length;
    const double up = distance / std::sqrt(distance * distance + box.height * box.height);
    const double span =
        distance > 0.0 ? roughatan(side / (2.0 * distance)) / std::numbers::pi : 0.5;
    return (1.0 - up) * span * (1.0 - distance / skyhiding);
  }
  // The solids listed in the square the ground at `ground` lies in; none outside every square.
  [[nodiscard]] Buckets::Range candidates(const Vector3& ground) const {
    if (columns_ == 0 || ground.x < left_ || ground.y < top_) {
      return {};
    }
    const std::size_t column = squareof(ground.x, left_);
    const std::size_t row = squareof(ground.y, top_);
    if (column >= columns_ || row >= rows_) {
      return {};
    }
    return squares_.of(row * columns_ + column);
  }
  // Its id; 0 in the sun.
  [[nodiscard]] std::uint16_t at(const World& world, const Vector3& ground) const {
    const Placed* solid = shading(world, ground);
    return solid != nullptr ? solid->id : std::uint16_t{0};
  }

 private:
  // By a multiple rather than a quotient, for speed: the squares a solid is listed in and the
  // square a point is looked up in come from this one function, whose order follows the
  // points', so a point within a solid's reach finds it listed.
  [[nodiscard]] std::size_t squareof(double at, double from) const {
    return static_cast<std::size_t>((at - from) * perside_);
  }

  double perside_ = 1.0;  // squares a metre
  double left_ = 0.0;
  double top_ = 0.0;
  std::size_t columns_ = 0;
  std::size_t rows_ = 0;
  Buckets squares_;
};

bool moving(const World& world, std::uint16_t id) {
  const MovingSolid* solid = solidof(world, id);
  return solid != nullptr && solid->moves();
}

// A sample's change label: 255 on a solid that moves, 50 on the ground in the shadow of one,
// else 0.
std::uint8_t changelabel(bool onmover, bool inmoversshadow) {
  constexpr std::uint8_t change = 255;
  constexpr std::uint8_t shadowed = 50;
  return onmover ? change : (inmoversshadow ? shadowed : 0);
}

std::uint8_t changeat(const World& world, std::uint16_t id, std::uint16_t shadow) {
  return changelabel(moving(world, id), moving(world, shadow));
}

// A vehicle's headlamps at a moment, lit: where they shine from (the middle of its front, their
// height up) and the way they point, level.
struct Beam {
  Vector3 from;
  Point ahead;
};

constexpr double lampheight = 0.7;  // metres, a headlamp's above the ground

// The beams of the vehicles that move at a moment, where the world's headlights are on.
std::vector<Beam> beamsof(const World& world, const std::vector<Placed>& placed) {
  std::vector<Beam> beams;
  if (!world.headlights) {
    return beams;
  }
  for (const Placed& each : placed) {
    const Shape shape = each.solid.shape;
    if (!each.moves || shape == Shape::person || shape == Shape::bicycle || shape == Shape::box) {
      continue;
    }
    const Point ahead{steadycos(each.solid.heading), steadysin(each.solid.heading)};
    const double half = each.solid.length / 2.0;
    beams.push_back({{each.solid.base.x + ahead.x * half, each.solid.base.y + ahead.y * half,
                      std::min(lampheight, each.solid.height * 0.5)},
                     ahead});
  }
  return beams;
}

// The light the lamps give the ground at `point`, a share of full daylight's: each street lamp
// as a point source 8 m up (the cosine of its light's slant over the square of its distance,
// 0.15 of the day's light beneath it), each vehicle's headlamps as a beam from the middle of its
// front, aimed a little down, fading as a Gaussian of 0.25 rad off its axis (0.15 at 10 m ahead).
// Together at most half the day's light: near a vehicle's front, where the beams' glare
// saturates a picture at night's gain.
double lamplight(const World& world, const std::vector<Beam>& beams, const Vector3& point) {
  double light = 0.0;
  constexpr double streetlamp = 9.6;  // the lamp's intensity: 0.15 at 8 m beneath it
  constexpr double headlamp = 215.0;  // 0.15 at 10 m ahead, on the beam's axis
  constexpr double spread = 0.25;     // radians off the beam's axis
  constexpr double aimeddown = 0.05;  // radians below level
  constexpr double reach = 60.0;      // metres, past which a lamp's light is left out
  for (const Vector3& lamp : world.streetlamps) {
    const double dx = point.x - lamp.x;
    const double dy = point.y - lamp.y;
    const double squared = dx * dx + dy * dy + lamp.z * lamp.z;
    if (squared < reach * reach) {
      light += streetlamp * lamp.z / (squared * std::sqrt(squared));
    }
  }
  for (const Beam& beam : beams) {
    const double dx = point.x - beam.from.x;
    const double dy = point.y - beam.from.y;
    const double forward = dx * beam.ahead.x + dy * beam.ahead.y;
    if (forward <= 0.0 || forward > reach) {
      continue;
    }
    const double across = dx * beam.ahead.y - dy * beam.ahead.x;
    const double down = beam.from.z;
    const double squared = dx * dx + dy * dy + down * down;
    // Off the axis: sideways by across / forward, and below it by the slope down to the point
    // less the beam's aim.
    const double aside = across / forward;
    const double below = down / forward - aimeddown;
    const double off = (aside * aside + below * below) / (spread * spread);
    light += headlamp * std::exp(-off) * down / (squared * std::sqrt(squared));
  }
  return std::min(light, 0.5);
}

// The solids as they stand at a moment: by where their shadows may fall on the ground, and by
// where they may show in the picture.
struct RowPlaced {
  const ShadowSquares& shadows;
  const PictureTiles& tiles;
  const Foliage::Moment& foliage;  // the sway then
  const SunDisc& sun;
  const std::vector<Beam>& beams;  // the headlamps lit then
};

// Runs body(row, camera, placed) for each row of the world's picture at a moment, a row a task,
// with the camera and the solids as they stand then.
template <typename Body>
void eachrow(const World& world, double moment, const PictureSize& size, Body body) {
  const Camera camera = world.cameraat(moment);
  const std::vector<Placed> placed = placedat(world, camera, moment);
  const ShadowSquares shadows(placed);
  const PictureTiles tiles(placed, size);
  const Foliage::Moment foliage = world.foliage.at(moment);
  const SunDisc sun = sundisc(world);
  const std::vector<Beam> beams = beamsof(world, placed);
  parallelloop(static_cast<std::size_t>(size.height), [&](std::size_t line) {
    body(static_cast<int>(line), camera, RowPlaced{shadows, tiles, foliage, sun, beams});
  });
}

}  // namespace

WorldView view(const World& world, double moment, const PictureSize& size) {
  WorldView out{moment, size, std::vector<std::uint16_t>(size.pixelcount()),
                std::vector<double>(size.pixelcount()),
                std::vector<std::uint16_t>(size.pixelcount())};
  eachrow(world, moment, size, [&](int row, const Camera& camera, const RowPlaced& placed) {
    for (int column = 0; column < size.width; ++column) {
      const Point p{column + 0.5, row + 0.5};
      const Seen seen = nearestat(placed.tiles, camera, p);
      const std::size_t i = pixelat(column, row, size.width);
      out.ids[i] = seen.id;
      out.depth[i] = seen.depth;
      if (seen.id == 0 && seen.depth > 0.0) {
        out.shadowof[i] = placed.shadows.at(world, pointat(camera, p, seen.depth));
      }
    }
  });
  return out;
}

std::vector<std::uint8_t> changelabels(const World& world, const WorldView& view) {
  std::vector<std::uint8_t> labels(view.ids.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    labels[i] = changeat(world, view.ids[i], view.shadowof[i]);
  }
  return labels;
}

namespace {

// Where the point picture point p sees (solid `seen`, or the ground, at depth `depth`, at moment
// `at`) is `moments` later: its landing in the picture (or past its edges), and whether nothing
// nearer hides it there; nothing where it is then behind the camera.
struct Carried {
  Point landing;  // cppcheck-suppress unusedStructMember
  bool seen;      // cppcheck-suppress unusedStructMember
};

// The cameras of the two moments, the solids as they stand at the second, and how the points of
// each solid that moves and is in the world at the first are carried (by its place in the world's
// list).
struct Moments {
  Foliage::Moment from;  // the sway at each
  Foliage::Moment to;
  Camera before;
  Camera after;
  const PictureTiles& placedafter;
  std::vector<std::optional<MovingSolid::Carrying>> carryings;
  const WorldView* then;  // what each pixel sees at the second moment, where known
};

// What picture point p sees at the second moment; `pixel` is its pixel's place where p is that
// pixel's centre (what the view at the second moment holds).
Seen seenafter(const Moments& moments, Point p, std::optional<std::size_t> pixel) {
  if (pixel && moments.then != nullptr) {
    return {moments.then->ids[*pixel], moments.then->depth[*pixel]};
  }
  return nearestat(moments.placedafter, moments.after, p);
}

std::vector<std::optional<MovingSolid::Carrying>> carryingsof(const World& world, double from,
                                                              double to) {
  std::vector<std::optional<MovingSolid::Carrying>> carryings(world.solids.size());
  for (std::size_t k = 0; k < carryings.size(); ++k) {
    const MovingSolid& solid = world.solids[k];
    if (solid.moves() && from >= solid.arrives && from < solid.departs) {
      carryings[k] = solid.carrying(from, to);
    }
  }
  return carryings;
}

// How the solid of that id carries its points between the moments; none for the ground and a
// solid that stays.
const MovingSolid::Carrying* carryingof(const World& world, const Moments& moments,
                                        std::uint16_t id) {
  if (id == 0) {
    return nullptr;
  }
  const std::optional<std::size_t> index = indexof(world, id);
  return index && moments.carryings[*index] ? &*moments.carryings[*index] : nullptr;
}

std::optional<Carried> carry(const World& world, const Moments& moments, Point p, std::size_t pixel,
                             std::uint16_t seen, double depth) {
  const Camera& before = moments.before;
  const Camera& after = moments.after;
  // A point that stays where it is before a camera that does too stays at its pixel exactly.
  const MovingSolid::Carrying* carrying = carryingof(world, moments, seen);
  const Vector3 here = before.atdepth(p, depth);
  const Vector3 there = before.toworld(here);
  // The ground's foliage sways: what a pixel shows of it is carried by the wind.
  const bool swaying = seen == 0 && world.foliage.holds({there.x, there.y});
  const bool still = carrying == nullptr && !swaying && !world.turning.any();
  Vector3 landed = carrying != nullptr ? (*carrying)(there) : there;
  if (swaying) {
    const Point q = Foliage::carried({there.x, there.y}, moments.from, moments.to);
    landed = {q.x, q.y, there.z};
  }
  const Vector3 then = still ? here : after.tocamera(landed);
  if (then.z < nearplane) {
    return std::nullopt;  // behind the camera then: nowhere in its picture
  }
  const Point q = still ? p : after.project(then);
  const Seen shown =
      seenafter(moments, q, still ? std::optional<std::size_t>(pixel) : std::nullopt);
  return Carried{q, shown.id == seen && samedepth(shown.depth, then.z)};
}

// Where the sky picture point p sees is `moments` later: a direction, not a point, which a camera
// that turns carries as it turns, seen where nothing then stands in front of it; nothing where it
// is then behind the camera.
std::optional<Carried> carrysky(const World& world, const Moments& moments, Point p,
                                std::size_t pixel) {
  if (!world.turning.any()) {
    return Carried{p, seenafter(moments, p, pixel).depth == 0.0};
  }
  const Camera& after = moments.after;
  const Vector3 then = after.tocamera(plus(after.pose().position, moments.before.rayat(p)));
  if (then.z < nearplane) {
    return std::nullopt;
  }
  const Point q = after.project(then);
  return Carried{q, nearestat(moments.placedafter, after, q).depth == 0.0};
}

}  // namespace

WorldMotion motion(const World& world, const WorldView& from, double to, const WorldView* then) {
  const PictureSize& size = from.size;
  const Camera after = world.cameraat(to);
  const std::vector<Placed> placed = placedat(world, after, to);
  const PictureTiles tiles(placed, size);
  const Moments moments{world.foliage.at(from.moment),
                        world.foliage.at(to),
                        world.cameraat(from.moment),
                        after,
                        tiles,
                        carryingsof(world, from.moment, to),
                        then != nullptr && then->size == size ? then : nullptr};
  WorldMotion out{std::vector<Flow>(size.pixelcount(), Flow{unknownflow, unknownflow}),
                  std::vector<std::uint8_t>(size.pixelcount())};
  parallelloop(static_cast<std::size_t>(size.height), [&](std::size_t line) {
    const auto row = static_cast<int>(line);
    for (int column = 0; column < size.width; ++column) {
      const std::size_t i = pixelat(column, row, size.width);
      const Point p{column + 0.5, row + 0.5};
      const auto carried = from.depth[i] == 0.0
                               ? carrysky(world, moments, p, i)
                               : carry(world, moments, p, i, from.ids[i], from.depth[i]);
      if (!carried) {
        continue;
      }
      const Point& q = carried->landing;
      out.flow[i] = {static_cast<float>(q.x - p.x), static_cast<float>(q.y - p.y)};
      const bool inpicture = q.x >= 0.0 && q.x < size.width && q.y >= 0.0 && q.y < size.height;
      out.seen[i] = inpicture && carried->seen ? 1 : 0;
    }
  });
  return out;
}

double groundfootprint(const Camera& camera, Point p, double depth, double spacing) {
  const Vector3 ray = camera.rayat(p);
  const double length = std::sqrt(dot(ray, ray));
  constexpr double grazing = 0.02;  // the slant's sine, at the least
  const double slant = std::max(grazing, std::fabs(ray.z) / length);
  return depth * length * spacing / camera.intrinsics().fx / std::sqrt(slant);
}

namespace {

// One sample's share of a frame: what it sees (a solid's id, 0 the ground or the sky), its
// change label, and, where the picture is drawn, its level in it (else 0).
struct Sample {
  std::uint16_t id;
  std::uint8_t label;
  double level;
};

// The ground's grey in full light at a point of it, seen by a sample standing for `footprint`
// metres of it.
double groundlevel(const World& world, const Vector3& point, double footprint) {
  const Point at{point.x, point.y};
  return world.ground ? world.ground(at, footprint) : asphaltat(at, footprint);
}

// The grey far off that a ray through picture point p meets, its samples `spacing` pixels apart.
double skyseen(const World& world, const Camera& camera, Point p, double spacing) {
  if (!world.sky) {
    return skylevel;
  }
  const Vector3 ray = camera.rayat(p);
  return world.sky(times(ray, 1.0 / std::sqrt(dot(ray, ray))), spacing / camera.intrinsics().fx);
}

// The ground's grey in full light at a sample through picture point p, which meets the ground
// at `point`, `depth` away: read off the backdrop where one is given (`sample` its place in it),
// else worked out.
double groundseen(const World& world, const RowPlaced& placed, const Camera& camera, Point p,
                  const Vector3& point, double depth, double spacing, const Backdrop* backdrop,
                  std::size_t sample) {
  if (backdrop != nullptr && !backdrop->sways(sample)) {
    return backdrop->levelof(sample);
  }
  const Point at{point.x, point.y};
  const double footprint = groundfootprint(camera, p, depth, spacing);
  if (!world.foliage.holds(at)) {
    return groundlevel(world, point, footprint);
  }
  // What rests at the point less its sway now: where the backdrop holds the ground around it,
  // as the still picture shows it there.
  const Point away = placed.foliage.swayat(at);
  const Vector3 rest{at.x - away.x, at.y - away.y, 0.0};
  if (backdrop != nullptr) {
    const Vector3 seen = camera.tocamera(rest);
    if (seen.z >= nearplane) {
      if (const std::optional<double> level = backdrop->groundat(camera.project(seen))) {
        return *level;
      }
    }
  }
  return groundlevel(world, rest, footprint);
}

constexpr std::uint32_t sunturns = 0x5d15c0U;

// The angles a pixel's points of the sun's disc are turned by, one of 16 spread evenly round,
// as their cosines and sines.
constexpr std::size_t turncount = 16;
const std::array<Point, turncount>& pixelturns() {
  static const std::array<Point, turncount> turns = [] {
    std::array<Point, turncount> out{};
    for (std::size_t k = 0; k < turncount; ++k) {
      const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / turncount;
      out[k] = {steadycos(angle), steadysin(angle)};
    }
    return out;
  }();
  return turns;
}

// The lamps' light at a point of the ground; none by day.
double lamplit(const World& world, const RowPlaced& placed, const Vector3& point) {
  return world.streetlamps.empty() && placed.beams.empty() ? 0.0
                                                           : lamplight(world, placed.beams, point);
}

// Whether a finish is a lamp, which glows where the lights are on, and its grey then.
bool glows(Finish finish) { return finish == Finish::headlamp || finish == Finish::taillamp; }
double glowgrey(Finish finish) { return finish == Finish::headlamp ? 255.0 : 150.0; }

// The way towards the point of the sun's disc a sample at picture point p looks at, where the
// sun is a disc: `disc` (of the unit disc), turned by an angle of its pixel's own, so that
// neighbouring pixels try other points; none where the sun is a point.
std::optional<Vector3> sunway(const RowPlaced& placed, Point p, Point disc) {
  const SunDisc& sun = placed.sun;
  if (sun.radius == 0.0) {
    return std::nullopt;
  }
  const Point& turn = pixelturns()[static_cast<std::size_t>(
      unit(static_cast<std::int32_t>(std::floor(p.x)), static_cast<std::int32_t>(std::floor(p.y)),
           sunturns) *
      static_cast<double>(turncount))];
  return towardsdisc(sun, disc.x * turn.x - disc.y * turn.y, disc.x * turn.y + disc.y * turn.x);
}

// `backdrop`, where given, holds the ground's and the sky's grey at the samples of the world's
// camera, `sample` this one's place in it; `spacing` the samples' distance apart, pixels; `disc`
// the sample's point of the sun's disc (of the unit disc).
Sample sampleat(const World& world, const RowPlaced& placed, const Camera& camera, Point p,
                double spacing, Point disc, bool drawn, const Backdrop* backdrop,
                std::size_t sample) {
  const Seen seen = nearestat(placed.tiles, camera, p);
  if (seen.depth == 0.0) {
    const double far = !drawn                ? 0.0
                       : backdrop != nullptr ? backdrop->levelof(sample)
                                             : skyseen(world, camera, p, spacing);
    return {0, 0, far * world.daylight};
  }
  const Vector3 point = pointat(camera, p, seen.depth);
  // The ground's light from the sun and the sky, where the picture is drawn; else its shadow's
  // solid alone, for the label.
  using Shade = ShadowSquares::Shade;
  Shade shade;
  if (seen.solid == nullptr) {
    shade = drawn ? placed.shadows.shadeat(
                        point, world.sun, [&] { return sunway(placed, p, disc); }, world.skyhidden)
                  : Shade{placed.shadows.shading(world, point), false, 1.0};
  }
  const Placed* shadow = shade.shadow;
  Sample out{
      seen.id,
      changelabel(seen.solid != nullptr && seen.solid->moves, shadow != nullptr && shadow->moves),
      0.0};
  if (!drawn) {
    return out;
  }
  if (seen.solid == nullptr) {
    const double ground =
        groundseen(world, placed, camera, p, point, seen.depth, spacing, backdrop, sample);
    const bool lit = !shade.blocked;
    // The sky's share as much less as its solids hide of it, the sun's as it was.
    const double day = shade.sky == 1.0
                           ? (lit ? 1.0 : world.skylight)
                           : (lit ? 1.0 - world.skylight : 0.0) + world.skylight * shade.sky;
    out.level = ground * (world.daylight * day + lamplit(world, placed, point));
    return out;
  }
  const Surface surface = surfaceat(seen.solid->solid, seen.solid->rays, point);
  if (world.headlights && glows(surface.finish)) {
    out.level = glowgrey(surface.finish);
    return out;
  }
  const double facing = dot(surface.normal, world.sun);
  const double ambient = ambientlight + (world.skylight - shadowlight);
  const double light = ambient + (1.0 - ambient) * std::max(0.0, facing);
  // The lamps light a solid's faces by half what they give the ground beneath.
  const double lamps = lamplit(world, placed, {point.x, point.y, 0.0}) / 2.0;
  out.level = finishgrey(surface.finish, seen.solid->paint) * surface.grain *
              (world.daylight * light + lamps);
  return out;
}

// A pixel's samples together: the mean of their levels, and the instance and label they agree
// on (65535, and 170 where they do not).
struct Shot {
  double level;
  std::uint16_t instance;
  std::uint8_t label;
};

// A point of the square from (0, 0) to (1, 1) taken to the unit disc, keeping the share of
// area around it (Shirley and Chiu's concentric map): spots spread evenly over the square are
// so over the disc.
Point ondisc(Point spot) {
  const double a = 2.0 * spot.x - 1.0;
  const double b = 2.0 * spot.y - 1.0;
  if (a == 0.0 && b == 0.0) {
    return {0.0, 0.0};
  }
  constexpr double quarter = std::numbers::pi / 4.0;
  const bool wide = std::fabs(a) > std::fabs(b);
  const double radius = wide ? a : b;
  const double angle = wide ? quarter * (b / a) : 2.0 * quarter - quarter * (a / b);
  return {radius * steadycos(angle), radius * steadysin(angle)};
}

// Where a pixel's samples x samples lie in it, row by row, from its top left corner, and the
// point of the sun's disc each looks towards.
class SampleSpots {
 public:
  explicit SampleSpots(int samples)
      : spots_(pixelsamples(samples)), discs_(spots_.size()), spacing_(1.0 / samples) {
    for (std::size_t k = 0; k < spots_.size(); ++k) {
      const auto across = static_cast<int>(k) % samples;
      const auto down = static_cast<int>(k) / samples;
      spots_[k] = {(across + 0.5) / samples, (down + 0.5) / samples};
      discs_[k] = ondisc(spots_[k]);
    }
  }
  [[nodiscard]] std::span<const Point> all() const { return spots_; }
  [[nodiscard]] std::span<const Point> discs() const { return discs_; }
  // How far apart they are, pixels.
  [[nodiscard]] double spacing() const { return spacing_; }

 private:
  std::vector<Point> spots_;
  std::vector<Point> discs_;
  double spacing_;
};

Point spotin(int column, int row, Point spot) { return {column + spot.x, row + spot.y}; }

// `backdrop`, where given, the ground's and the sky's grey at each sample of the world's camera;
// `pixel` the pixel's place in the picture.
Shot shootpixel(const World& world, const RowPlaced& placed, const Camera& camera, int column,
                int row, std::size_t pixel, const SampleSpots& spots, bool drawn,
                const Backdrop* backdrop) {
  constexpr std::uint8_t unknown = 170;
  constexpr std::uint16_t mixed = 65535;
  Shot shot{0.0, 0, 0};
  const std::span<const Point> all = spots.all();
  const std::size_t first = pixel * all.size();
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Sample sample = sampleat(world, placed, camera, spotin(column, row, all[k]),
                                   spots.spacing(), spots.discs()[k], drawn, backdrop, first + k);
    shot.level += sample.level;
    shot.instance = k == 0 || shot.instance == sample.id ? sample.id : mixed;
    shot.label = k == 0 || shot.label == sample.label ? sample.label : unknown;
  }
  shot.level /= static_cast<int>(all.size());
  return shot;
}

}  // namespace

std::shared_ptr<const Backdrop> Backdrop::of(const World& world, const PictureSize& size,
                                             int samples) {
  const auto count = size.pixelcount() * pixelsamples(samples);
  if (world.turning.any() || count > mostsamples) {
    return nullptr;
  }
  return std::make_shared<const Backdrop>(world, size, samples);
}

Backdrop::Backdrop(const World& world, const PictureSize& size, int samples)
    : size_(size),
      samples_(samples),
      levels_(size.pixelcount() * pixelsamples(samples)),
      kinds_(levels_.size()) {
  const Camera& camera = world.camera;
  const SampleSpots spots(samples);
  const std::size_t each = pixelsamples(samples);
  parallelloop(static_cast<std::size_t>(size.height), [&](std::size_t line) {
    const auto row = static_cast<int>(line);
    for (int column = 0; column < size.width; ++column) {
      const std::size_t first = pixelat(column, row, size.width) * each;
      for (std::size_t k = 0; k < each; ++k) {
        const Point p = spotin(column, row, spots.all()[k]);
        if (const std::optional<Vector3> ground = camera.groundat(p)) {
          const Vector3 point = pointat(camera, p, ground->z);
          levels_[first + k] =
              groundlevel(world, point, groundfootprint(camera, p, ground->z, spots.spacing()));
          kinds_[first + k] =
              world.foliage.holds({point.x, point.y}) ? Kind::swaying : Kind::ground;
        } else {
          levels_[first + k] = skyseen(world, camera, p, spots.spacing());
        }
      }
    }
  });
}

std::optional<double> Backdrop::groundat(Point p) const {
  // The samples lie on a grid `samples_` to a pixel, the first half a step in from the corner.
  const double x = p.x * samples_ - 0.5;
  const double y = p.y * samples_ - 0.5;
  const double left = std::floor(x);
  const double top = std::floor(y);
  const auto across = static_cast<double>(size_.width * samples_);
  const auto down = static_cast<double>(size_.height * samples_);
  if (!(left >= 0.0 && top >= 0.0 && left + 1.0 < across && top + 1.0 < down)) {
    return std::nullopt;
  }
  const double fx = x - left;
  const double fy = y - top;
  const auto grid = [&](double gx, double gy) {
    const auto column = static_cast<std::size_t>(gx);
    const auto row = static_cast<std::size_t>(gy);
    const auto side = static_cast<std::size_t>(samples_);
    // The pixel it is in, then its place among that pixel's samples.
    const std::size_t pixel = (row / side) * static_cast<std::size_t>(size_.width) + column / side;
    return pixel * side * side + (row % side) * side + column % side;
  };
  const std::array<std::size_t, 4> nearest{grid(left, top), grid(left + 1.0, top),
                                           grid(left, top + 1.0), grid(left + 1.0, top + 1.0)};
  if (std::any_of(nearest.begin(), nearest.end(),
                  [&](std::size_t k) { return kinds_[k] == Kind::sky; })) {
    return std::nullopt;
  }
  const double upper = levels_[nearest[0]] + (levels_[nearest[1]] - levels_[nearest[0]]) * fx;
  const double lower = levels_[nearest[2]] + (levels_[nearest[3]] - levels_[nearest[2]]) * fx;
  return upper + (lower - upper) * fy;
}

WorldFrame shootworld(const World& world, double moment, const PictureSize& size, int samples,
                      WorldFrame::Parts parts, const Backdrop* backdrop) {
  const std::size_t count = size.pixelcount();
  const bool truth = parts != WorldFrame::Parts::picture;
  const bool picture = parts != WorldFrame::Parts::truth;
  const std::size_t truthcount = truth ? count : 0;
  if (backdrop != nullptr && (world.turning.any() || !backdrop->fits(size, samples))) {
    backdrop = nullptr;
  }
  WorldFrame out{Image(picture ? count : 0),
                 {std::vector<std::uint16_t>(truthcount), std::vector<std::uint8_t>(truthcount),
                  std::vector<std::uint16_t>(truthcount)},
                 {moment, size, std::vector<std::uint16_t>(truthcount),
                  std::vector<double>(truthcount), std::vector<std::uint16_t>(truthcount)}};
  const SampleSpots spots(samples);
  eachrow(world, moment, size, [&](int row, const Camera& camera, const RowPlaced& placed) {
    for (int column = 0; column < size.width; ++column) {
      const std::size_t i = pixelat(column, row, size.width);
      const Shot shot = shootpixel(world, placed, camera, column, row, i, spots, picture, backdrop);
      if (picture) {
        out.picture[i] = shot.level;
      }
      if (truth) {
        out.truth.instances[i] = shot.instance;
        out.truth.labels[i] = shot.label;
        const Point p{column + 0.5, row + 0.5};
        const Seen centre = nearestat(placed.tiles, camera, p);
        out.view.ids[i] = centre.id;
        out.view.depth[i] = centre.depth;
        if (centre.id == 0 && centre.depth > 0.0) {
          out.view.shadowof[i] = placed.shadows.at(world, pointat(camera, p, centre.depth));
        }
        out.truth.depth[i] =
            kittidepth(centre.depth > 0.0 ? std::optional<double>(centre.depth) : std::nullopt);
      }
    }
  });
  return out;
}

namespace {

// The world as it stands at one moment, for the samples that look then.
struct Instant {
  Instant(const World& world, double moment, const PictureSize& size)
      : camera(world.cameraat(moment)),
        placed(placedat(world, camera, moment)),
        shadows(placed),
        tiles(placed, size),
        foliage(world.foliage.at(moment)),
        beams(beamsof(world, placed)) {}
  Camera camera;
  std::vector<Placed> placed;
  ShadowSquares shadows;  // of `placed`, which stays where it is
  PictureTiles tiles;
  Foliage::Moment foliage;
  std::vector<Beam> beams;
};

constexpr std::uint32_t blurorder = 0xb10e5U;

}  // namespace

Image drawblurred(const World& world, double moment, double exposure, const PictureSize& size,
                  int samples, const Backdrop* backdrop) {
  if (backdrop != nullptr && (world.turning.any() || !backdrop->fits(size, samples))) {
    backdrop = nullptr;
  }
  const SampleSpots spots(samples);
  const std::span<const Point> all = spots.all();
  const std::size_t each = all.size();
  // Each sample's moment is one of `each` spread evenly over the exposure, each at the middle of
  // its share of it.
  std::vector<std::unique_ptr<const Instant>> instants;
  instants.reserve(each);
  for (std::size_t k = 0; k < each; ++k) {
    const double share = (static_cast<double>(k) + 0.5) / static_cast<double>(each) - 0.5;
    instants.push_back(std::make_unique<const Instant>(world, moment + exposure * share, size));
  }
  const SunDisc sun = sundisc(world);
  Image out(size.pixelcount());
  parallelloop(static_cast<std::size_t>(size.height), [&](std::size_t line) {
    const auto row = static_cast<int>(line);
    for (int column = 0; column < size.width; ++column) {
      const std::size_t i = pixelat(column, row, size.width);
      // The pixel's own order of the moments, so that no place in a pixel is always the first.
      const auto shift =
          static_cast<std::size_t>(unit(column, row, blurorder) * static_cast<double>(each));
      double sum = 0.0;
      for (std::size_t k = 0; k < each; ++k) {
        const Instant& then = *instants[(k + shift) % each];
        const RowPlaced placed{then.shadows, then.tiles, then.foliage, sun, then.beams};
        sum += sampleat(world, placed, then.camera, spotin(column, row, all[k]), spots.spacing(),
                        spots.discs()[k], true, backdrop, i * each + k)
                   .level;
      }
      out[i] = sum / static_cast<double>(each);
    }
  });
  return out;
}

WorldTruth truthof(const World& world, double moment, const PictureSize& size, int samples) {
  return shootworld(world, moment, size, samples, WorldFrame::Parts::truth).truth;
}

Image drawworld(const World& world, double moment, const PictureSize& size, int samples) {
  return shootworld(world, moment, size, samples, WorldFrame::Parts::picture).picture;
}

}  // namespace scene
