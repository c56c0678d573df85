#include "scene/solid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

#include "scene/noise.h"

namespace scene {

namespace {

// The solid's own axes in the world: along its length, to its left, and up.
struct Axes {
  Vector3 along;
  Vector3 left;
};

Axes axesof(const Solid& solid) {
  const double c = steadycos(solid.heading);
  const double s = steadysin(solid.heading);
  return {{c, s, 0.0}, {-s, c, 0.0}};
}

Vector3 offset(const Vector3& from, const Axes& axes, double along, double left, double up) {
  return {from.x + axes.along.x * along + axes.left.x * left,
          from.y + axes.along.y * along + axes.left.y * left, from.z + up};
}

// The pairs of corners (as `corners` numbers them) that are the box's edges.
constexpr std::array<std::pair<int, int>, 12> edges{{{0, 1},
                                                     {1, 2},
                                                     {2, 3},
                                                     {3, 0},
                                                     {4, 5},
                                                     {5, 6},
                                                     {6, 7},
                                                     {7, 4},
                                                     {0, 4},
                                                     {1, 5},
                                                     {2, 6},
                                                     {3, 7}}};

}  // namespace

std::array<Vector3, 8> corners(const Solid& solid) {
  const Axes axes = axesof(solid);
  const double front = solid.length / 2.0;
  const double side = solid.width / 2.0;
  std::array<Vector3, 8> points{};
  for (std::size_t level = 0; level < 2; ++level) {
    const double up = level == 0 ? 0.0 : solid.height;
    const std::size_t k = 4 * level;
    points[k] = offset(solid.base, axes, front, side, up);
    points[k + 1] = offset(solid.base, axes, front, -side, up);
    points[k + 2] = offset(solid.base, axes, -front, -side, up);
    points[k + 3] = offset(solid.base, axes, -front, side, up);
  }
  return points;
}

namespace {

constexpr double nowhere = std::numeric_limits<double>::infinity();

// Where a ray first meets the solid's box, as hit says of a solid; nowhere where it does not
// (a plain number, for speed: every ray of every frame asks it).
double boxhit(const ReadyBox& box, const Vector3& origin, const Vector3& direction) {
  // In the box's own axes, from its centre: the ray between each pair of opposite faces.
  const Vector3 from{origin.x - box.base.x, origin.y - box.base.y,
                     origin.z - box.base.z - box.half[2]};
  const std::array<double, 3> start{dot(from, box.along), dot(from, box.left), from.z};
  const std::array<double, 3> step{dot(direction, box.along), dot(direction, box.left),
                                   direction.z};
  double enters = -std::numeric_limits<double>::infinity();
  double leaves = std::numeric_limits<double>::infinity();
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (step[axis] == 0.0) {
      if (std::fabs(start[axis]) > box.half[axis]) {
        return nowhere;  // alongside the faces, outside them
      }
      continue;
    }
    const double near = (-box.half[axis] - start[axis]) / step[axis];
    const double far = (box.half[axis] - start[axis]) / step[axis];
    enters = std::max(enters, std::min(near, far));
    leaves = std::min(leaves, std::max(near, far));
    // Entering only grows and leaving only shrinks from here: a miss now stays one.
    if (enters > leaves || !(leaves > 0.0)) {
      return nowhere;
    }
  }
  if (!(enters > 0.0)) {
    return nowhere;
  }
  return enters;
}

// The outward normal of the box's face nearest a point.
// A box's faces: front, back, left, right, top, underside.
enum class Face : std::uint8_t { front, back, left, right, top, underside };

// The face of the box whose plane a point is nearest, and its outward normal.
std::pair<Face, Vector3> nearestface(const ReadyBox& box, const Vector3& point) {
  const Vector3 from = minus(point, box.base);
  const double along = dot(from, box.along);
  const double left = dot(from, box.left);
  // How far the point is from each face's plane.
  const std::array<std::pair<double, std::pair<Face, Vector3>>, 6> faces{{
      {std::fabs(box.half[0] - along), {Face::front, box.along}},
      {std::fabs(box.half[0] + along), {Face::back, times(box.along, -1.0)}},
      {std::fabs(box.half[1] - left), {Face::left, box.left}},
      {std::fabs(box.half[1] + left), {Face::right, times(box.left, -1.0)}},
      {std::fabs(2.0 * box.half[2] - from.z), {Face::top, {0.0, 0.0, 1.0}}},
      {std::fabs(from.z), {Face::underside, {0.0, 0.0, -1.0}}},
  }};
  return std::min_element(faces.begin(), faces.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; })
      ->second;
}

