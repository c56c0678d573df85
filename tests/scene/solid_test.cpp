// Solids of the world by routes of their own: corners where the dimensions put them, a ray's
// first meeting with the box on its surface and nowhere else, the picture extent holding every
// pixel whose ray meets the solid and no pixel well outside it, and KITTI's pose of a solid; the
// steady arc tangent against the C library's.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "scene/solid.h"

namespace {

using scene::Camera;
using scene::Solid;
using scene::Vector3;

constexpr double pi = std::numbers::pi;

TEST(SteadyArcTangent, AgreesWithTheLibrary) {
  for (int row = -40; row <= 40; ++row) {
    for (int column = -40; column <= 40; ++column) {
      const double y = row * 0.37;
      const double x = column * 0.53;
      EXPECT_NEAR(scene::steadyatan2(y, x), std::atan2(y, x), 1e-15) << y << ", " << x;
    }
  }
  // Signed zeros, as atan2 takes them.
  for (const auto& [y, x] : std::vector<std::pair<double, double>>{
           {0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}, {0.0, -2.0}, {-0.0, -2.0}}) {
    EXPECT_EQ(scene::steadyatan2(y, x), std::atan2(y, x)) << y << ", " << x;
    EXPECT_EQ(std::signbit(scene::steadyatan2(y, x)), std::signbit(std::atan2(y, x)));
  }
  for (const double angle : {-7.0, -pi, -1.0, 0.0, 1.0, pi - 1e-9, 4.0, 12.0}) {
    const double turned = scene::wrapped(angle);
    EXPECT_GE(turned, -pi);
    EXPECT_LT(turned, pi);
    EXPECT_NEAR(std::remainder(turned - angle, 2.0 * pi), 0.0, 1e-12) << angle;
  }
}

// A car 4.5 m long, 1.8 m wide and 1.5 m high, heading north-east from (10, 5).
const Solid car{{10.0, 5.0, 0.0}, pi / 4.0, 4.5, 1.8, 1.5};

TEST(Solid, CornersStandWhereItsDimensionsPutThem) {
  const auto points = scene::corners(car);
  const double reach = std::sqrt(2.25 * 2.25 + 0.9 * 0.9);
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(std::hypot(points[k].x - 10.0, points[k].y - 5.0), reach, 1e-12) << k;
    EXPECT_EQ(points[k].z, k < 4 ? 0.0 : 1.5) << k;
  }
  // The front left corner lies ahead along the heading and to its left.
  const double c = std::cos(pi / 4.0);
  EXPECT_NEAR(points[0].x, 10.0 + 2.25 * c - 0.9 * c, 1e-12);
  EXPECT_NEAR(points[0].y, 5.0 + 2.25 * c + 0.9 * c, 1e-12);
}

