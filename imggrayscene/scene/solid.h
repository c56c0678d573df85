// A solid of the world as a traffic camera sees it: a box standing on the ground, turned to its
// heading, of its kind's real dimensions, and the shape of its kind inside the box (a car's body
// and cabin, a cyclist's bicycle and rider). Where a ray from the camera first meets it (a
// pixel's depth), its full extent in the picture (reaching past the picture's edge, as MOT's
// boxes do), and its pose as KITTI's labels state it (of the box, as KITTI's are).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "scene/camera.h"

namespace scene {

// What a solid's box holds: the box itself, or a road user of a kind, made of boxes inside it.
enum class Shape : std::uint8_t { box, car, van, truck, bus, motorbike, bicycle, person };

struct Solid {
  Vector3 base;          // the centre of its underside, world metres
  double heading = 0.0;  // the direction its length points, radians from +X towards +Y
  double length = 0.0;
  double width = 0.0;
  double height = 0.0;
  Shape shape = Shape::box;
  // Its body within its kind, a place in its kind's list of bodies (bodiesof): 0 the kind's
  // first, a car's saloon, a truck's box truck.
  std::uint8_t body = 0;
};

// A body a kind of road user comes in: its name (as scene.json says it), its share of the kind
// on the roads, its dimensions as multiples of the kind's drawn ones, and its parts (in shares
// of its box: from `back` to `front` along its length, 0 its back and 1 its front, `wide` of
// its width about its middle, from `bottom` to `top` of its height).
struct PartShare {
  double back = 0.0;
  double front = 1.0;
  double wide = 1.0;
  double bottom = 0.0;
  double top = 1.0;
};
struct Body {
  const char* name = "";
  double share = 1.0;
  double lengthby = 1.0;
  double heightby = 1.0;
  std::array<PartShare, 3> parts{};
  std::size_t count = 1;
};
// A kind's bodies, the first the one its solids have unless drawn otherwise.
std::span<const Body> bodiesof(Shape shape);

// The boxes a solid is made of, each a solid of Shape::box in the world: the solid's own box for
// Shape::box. Together they reach each face of the solid's box.
struct SolidParts {
  std::array<Solid, 3> boxes{};
  std::size_t count = 0;
  [[nodiscard]] const Solid* begin() const { return boxes.data(); }
  [[nodiscard]] const Solid* end() const { return boxes.data() + count; }
};
SolidParts partsof(const Solid& solid);

// A road user's kind: its shape, its name, KITTI's type and MOTChallenge's class for it (1
// pedestrian, 3 car, 4 bicycle, 5 motorbike: MOT17's classes, a cyclist a bicycle, every motor
// vehicle of four wheels or more a car), and its real dimensions in metres: the
// mean, and how far each may lie from it either way, a share of the mean.
struct KindSize {
  Shape shape = Shape::box;
  const char* name = "";  // as scene.json says it
  const char* kittitype = "";
  int motclass = 0;  // MOTChallenge's class
  double length = 0.0;
  double width = 0.0;
  double height = 0.0;
  double spread = 0.0;
};
// Every shape but the box, in Shape's order.
const std::array<KindSize, 7>& kindsizes();
const KindSize& kindsize(Shape shape);

// A solid of a kind standing at `base`, turned to `heading`: its body drawn by `seed` and `id` by
// the bodies' shares, and each of its dimensions within the kind's spread (its width within a
// third of it) times its body's, so that no two of a kind need be alike.
Solid solidofkind(Shape shape, std::uint32_t seed, int id, const Vector3& base, double heading);

// The solid's corners in the world: its underside front left, front right, back right and back
// left (left of its heading), then its top in the same order.
std::array<Vector3, 8> corners(const Solid& solid);

// How far along `direction` a ray from `origin` first meets the solid's shape (in multiples of
// the direction); nothing where it misses it, or meets it only behind the origin or around it.
std::optional<double> hit(const Solid& solid, const Vector3& origin, const Vector3& direction);

// A solid made ready for many rays: each of its boxes' base, axes (along its length, to its left)
// and half-sizes worked out once, the sines and cosines of its heading among them. A ray meets it
// where, and exactly as, it meets the solid.
struct ReadyBox {
  Vector3 base;
  Vector3 along;
  Vector3 left;
  std::array<double, 3> half{};  // half its length, width and height
};
struct ReadySolid {
  std::array<ReadyBox, 3> boxes{};
  std::size_t count = 0;
};
ReadySolid ready(const Solid& solid);
// What hit says of the solid, as a plain number: infinity where the ray misses it.
double firstmet(const ReadySolid& solid, const Vector3& origin, const Vector3& direction);
// Whether it meets the ray at all: firstmet without the nearest of its parts sought.
bool meets(const ReadySolid& solid, const Vector3& origin, const Vector3& direction);
Vector3 facenormal(const ReadySolid& solid, const Vector3& point);

// The outward normal of the face of the solid's shape a point of its surface lies on (of the
// nearest face of the nearest part, for a point off it), a unit vector in the world.
Vector3 facenormal(const Solid& solid, const Vector3& point);

// What a point of a road user's surface is made of: its paint, or glass (a car's windows all
// round its cabin, a van's and a truck's cab's, a bus's band of windows along its sides and its
// windscreen), a wheel's tyre or hub on a vehicle's sides, a lamp at its front or back, its
// dark trim (bumpers, grille and sills), a person's hair or trousers.
enum class Finish : std::uint8_t {
  paint,
  glass,
  tyre,
  hub,
  headlamp,
  taillamp,
  trim,
  hair,
  trousers
};

// What a point of a road user's surface shows: its face's outward normal, as facenormal has it,
// its finish, and the grain of its paint there (a factor about 1: the paint's shading by dents,
// dirt and its panels, fixed to the solid and so carried with it).
struct Surface {
  Vector3 normal;
  Finish finish = Finish::paint;
  double grain = 1.0;
};
Surface surfaceat(const Solid& shape, const ReadySolid& solid, const Vector3& point);

// The grey of each finish in full light, the paint's given: glass darker than any paint but
// black's; black tyres, grey hubs; a lamp's lens bright at the front and red, so dark in grey,
// at the back; trim darker than most paint; hair dark; trousers darker than the coat above.
inline constexpr double glassgrey = 40.0;
double finishgrey(Finish finish, double paint);

// A rectangle of the picture in its pixels, edges included.
struct PictureExtent {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

// The nearest a point may be in front of the camera to be projected, metres.
inline constexpr double nearplane = 0.1;

// The solid's whole extent in the picture, past the picture's edges too: that of its parts'
// corners' projections, of what is in front of the near plane; nothing where none of it is.
std::optional<PictureExtent> pictureextent(const Solid& solid, const Camera& camera);

// The solid's pose as KITTI's labels state it, in the camera's level coordinates.
struct KittiPose {
  double height = 0.0;  // dimensions, metres
  double width = 0.0;
  double length = 0.0;
  Vector3 location;        // the centre of its underside
  double rotationy = 0.0;  // its length's turn about the level y axis, 0 along x, in [-pi, pi)
  double alpha = 0.0;      // that turn as the camera sees it: less the direction to `location`
};
KittiPose kittipose(const Solid& solid, const Camera& camera);

}  // namespace scene