Vector3 boxnormal(const ReadyBox& box, const Vector3& point) {
  return nearestface(box, point).second;
}

// The box's extent in the picture, as pictureextent says of a solid.
std::optional<PictureExtent> boxextent(const Solid& solid, const Camera& camera) {
  std::array<Vector3, 8> seen{};
  const std::array<Vector3, 8> points = corners(solid);
  std::transform(points.begin(), points.end(), seen.begin(),
                 [&](const Vector3& point) { return camera.tocamera(point); });
  std::optional<PictureExtent> extent;
  const auto take = [&](const Vector3& point) {
    const Point at = camera.project(point);
    extent = extent ? PictureExtent{std::min(extent->left, at.x), std::min(extent->top, at.y),
                                    std::max(extent->right, at.x), std::max(extent->bottom, at.y)}
                    : PictureExtent{at.x, at.y, at.x, at.y};
  };
  for (const Vector3& point : seen) {
    if (point.z >= nearplane) {
      take(point);
    }
  }
  // Where an edge crosses the near plane, the point it crosses at.
  for (const auto& [a, b] : edges) {
    const Vector3& p = seen[static_cast<std::size_t>(a)];
    const Vector3& q = seen[static_cast<std::size_t>(b)];
    if ((p.z < nearplane) != (q.z < nearplane)) {
      const double share = (nearplane - p.z) / (q.z - p.z);
      take({p.x + (q.x - p.x) * share, p.y + (q.y - p.y) * share, nearplane});
    }
  }
  return extent;
}

// How far a point lies outside a box, along the farthest of the box's axes; 0 inside it.
double outside(const ReadyBox& box, const Vector3& point) {
  const Vector3 from = minus(point, box.base);
  return std::max({std::fabs(dot(from, box.along)) - box.half[0],
                   std::fabs(dot(from, box.left)) - box.half[1],
                   std::fabs(from.z - box.half[2]) - box.half[2], 0.0});
}

// Each kind's bodies, in Shape's order: the box whole; a car's saloon (body and cabin set back
// from the bonnet, a boot behind), hatchback (the cabin to its back), estate (a long flat roof to
// its back) and SUV (taller, its cabin long), by their shares of Europe's new cars; a van's body
// and its tall box behind a short bonnet; a truck's cargo box on its chassis behind the cab, or
// an articulated truck's trailer behind its tractor; a bus whole; a motorbike and a bicycle,
// each narrow, under a rider as wide as the box; a person's legs, body and head.
constexpr std::array<Body, 1> boxbodies{{{"box", 1.0, 1.0, 1.0, {{{}}}, 1}}};
constexpr std::array<Body, 4> carbodies{{
    {"saloon", 0.15, 1.04, 0.96, {{{0.0, 1.0, 1.0, 0.0, 0.6}, {0.22, 0.72, 0.92, 0.6, 1.0}}}, 2},
    {"hatchback",
     0.35,
     0.94,
     1.0,
     {{{0.0, 1.0, 1.0, 0.0, 0.58}, {0.08, 0.70, 0.92, 0.58, 1.0}}},
     2},
    {"estate", 0.15, 1.1, 0.98, {{{0.0, 1.0, 1.0, 0.0, 0.58}, {0.03, 0.72, 0.92, 0.58, 1.0}}}, 2},
    {"suv", 0.35, 1.05, 1.12, {{{0.0, 1.0, 1.0, 0.0, 0.56}, {0.05, 0.76, 0.94, 0.56, 1.0}}}, 2},
}};
constexpr std::array<Body, 1> vanbodies{
    {{"van", 1.0, 1.0, 1.0, {{{0.0, 1.0, 1.0, 0.0, 0.5}, {0.0, 0.82, 1.0, 0.5, 1.0}}}, 2}}};
