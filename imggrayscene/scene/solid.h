// A solid of the world as a traffic camera sees it: a box standing on the ground, turned to its
// heading, of its kind's real dimensions. Where a ray from the camera first meets it (a pixel's
// depth), its full extent in the picture (reaching past the picture's edge, as MOT's boxes do),
// and its pose as KITTI's labels state it.
#pragma once

#include <array>
#include <optional>
#include <utility>

#include "scene/camera.h"

namespace scene {

struct Solid {
  Vector3 base;          // the centre of its underside, world metres
  double heading = 0.0;  // the direction its length points, radians from +X towards +Y
  double length = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// The solid's corners in the world: its underside front left, front right, back right and back
// left (left of its heading), then its top in the same order.
std::array<Vector3, 8> corners(const Solid& solid);

// How far along `direction` a ray from `origin` first meets the solid (in multiples of the
// direction); nothing where it misses it, or meets it only behind the origin or around it.
std::optional<double> hit(const Solid& solid, const Vector3& origin, const Vector3& direction);

// The outward normal of the solid's face a point of its surface lies on (of the nearest face,
// for a point off it), a unit vector in the world.
Vector3 facenormal(const Solid& solid, const Vector3& point);

// A rectangle of the picture in its pixels, edges included.
struct PictureExtent {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

// The nearest a point may be in front of the camera to be projected, metres.
inline constexpr double nearplane = 0.1;

// The solid's whole extent in the picture, past the picture's edges too: that of its corners'
// projections, of the part in front of the near plane; nothing where none of it is.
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
