#include "scene/solid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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

std::optional<double> hit(const Solid& solid, const Vector3& origin, const Vector3& direction) {
  // In the solid's own axes, from its centre: the ray between each pair of opposite faces.
  const Axes axes = axesof(solid);
  const Vector3 from{origin.x - solid.base.x, origin.y - solid.base.y,
                     origin.z - solid.base.z - solid.height / 2.0};
  const std::array<double, 3> start{dot(from, axes.along), dot(from, axes.left), from.z};
  const std::array<double, 3> step{dot(direction, axes.along), dot(direction, axes.left),
                                   direction.z};
  const std::array<double, 3> half{solid.length / 2.0, solid.width / 2.0, solid.height / 2.0};
  double enters = -std::numeric_limits<double>::infinity();
  double leaves = std::numeric_limits<double>::infinity();
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (step[axis] == 0.0) {
      if (std::fabs(start[axis]) > half[axis]) {
        return std::nullopt;  // alongside the faces, outside them
      }
      continue;
    }
    const double near = (-half[axis] - start[axis]) / step[axis];
    const double far = (half[axis] - start[axis]) / step[axis];
    enters = std::max(enters, std::min(near, far));
    leaves = std::min(leaves, std::max(near, far));
  }
  if (enters > leaves || !(enters > 0.0)) {
    return std::nullopt;
  }
  return enters;
}

Vector3 facenormal(const Solid& solid, const Vector3& point) {
  const Axes axes = axesof(solid);
  const Vector3 from = minus(point, solid.base);
  const double along = dot(from, axes.along);
  const double left = dot(from, axes.left);
  // How far the point is from each face's plane: front, back, left, right, top, underside.
  const std::array<std::pair<double, Vector3>, 6> faces{{
      {std::fabs(solid.length / 2.0 - along), axes.along},
      {std::fabs(solid.length / 2.0 + along), times(axes.along, -1.0)},
      {std::fabs(solid.width / 2.0 - left), axes.left},
      {std::fabs(solid.width / 2.0 + left), times(axes.left, -1.0)},
      {std::fabs(solid.height - from.z), {0.0, 0.0, 1.0}},
      {std::fabs(from.z), {0.0, 0.0, -1.0}},
  }};
  return std::min_element(faces.begin(), faces.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; })
      ->second;
}

std::optional<PictureExtent> pictureextent(const Solid& solid, const Camera& camera) {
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