constexpr std::array<Body, 2> truckbodies{{
    {"box truck",
     0.6,
     1.0,
     1.0,
     {{{0.0, 0.76, 1.0, 0.12, 1.0}, {0.78, 1.0, 0.96, 0.0, 0.85}, {0.0, 0.78, 0.8, 0.0, 0.12}}},
     3},
    {"articulated truck",
     0.4,
     1.4,
     1.1,
     {{{0.0, 0.83, 1.0, 0.1, 1.0}, {0.87, 1.0, 0.96, 0.0, 0.78}, {0.0, 0.87, 0.7, 0.0, 0.1}}},
     3},
}};
constexpr std::array<Body, 1> busbodies{{{"bus", 1.0, 1.0, 1.0, {{{}}}, 1}}};
constexpr std::array<Body, 1> motorbikebodies{
    {{"motorbike", 1.0, 1.0, 1.0, {{{0.0, 1.0, 0.45, 0.0, 0.55}, {0.3, 0.7, 1.0, 0.55, 1.0}}}, 2}}};
constexpr std::array<Body, 1> bicyclebodies{
    {{"bicycle", 1.0, 1.0, 1.0, {{{0.0, 1.0, 0.35, 0.0, 0.55}, {0.3, 0.7, 1.0, 0.5, 1.0}}}, 2}}};
constexpr std::array<Body, 1> personbodies{
    {{"person",
      1.0,
      1.0,
      1.0,
      {{{0.25, 0.75, 0.7, 0.0, 0.5}, {0.0, 1.0, 1.0, 0.5, 0.86}, {0.25, 0.75, 0.45, 0.86, 1.0}}},
      3}}};
constexpr std::array<std::span<const Body>, 8> bodiesbyshape{
    boxbodies, carbodies,       vanbodies,     truckbodies,
    busbodies, motorbikebodies, bicyclebodies, personbodies};

}  // namespace

std::span<const Body> bodiesof(Shape shape) {
  return bodiesbyshape.at(static_cast<std::size_t>(shape));
}

SolidParts partsof(const Solid& solid) {
  const Body& body = bodiesof(solid.shape)[solid.body];
  const Axes axes = axesof(solid);
  SolidParts out;
  out.count = body.count;
  for (std::size_t k = 0; k < body.count; ++k) {
    const PartShare& share = body.parts.at(k);
    const double middle = ((share.back + share.front) / 2.0 - 0.5) * solid.length;
    out.boxes[k] = {offset(solid.base, axes, middle, 0.0, share.bottom * solid.height),
                    solid.heading,
                    (share.front - share.back) * solid.length,
                    share.wide * solid.width,
                    (share.top - share.bottom) * solid.height,
                    Shape::box};
  }
  return out;
}

const std::array<KindSize, 7>& kindsizes() {
  // KITTI's types, and the mean dimensions of its training set's labels of each (cars, vans,
  // trucks, pedestrians, cyclists); a city bus (KITTI has none: Misc) of Europe's widest, and a
  // motorbike with its rider.
  static constexpr std::array<KindSize, 7> sizes{{
      {Shape::car, "car", "Car", 3, 3.88, 1.63, 1.53, 0.15},
      {Shape::van, "van", "Van", 3, 5.07, 1.90, 2.21, 0.12},
      {Shape::truck, "truck", "Truck", 3, 10.14, 2.59, 3.25, 0.25},
      {Shape::bus, "bus", "Misc", 3, 12.0, 2.55, 3.1, 0.1},
      {Shape::motorbike, "motorbike", "Cyclist", 5, 2.1, 0.8, 1.5, 0.1},
      {Shape::bicycle, "bicycle", "Cyclist", 4, 1.76, 0.60, 1.74, 0.1},
      {Shape::person, "person", "Pedestrian", 1, 0.84, 0.66, 1.76, 0.1},
  }};
  return sizes;
}

const KindSize& kindsize(Shape shape) { return kindsizes()[static_cast<std::size_t>(shape) - 1]; }