TEST(Solid, ARayMeetsItOnItsSurfaceFirst) {
  const struct {
    const char* what;
    Vector3 origin;
    Vector3 direction;
    std::optional<double> meets;
  } cases[] = {
      {"straight down onto its roof", {10.0, 5.0, 11.5}, {0.0, 0.0, -1.0}, 10.0},
      {"halved direction, twice the multiple", {10.0, 5.0, 11.5}, {0.0, 0.0, -0.5}, 20.0},
      {"along its length onto its back",
       {10.0 - 10.0 * std::cos(pi / 4.0), 5.0 - 10.0 * std::sin(pi / 4.0), 0.75},
       {std::cos(pi / 4.0), std::sin(pi / 4.0), 0.0},
       10.0 - 2.25},
      {"past its side", {0.0, 20.0, 0.75}, {1.0, 0.0, 0.0}, std::nullopt},
      {"over its roof", {0.0, 5.0, 1.6}, {1.0, 0.0, 0.0}, std::nullopt},
      {"away from it", {10.0, 5.0, 11.5}, {0.0, 0.0, 1.0}, std::nullopt},
      {"from inside it", {10.0, 5.0, 0.5}, {1.0, 0.0, 0.0}, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> meets = scene::hit(car, c.origin, c.direction);
    ASSERT_EQ(meets.has_value(), c.meets.has_value()) << c.what;
    if (meets) {
      EXPECT_NEAR(*meets, *c.meets, 1e-12) << c.what;
    }
  }
}

// A camera on a pole looking along the road at the car: the pixels whose rays meet it lie in its
// extent, and those rays meet it on its surface; a pixel a little outside the extent's corner
// misses.
TEST(Solid, ItsPictureExtentHoldsThePixelsThatSeeIt) {
  const Camera camera({{-20.0, 0.0, 8.0}, 0.2, 0.2, 0.0},
                      scene::intrinsicsfor(1.0, scene::PictureSize{640, 480}));
  const auto extent = scene::pictureextent(car, camera);
  ASSERT_TRUE(extent.has_value());
  int seen = 0;
  for (int row = 0; row < 480; row += 2) {
    for (int column = 0; column < 640; column += 2) {
      const scene::Point at{column + 0.5, row + 0.5};
      const Vector3 ray = camera.toworld(camera.atdepth(at, 1.0));
      const Vector3 direction{ray.x - camera.pose().position.x, ray.y - camera.pose().position.y,
                              ray.z - camera.pose().position.z};
      const std::optional<double> meets = scene::hit(car, camera.pose().position, direction);
      if (!meets) {
        continue;
      }
      ++seen;
      EXPECT_GE(at.x, extent->left);
      EXPECT_LE(at.x, extent->right);
      EXPECT_GE(at.y, extent->top);
      EXPECT_LE(at.y, extent->bottom);
      // On the surface: the point the depth gives projects back to the pixel.
      const scene::Point back = camera.project(camera.atdepth(at, *meets));
      EXPECT_NEAR(back.x, at.x, 1e-9);
      EXPECT_NEAR(back.y, at.y, 1e-9);
    }
  }
  EXPECT_GT(seen, 50);
  for (const auto& [u, v] : {std::pair{extent->left - 1.0, extent->top - 1.0},
                             {extent->right + 1.0, extent->bottom + 1.0}}) {
    const Vector3 ray = camera.toworld(camera.atdepth({u, v}, 1.0));
    const Vector3 direction{ray.x + 20.0, ray.y, ray.z - 8.0};
    EXPECT_FALSE(scene::hit(car, camera.pose().position, direction).has_value()) << u << ", " << v;
  }
}

// A solid the camera stands beside reaches past the picture; one behind it has no extent.
TEST(Solid, ItsExtentIsCutAtTheNearPlane) {
  const Camera camera({{0.0, 0.0, 1.0}, 0.0, 0.0, 0.0},
                      scene::intrinsicsfor(1.0, scene::PictureSize{640, 480}));
  const Solid beside{{1.0, -2.0, 0.0}, 0.0, 10.0, 2.0, 3.0};  // from 4 m behind to 6 m ahead
  const auto extent = scene::pictureextent(beside, camera);
  ASSERT_TRUE(extent.has_value());
  EXPECT_GT(extent->right, 640.0 * 10.0);  // its near end, 0.1 m ahead, far to the right
  EXPECT_LT(extent->left, 640.0);
  const Solid behind{{-10.0, 0.0, 0.0}, 0.0, 4.0, 2.0, 1.5};
  EXPECT_FALSE(scene::pictureextent(behind, camera).has_value());
}

TEST(Solid, KittiPoseInLevelCoordinates) {
  const Camera camera({{0.0, 0.0, 6.0}, 0.0, 0.3, 0.05},
                      scene::intrinsicsfor(1.0, scene::PictureSize{640, 480}));
  const struct {
    const char* what;
    double heading;
    Vector3 base;
    double rotationy;
    double alpha;
  } cases[] = {
      // Straight ahead on the level z axis: alpha is rotation_y.
      {"driving away", 0.0, {30.0, 0.0, 0.0}, -pi / 2.0, -pi / 2.0},
      {"coming towards", pi, {30.0, 0.0, 0.0}, pi / 2.0, pi / 2.0},
      {"crossing to the right", -pi / 2.0, {30.0, 0.0, 0.0}, 0.0, 0.0},
      // Ahead and to the right (level x 30): seen turned by the direction to it.
      {"to the right, crossing", -pi / 2.0, {30.0, -30.0, 0.0}, 0.0, -pi / 4.0},
  };
  for (const auto& c : cases) {
    const Solid solid{c.base, c.heading, 4.0, 1.8, 1.5};
    const scene::KittiPose pose = scene::kittipose(solid, camera);
    EXPECT_EQ(pose.height, 1.5);
    EXPECT_EQ(pose.width, 1.8);
    EXPECT_EQ(pose.length, 4.0);
    const Vector3 level = camera.tolevel(c.base);
    EXPECT_EQ(pose.location.x, level.x) << c.what;
    EXPECT_NEAR(pose.location.y, 6.0, 1e-12) << c.what;  // the camera's height below it
    EXPECT_NEAR(std::remainder(pose.rotationy - c.rotationy, 2.0 * pi), 0.0, 1e-12) << c.what;
    EXPECT_NEAR(std::remainder(pose.alpha - c.alpha, 2.0 * pi), 0.0, 1e-12) << c.what;
  }
}

// A point on each face of the car has that face's outward normal.
TEST(Solid, EachFaceHasItsOutwardNormal) {
  const double c = std::cos(pi / 4.0);
  const Vector3 along{c, c, 0.0};
  const Vector3 left{-c, c, 0.0};
  const auto on = [c](double ahead, double aside, double up) {
    return Vector3{10.0 + c * ahead - c * aside, 5.0 + c * ahead + c * aside, up};
  };
  const struct {
    const char* face;
    Vector3 point;
    Vector3 normal;
  } cases[] = {
      {"front", on(2.25, 0.3, 0.7), along},
      {"back", on(-2.25, -0.4, 1.1), {-along.x, -along.y, 0.0}},
      {"left", on(1.0, 0.9, 0.5), left},
      {"right", on(-1.5, -0.9, 0.2), {-left.x, -left.y, 0.0}},
      {"roof", on(0.5, 0.1, 1.5), {0.0, 0.0, 1.0}},
      {"underside", on(-0.5, 0.2, 0.0), {0.0, 0.0, -1.0}},
  };
  for (const auto& k : cases) {
    const Vector3 normal = scene::facenormal(car, k.point);
    EXPECT_NEAR(normal.x, k.normal.x, 1e-12) << k.face;
    EXPECT_NEAR(normal.y, k.normal.y, 1e-12) << k.face;
    EXPECT_NEAR(normal.z, k.normal.z, 1e-12) << k.face;
  }
}

}  // namespace
