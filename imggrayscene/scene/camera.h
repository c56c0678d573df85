// A pinhole camera above a ground plane, as a traffic camera on a pole, a gantry or a bridge
// stands: where it is and how it looks (height, heading, tilt, roll), its focal length, and the
// geometry between the world, the camera's own coordinates (as KITTI states them: x right, y
// down, z forward, the depth) and the picture. KITTI's calibration file and depth samples of a
// camera. Every number is the same on every machine: the angles' sines and cosines come from a
// fixed polynomial, not the C library's, whose last bit differs between implementations.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "scene/picture.h"

namespace scene {

// A point or a direction in metres.
struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Defined here, as the camera's projections below are, so that the world's renderer, which asks
// for them at every sample, inlines them.
inline double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 plus(const Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 minus(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 times(const Vector3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

// sin and cos of an angle in radians, within 1e-15 of the true values for angles of up to a
// few turns, and the same bits on every IEEE machine.
double steadysin(double angle);
double steadycos(double angle);
// atan2(y, x) in [-pi, pi], within 1e-15 of the true value, as steady.
double steadyatan2(double y, double x);
// An angle in radians taken into [-pi, pi).
double wrapped(double angle);

// Where a camera stands and where it looks, in the world's metres: X east, Y north, Z up, the
// ground at Z = 0.
struct CameraPose {
  Vector3 position;      // the optical centre
  double heading = 0.0;  // the direction it looks in, radians from +X towards +Y
  double tilt = 0.0;     // radians below the horizon
  double roll = 0.0;     // radians about the optical axis, the picture turned clockwise
};

// The picture's geometry, in its pixels: u to the right and v down from the top left corner of
// the picture, pixel (c, r) covering [c, c + 1) x [r, r + 1), its centre (c + 0.5, r + 0.5).
struct Intrinsics {
  double fx = 0.0;  // focal length, pixels
  double fy = 0.0;
  double cx = 0.0;  // the principal point
  double cy = 0.0;
};

// Square pixels of a horizontal field of view (radians) at a picture size, the principal point
// at the picture's centre.
Intrinsics intrinsicsfor(double horizontalview, const PictureSize& size);

class Camera {
 public:
  Camera(const CameraPose& pose, const Intrinsics& intrinsics);

  // A world point in the camera's coordinates, and back.
  [[nodiscard]] Vector3 tocamera(const Vector3& world) const;
  // A world point in the camera's level coordinates: at the camera, x right of its heading, y
  // straight down, z along its heading on the level. KITTI's labels state objects in these
  // (its cameras stand level), and its projection matrices take them into the picture.
  [[nodiscard]] Vector3 tolevel(const Vector3& world) const;
  // The rotation from level coordinates to the camera's: row i is the camera's axis i (x, y, z)
  // in level coordinates.
  [[nodiscard]] std::array<Vector3, 3> levelrotation() const;
  [[nodiscard]] Vector3 toworld(const Vector3& camera) const;
  // Where a point in the camera's coordinates, in front of it (z > 0), shows in the picture.
  [[nodiscard]] Point project(const Vector3& camera) const;
  // The point in the camera's coordinates at depth `depth` seen at picture point p.
  [[nodiscard]] Vector3 atdepth(Point p, double depth) const;
  // The direction in the world of the ray from the camera through picture point p, of length
  // 1 in depth: a point along it at a multiple of it lies at that depth.
  [[nodiscard]] Vector3 rayat(Point p) const;
  // The ground seen at picture point p, in the camera's coordinates; nothing where the ray
  // through p does not meet the ground in front of the camera (at or above the horizon).
  [[nodiscard]] std::optional<Vector3> groundat(Point p) const;

  [[nodiscard]] const CameraPose& pose() const { return pose_; }
  [[nodiscard]] const Intrinsics& intrinsics() const { return intrinsics_; }

 private:
  CameraPose pose_;
  Intrinsics intrinsics_;
  // The camera's axes in the world.
  Vector3 right_;
  Vector3 down_;
  Vector3 forward_;
  // And its level axes.
  Vector3 levelright_;
  Vector3 levelforward_;
};

inline Vector3 Camera::tocamera(const Vector3& world) const {
  const Vector3 offset = minus(world, pose_.position);
  return {dot(offset, right_), dot(offset, down_), dot(offset, forward_)};
}

inline Vector3 Camera::toworld(const Vector3& camera) const {
  return plus(pose_.position, plus(plus(times(right_, camera.x), times(down_, camera.y)),
                                   times(forward_, camera.z)));
}

inline Point Camera::project(const Vector3& camera) const {
  return {intrinsics_.fx * camera.x / camera.z + intrinsics_.cx,
          intrinsics_.fy * camera.y / camera.z + intrinsics_.cy};
}

inline Vector3 Camera::atdepth(Point p, double depth) const {
  return {(p.x - intrinsics_.cx) / intrinsics_.fx * depth,
          (p.y - intrinsics_.cy) / intrinsics_.fy * depth, depth};
}

inline Vector3 Camera::rayat(Point p) const {
  return minus(toworld(atdepth(p, 1.0)), pose_.position);
}

inline std::optional<Vector3> Camera::groundat(Point p) const {
  // The ray's direction at depth 1, in the world: it meets the ground where it falls the
  // camera's height.
  const Vector3 ray = atdepth(p, 1.0);
  const double fall =
      -(right_.z * ray.x + down_.z * ray.y + forward_.z * ray.z);  // per metre of depth
  if (pose_.position.z <= 0.0 || !(fall > 0.0)) {
    return std::nullopt;
  }
  return atdepth(p, pose_.position.z / fall);
}

// The camera's calibration as a file of KITTI tracking's calib/ states it: P0 to P3 its
// projection of level coordinates (tolevel) into the picture, K [R | 0] with R its tilt and roll
// (one camera: all four alike; the principal point in KITTI's pixels, whose centres are whole
// numbers), R_rect the identity, Tr_velo_cam a level laser scanner's axes (x forward, y left,
// z up) at the camera, Tr_imu_velo the identity.
std::string kitticalibration(const Camera& camera);

// A depth's sample in a depth map as KITTI's depth maps store it (16-bit, metres x 256): the
// nearest step, at least 1 for any depth in front of the camera; 0 where the depth is unknown,
// none (not in front of the camera) or past the largest, 65535 / 256 m.
// Inline: every pixel of every frame asks it.
inline std::uint16_t kittidepth(std::optional<double> metres) {
  constexpr double steps = 256.0;
  constexpr double largest = 65535.0;
  if (!metres || !(*metres > 0.0)) {
    return 0;
  }
  const double step = std::floor(*metres * steps + 0.5);
  if (step > largest) {
    return 0;
  }
  return static_cast<std::uint16_t>(std::max(1.0, step));
}

}  // namespace scene