Solid solidofkind(Shape shape, std::uint32_t seed, int id, const Vector3& base, double heading) {
  const KindSize& kind = kindsize(shape);
  const auto drawn = [&](double mean, std::int32_t axis, double spread) {
    return mean * (1.0 + spread * (2.0 * unit(id, axis, seed) - 1.0));
  };
  // The body by the bodies' shares, the last taking what rounding leaves.
  const std::span<const Body> bodies = bodiesof(shape);
  const double pick = unit(id, 3, seed);
  std::size_t body = 0;
  double below = bodies[0].share;
  while (body + 1 < bodies.size() && pick >= below) {
    ++body;
    below += bodies[body].share;
  }
  const Body& chosen = bodies[body];
  // Widths vary less than lengths and heights: a lane's width and the law bound them.
  return {base,
          heading,
          drawn(kind.length, 0, kind.spread) * chosen.lengthby,
          drawn(kind.width, 1, kind.spread / 3.0),
          drawn(kind.height, 2, kind.spread) * chosen.heightby,
          shape,
          static_cast<std::uint8_t>(body)};
}

ReadySolid ready(const Solid& solid) {
  ReadySolid out;
  for (const Solid& part : partsof(solid)) {
    const Axes axes = axesof(part);
    out.boxes[out.count++] = {
        part.base, axes.along, axes.left, {part.length / 2.0, part.width / 2.0, part.height / 2.0}};
  }
  return out;
}

double firstmet(const ReadySolid& solid, const Vector3& origin, const Vector3& direction) {
  double first = nowhere;
  for (std::size_t k = 0; k < solid.count; ++k) {
    first = std::min(first, boxhit(solid.boxes[k], origin, direction));
  }
  return first;
}

bool meets(const ReadySolid& solid, const Vector3& origin, const Vector3& direction) {
  for (std::size_t k = 0; k < solid.count; ++k) {
    if (boxhit(solid.boxes[k], origin, direction) != nowhere) {
      return true;
    }
  }
  return false;
}

std::optional<double> hit(const Solid& solid, const Vector3& origin, const Vector3& direction) {
  const double first = firstmet(ready(solid), origin, direction);
  return first != nowhere ? std::optional<double>(first) : std::nullopt;
}

namespace {

// The nearest part of the solid to a point of it.
std::size_t nearestpart(const ReadySolid& solid, const Vector3& point) {
  const ReadyBox* nearest = std::min_element(
      solid.boxes.data(), solid.boxes.data() + solid.count,
      [&](const ReadyBox& a, const ReadyBox& b) { return outside(a, point) < outside(b, point); });
  return static_cast<std::size_t>(nearest - solid.boxes.data());
}

// Where a part of a vehicle is glass: its windows' band of the part's height (shares, from its
// bottom), their reach along its sides (from -1 its back to 1 its front), and whether its front
// (a windscreen) and back (a rear window) are glazed too, within the same band and 0.85 of their
// width.
struct Glazing {
  Shape shape;
  std::size_t part;
  double bottom;
  double top;
  double sidesfrom;
  double sidesto;
  bool front;
  bool back;
};
constexpr std::array<Glazing, 4> glazings{{
    {Shape::car, 1, 0.08, 0.92, -0.85, 0.85, true, true},     // the cabin all round
    {Shape::van, 1, 0.10, 0.85, 0.50, 0.95, true, false},     // the cab's front of the box
    {Shape::truck, 1, 0.55, 0.90, -0.60, 0.90, true, false},  // the cab's upper part
    {Shape::bus, 0, 0.45, 0.85, -0.95, 0.95, true, false},    // a band along both sides
}};

bool glazed(const Glazing& glazing, const ReadyBox& box, Face face, const Vector3& point) {
  const Vector3 from = minus(point, box.base);
  const double up = from.z / (2.0 * box.half[2]);  // a share of the part's height
  if (up < glazing.bottom || up > glazing.top) {
    return false;
  }
  const double along = dot(from, box.along) / box.half[0];
  const double across = std::fabs(dot(from, box.left) / box.half[1]);
  constexpr double framed = 0.85;  // of a windscreen's width, the rest its pillars
  switch (face) {
    case Face::left:
    case Face::right:
      return along >= glazing.sidesfrom && along <= glazing.sidesto;
    case Face::front:
      return glazing.front && across <= framed;
    case Face::back:
      return glazing.back && across <= framed;
    case Face::top:
    case Face::underside:
      return false;
  }
  return false;
}

// A vehicle's wheels and lamps, in metres: its wheels' radius and their axles' places along it
// (shares of its length from its back); its lamps' band of height above the ground, and their
// reach across its front and back (shares of its half-width from its middle), on the part that
// holds them.
struct Fittings {
  Shape shape;
  std::size_t lamppart;
  double radius;
  std::array<double, 3> axles;  // 0 where it has fewer
  double lampsfrom;
  double lampsto;
  double lampsacross;
  double lampsout;
};
constexpr std::array<Fittings, 6> fittings{{
    {Shape::car, 0, 0.31, {0.17, 0.81, 0.0}, 0.60, 0.78, 0.55, 0.92},
    {Shape::van, 0, 0.33, {0.17, 0.83, 0.0}, 0.72, 0.92, 0.55, 0.92},
    {Shape::truck, 1, 0.50, {0.12, 0.25, 0.88}, 0.85, 1.10, 0.55, 0.92},
    {Shape::bus, 0, 0.50, {0.25, 0.84, 0.0}, 0.85, 1.10, 0.55, 0.92},
    {Shape::motorbike, 0, 0.31, {0.14, 0.86, 0.0}, 0.80, 0.98, 0.0, 0.35},
    {Shape::bicycle, 0, 0.34, {0.19, 0.81, 0.0}, 0.0, 0.0, 0.0, 0.0},
}};

// The bumpers' and sills' height, metres.
constexpr double bumpertop = 0.32;
constexpr double silltop = 0.18;

// A point's place on the solid: metres along it from its back, to the left of its middle, and
// up from the ground.
struct Place {
  double along;
  double left;
  double up;
};

// The finish of a point of a vehicle's side: a wheel's tyre or hub, its sill, or its paint.
Finish sidefinish(const Fittings& fitted, const Solid& shape, const Place& at) {
  const double radius = fitted.radius;
  // The point's distance from an axle's hub, in radii, squared.
  const auto fromaxle = [&](double axle) {
    const double ahead = at.along - axle * shape.length;
    const double above = at.up - radius;
    return (ahead * ahead + above * above) / (radius * radius);
  };
  const auto* const wheel =
      std::find_if(fitted.axles.begin(), fitted.axles.end(),
                   [&](double axle) { return axle > 0.0 && fromaxle(axle) < 1.0; });
  if (wheel != fitted.axles.end()) {
    constexpr double hub = 0.55;  // of the radius
    return fromaxle(*wheel) < hub * hub ? Finish::hub : Finish::tyre;
  }
  return at.up < silltop && fitted.lampsto > 0.0 ? Finish::trim : Finish::paint;
}

// The finish of a point of a vehicle's front or back, on the part that holds its lamps: a lamp,
// the grille between the headlamps, the bumper, or its paint.
Finish endfinish(const Fittings& fitted, const Solid& shape, bool front, const Place& at) {
  const double across = std::fabs(at.left) / (shape.width / 2.0);
  const bool inlamps = at.up >= fitted.lampsfrom && at.up <= fitted.lampsto;
  if (inlamps && across >= fitted.lampsacross && across <= fitted.lampsout) {
    return front ? Finish::headlamp : Finish::taillamp;
  }
  if (inlamps && front && across < fitted.lampsacross) {
    return Finish::trim;
  }
  return at.up < bumpertop ? Finish::trim : Finish::paint;
}

// The finish of a point of a vehicle's face that is not glass.
Finish vehiclefinish(const Fittings& fitted, const Solid& shape, std::size_t part, Face face,
                     const Place& at) {
  if (face == Face::left || face == Face::right) {
    return sidefinish(fitted, shape, at);
  }
  const bool end = face == Face::front || face == Face::back;
  return end && fitted.lampsto > 0.0 && part == fitted.lamppart
             ? endfinish(fitted, shape, face == Face::front, at)
             : Finish::paint;
}

// The paint's grain at a place on a face: value noise of 60 cm and 15 cm across the face, a few
// per cent either way, each solid's its own by its size.
double paintgrain(const Solid& shape, Face face, const Place& at) {
  const bool side = face == Face::left || face == Face::right;
  const bool level = face == Face::top || face == Face::underside;
  const double u = side || level ? at.along : at.left;
  const double v = level ? at.left : at.up;
  const auto seed = static_cast<std::uint32_t>(shape.length * 1000.0) % 997U + 3000U;
  return 1.0 + 0.05 * (valuenoise(u / 0.6, v / 0.6, seed) - 0.5) +
         0.04 * (valuenoise(u / 0.15, v / 0.15, seed + 1U) - 0.5);
}

}  // namespace

Surface surfaceat(const Solid& shape, const ReadySolid& solid, const Vector3& point) {
  const std::size_t part = nearestpart(solid, point);
  const ReadyBox& box = solid.boxes[part];
  const auto [face, normal] = nearestface(box, point);
  const Vector3 from = minus(point, shape.base);
  const Place at{dot(from, box.along) + shape.length / 2.0, dot(from, box.left), from.z};
  if (shape.shape == Shape::person) {
    constexpr std::size_t legs = 0;
    constexpr std::size_t head = 2;
    const Finish worn = part == legs   ? Finish::trousers
                        : part == head ? Finish::hair
                                       : Finish::paint;
    return {normal, worn, 1.0};
  }
  const auto* const glazing = std::find_if(
      glazings.begin(), glazings.end(),
      [&](const Glazing& each) { return each.shape == shape.shape && each.part == part; });
  if (glazing != glazings.end() && glazed(*glazing, box, face, point)) {
    return {normal, Finish::glass, 1.0};
  }
  const auto* const fitted =
      std::find_if(fittings.begin(), fittings.end(),
                   [&](const Fittings& each) { return each.shape == shape.shape; });
  if (fitted == fittings.end()) {
    return {normal, Finish::paint, 1.0};
  }
  const Finish finish = vehiclefinish(*fitted, shape, part, face, at);
  return {normal, finish, finish == Finish::paint ? paintgrain(shape, face, at) : 1.0};
}

double finishgrey(Finish finish, double paint) {
  switch (finish) {
    case Finish::paint:
      return paint;
    case Finish::glass:
      return glassgrey;
    case Finish::tyre:
      return 24.0;
    case Finish::hub:
      return 115.0;
    case Finish::headlamp:
      return 190.0;
    case Finish::taillamp:
      return 62.0;
    case Finish::trim:
      return 38.0;
    case Finish::hair:
      return 50.0;
    case Finish::trousers:
      return 25.0 + 0.45 * paint;
  }
  return paint;
}

Vector3 facenormal(const ReadySolid& solid, const Vector3& point) {
  return boxnormal(solid.boxes[nearestpart(solid, point)], point);
}

Vector3 facenormal(const Solid& solid, const Vector3& point) {
  return facenormal(ready(solid), point);
}

std::optional<PictureExtent> pictureextent(const Solid& solid, const Camera& camera) {
  std::optional<PictureExtent> extent;
  for (const Solid& part : partsof(solid)) {
    if (const std::optional<PictureExtent> seen = boxextent(part, camera)) {
      extent = extent ? PictureExtent{std::min(extent->left, seen->left),
                                      std::min(extent->top, seen->top),
                                      std::max(extent->right, seen->right),
                                      std::max(extent->bottom, seen->bottom)}
                      : seen;
    }
  }
  return extent;
}

KittiPose kittipose(const Solid& solid, const Camera& camera) {
  KittiPose pose;
  pose.height = solid.height;
  pose.width = solid.width;
  pose.length = solid.length;
  pose.location = camera.tolevel(solid.base);
  // The length's direction in level coordinates is (sin d, 0, cos d), d the camera's heading
  // less the solid's; KITTI's rotation_y of a direction (cos r, 0, -sin r) is r.
  pose.rotationy = wrapped(camera.pose().heading - solid.heading - std::numbers::pi / 2.0);
  pose.alpha = wrapped(pose.rotationy - steadyatan2(pose.location.x, pose.location.z));
  return pose;
}

}  // namespace scene
