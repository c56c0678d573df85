// Solids of the world by routes of their own: corners where the dimensions put them, a ray's
// first meeting with the box on its surface and nowhere else, the picture extent holding every
// pixel whose ray meets the solid and no pixel well outside it, and KITTI's pose of a solid; the
// steady arc tangent against the C library's. Road users' shapes: parts that fill their box, rays
// that meet the shape and not the empty room of its box, each part's faces, and sizes that vary
// within a kind about KITTI's means.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ownframe.h"
#include "scene/solid.h"

namespace {

using scenetest::ownof;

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

// Every shape in each of its bodies, as a solid of its kind's mean size (the box as the car
// above), turned and standing off the origin.
std::vector<Solid> everyshape() {
  std::vector<Solid> all{car};
  for (const scene::KindSize& kind : scene::kindsizes()) {
    for (std::size_t body = 0; body < scene::bodiesof(kind.shape).size(); ++body) {
      all.push_back({{-3.0, 7.0, 0.0},
                     2.0,
                     kind.length,
                     kind.width,
                     kind.height,
                     kind.shape,
                     static_cast<std::uint8_t>(body)});
    }
  }
  return all;
}

TEST(Shapes, PartsFillTheirBoxToEveryFace) {
  for (const Solid& solid : everyshape()) {
    const auto shape = static_cast<int>(solid.shape);
    Vector3 low{1e9, 1e9, 1e9};
    Vector3 high{-1e9, -1e9, -1e9};
    for (const Solid& part : scene::partsof(solid)) {
      EXPECT_EQ(part.shape, scene::Shape::box) << shape;
      for (const Vector3& corner : scene::corners(part)) {
        const Vector3 own = ownof(solid, corner);
        low = {std::min(low.x, own.x), std::min(low.y, own.y), std::min(low.z, own.z)};
        high = {std::max(high.x, own.x), std::max(high.y, own.y), std::max(high.z, own.z)};
      }
    }
    EXPECT_NEAR(low.x, -solid.length / 2.0, 1e-12) << shape;
    EXPECT_NEAR(high.x, solid.length / 2.0, 1e-12) << shape;
    EXPECT_NEAR(low.y, -solid.width / 2.0, 1e-12) << shape;
    EXPECT_NEAR(high.y, solid.width / 2.0, 1e-12) << shape;
    EXPECT_NEAR(low.z, 0.0, 1e-12) << shape;
    EXPECT_NEAR(high.z, solid.height, 1e-12) << shape;
  }
}

// A car of 4 x 1.8 x 1.5 m along +X: its body 0.9 m high, its cabin 0.9 to 1.5 m high, from 1.12 m
// behind its middle to 0.88 m ahead, 0.828 m to either side. Rays past the bonnet and beside the
// cabin meet its box but not the car; the box whole meets them all at its faces.
TEST(Shapes, ARayMeetsTheShapeNotItsBox) {
  const Solid box{{0.0, 0.0, 0.0}, 0.0, 4.0, 1.8, 1.5};
  Solid shaped = box;
  shaped.shape = scene::Shape::car;
  const struct {
    const char* ray;
    Vector3 origin;
    Vector3 direction;
    std::optional<double> box;
    std::optional<double> car;
  } cases[] = {
      {"at the cabin's back", {-10.0, 0.0, 1.2}, {1.0, 0.0, 0.0}, 8.0, 8.88},
      {"beside the cabin", {-10.0, 0.86, 1.2}, {1.0, 0.0, 0.0}, 8.0, std::nullopt},
      {"at the body's back", {-10.0, 0.0, 0.5}, {1.0, 0.0, 0.0}, 8.0, 8.0},
      {"down onto the bonnet", {1.5, 0.0, 10.0}, {0.0, 0.0, -1.0}, 8.5, 9.1},
      {"down onto the roof", {0.0, 0.3, 10.0}, {0.0, 0.0, -1.0}, 8.5, 8.5},
      {"over the bonnet at the windscreen", {10.0, 0.0, 1.2}, {-1.0, 0.0, 0.0}, 8.0, 9.12},
      {"above it all", {-10.0, 0.0, 1.6}, {1.0, 0.0, 0.0}, std::nullopt, std::nullopt},
  };
  for (const auto& k : cases) {
    for (const auto& [solid, expected] : {std::pair{box, k.box}, std::pair{shaped, k.car}}) {
      const std::optional<double> met = scene::hit(solid, k.origin, k.direction);
      ASSERT_EQ(met.has_value(), expected.has_value()) << k.ray;
      if (expected) {
        EXPECT_NEAR(*met, *expected, 1e-12) << k.ray;
      }
    }
  }
}

// On that car, a point of each part's faces has the face's outward normal.
TEST(Shapes, EachPartsFacesHaveTheirOutwardNormals) {
  const Solid shaped{{0.0, 0.0, 0.0}, 0.0, 4.0, 1.8, 1.5, scene::Shape::car};
  const struct {
    const char* face;
    Vector3 point;
    Vector3 normal;
  } cases[] = {
      {"the cabin's back", {-1.12, 0.1, 1.2}, {-1.0, 0.0, 0.0}},
      {"the windscreen", {0.88, -0.2, 1.3}, {1.0, 0.0, 0.0}},
      {"the bonnet", {1.5, 0.4, 0.9}, {0.0, 0.0, 1.0}},
      {"the boot", {-1.6, -0.3, 0.9}, {0.0, 0.0, 1.0}},
      {"the roof", {0.0, 0.3, 1.5}, {0.0, 0.0, 1.0}},
      {"the cabin's left", {-0.4, 0.828, 1.1}, {0.0, 1.0, 0.0}},
      {"the body's right", {1.7, -0.9, 0.4}, {0.0, -1.0, 0.0}},
      {"the body's front", {2.0, 0.5, 0.3}, {1.0, 0.0, 0.0}},
  };
  for (const auto& k : cases) {
    const Vector3 normal = scene::facenormal(shaped, k.point);
    EXPECT_NEAR(normal.x, k.normal.x, 1e-12) << k.face;
    EXPECT_NEAR(normal.y, k.normal.y, 1e-12) << k.face;
    EXPECT_NEAR(normal.z, k.normal.z, 1e-12) << k.face;
  }
}

// What each point of a road user shows: a car's windows all round its cabin but its pillars and
// roof, a van's cab at the front of its box, a truck's cab's upper part, a bus's band along its
// sides and its windscreen; each vehicle's wheels on its sides, its headlamps and grille at the
// front, its tail lamps at the back, its bumpers and sills dark; a person's trousers and hair,
// its coat the paint. A point's normal is facenormal's either way, and only a vehicle's paint has
// grain.
TEST(Shapes, EachPointShowsItsFinish) {
  using scene::Finish;
  using scene::Shape;
  const Solid acar{{0.0, 0.0, 0.0}, 0.0, 4.0, 1.8, 1.5, Shape::car};
  const Solid avan{{0.0, 0.0, 0.0}, 0.0, 5.0, 2.0, 2.2, Shape::van};
  const Solid atruck{{0.0, 0.0, 0.0}, 0.0, 10.0, 2.5, 3.5, Shape::truck};
  const Solid abus{{0.0, 0.0, 0.0}, 0.0, 12.0, 2.5, 3.2, Shape::bus};
  const Solid amotorbike{{0.0, 0.0, 0.0}, 0.0, 2.1, 0.8, 1.5, Shape::motorbike};
  const Solid aperson{{0.0, 0.0, 0.0}, 0.0, 0.8, 0.6, 1.75, Shape::person};
  const struct {
    const char* where;
    const Solid& solid;
    Vector3 point;
    Finish finish;
  } cases[] = {
      {"a car's side window", acar, {-0.12, 0.828, 1.2}, Finish::glass},
      {"a car's windscreen", acar, {0.88, 0.0, 1.2}, Finish::glass},
      {"a car's rear window", acar, {-1.12, -0.3, 1.2}, Finish::glass},
      {"a car's windscreen pillar", acar, {0.88, 0.8, 1.2}, Finish::paint},
      {"a car's roof", acar, {-0.12, 0.0, 1.5}, Finish::paint},
      {"a car's door below the window", acar, {0.0, 0.9, 0.45}, Finish::paint},
      {"a car's bonnet", acar, {1.5, 0.4, 0.9}, Finish::paint},
      {"a car's front tyre", acar, {1.24, 0.9, 0.05}, Finish::tyre},
      {"a car's rear hub", acar, {-1.32, -0.9, 0.31}, Finish::hub},
      {"a car's side between its wheels", acar, {0.0, -0.9, 0.3}, Finish::paint},
      {"a car's sill", acar, {0.0, 0.9, 0.1}, Finish::trim},
      {"a car's headlamp", acar, {2.0, 0.7, 0.7}, Finish::headlamp},
      {"a car's grille", acar, {2.0, 0.1, 0.7}, Finish::trim},
      {"a car's front bumper", acar, {2.0, 0.1, 0.2}, Finish::trim},
      {"a car's tail lamp", acar, {-2.0, -0.7, 0.7}, Finish::taillamp},
      {"a car's boot between its lamps", acar, {-2.0, 0.1, 0.7}, Finish::paint},
      {"a van's windscreen", avan, {1.6, 0.0, 1.65}, Finish::glass},
      {"a van's cab side window", avan, {0.985, 1.0, 1.65}, Finish::glass},
      {"a van's load side", avan, {-1.475, 1.0, 1.65}, Finish::paint},
      {"a van's headlamp", avan, {2.5, -0.8, 0.8}, Finish::headlamp},
      {"a truck's windscreen", atruck, {5.0, 0.0, 2.08}, Finish::glass},
      {"a truck's cab door below it", atruck, {4.0, 1.2, 1.0}, Finish::paint},
      {"a truck's cargo box", atruck, {0.0, 1.25, 2.5}, Finish::paint},
      {"a truck's middle axle's tyre", atruck, {-2.5, 1.0, 0.2}, Finish::tyre},
      {"a truck's headlamp on its cab", atruck, {5.0, 1.0, 1.0}, Finish::headlamp},
      {"a bus's side window", abus, {0.0, 1.25, 2.08}, Finish::glass},
      {"a bus's side below them", abus, {0.0, -1.25, 0.8}, Finish::paint},
      {"a bus's back", abus, {-6.0, 0.0, 2.08}, Finish::paint},
      {"a motorbike's headlamp", amotorbike, {1.05, 0.0, 0.9}, Finish::headlamp},
      {"a motorbike's rider's chest", amotorbike, {0.42, 0.0, 0.9}, Finish::paint},
      {"a motorbike's front tyre", amotorbike, {0.76, 0.18, 0.04}, Finish::tyre},
      {"a person's body", aperson, {0.0, 0.3, 1.2}, Finish::paint},
      {"a person's legs", aperson, {0.0, 0.21, 0.5}, Finish::trousers},
      {"a person's head", aperson, {0.0, 0.135, 1.7}, Finish::hair},
  };
  for (const auto& k : cases) {
    const scene::ReadySolid ready = scene::ready(k.solid);
    const scene::Surface surface = scene::surfaceat(k.solid, ready, k.point);
    EXPECT_EQ(surface.finish, k.finish) << k.where;
    if (k.finish != Finish::paint) {
      EXPECT_EQ(surface.grain, 1.0) << k.where;
    } else {
      EXPECT_NEAR(surface.grain, 1.0, 0.05) << k.where;
    }
    const Vector3 normal = scene::facenormal(k.solid, k.point);
    EXPECT_EQ(surface.normal.x, normal.x) << k.where;
    EXPECT_EQ(surface.normal.y, normal.y) << k.where;
    EXPECT_EQ(surface.normal.z, normal.z) << k.where;
  }
}

// Every shape seen by a camera on a pole: the pixels whose rays meet it lie in its extent, which
// they reach to within a pixel and a half on every side within the picture (the extent is the
// shape's, not its box's, where they differ).
TEST(Shapes, TheirPictureExtentIsThatOfThePixelsThatSeeThem) {
  const scene::PictureSize size{640, 480};
  for (Solid solid : everyshape()) {
    solid.base = {12.0, 1.0, 0.0};
    const auto shape = static_cast<int>(solid.shape);
    const Camera camera({{0.0, -4.0, 6.0}, 0.35, 0.35, 0.0}, scene::intrinsicsfor(1.0, size));
    const auto extent = scene::pictureextent(solid, camera);
    ASSERT_TRUE(extent.has_value()) << shape;
    scene::PictureExtent seen{1e9, 1e9, -1e9, -1e9};
    for (int row = 0; row < size.height; ++row) {
      for (int column = 0; column < size.width; ++column) {
        const scene::Point at{column + 0.5, row + 0.5};
        const Vector3 ray = camera.toworld(camera.atdepth(at, 1.0));
        const Vector3 direction{ray.x - camera.pose().position.x, ray.y - camera.pose().position.y,
                                ray.z - camera.pose().position.z};
        if (scene::hit(solid, camera.pose().position, direction)) {
          seen = {std::min(seen.left, at.x), std::min(seen.top, at.y), std::max(seen.right, at.x),
                  std::max(seen.bottom, at.y)};
        }
      }
    }
    ASSERT_LT(seen.left, seen.right) << shape;
    EXPECT_GE(seen.left, extent->left) << shape;
    EXPECT_LE(seen.right, extent->right) << shape;
    EXPECT_GE(seen.top, extent->top) << shape;
    EXPECT_LE(seen.bottom, extent->bottom) << shape;
    // Within the picture (a bus reaches past its left edge), a corner's sliver may lie between
    // pixel centres.
    EXPECT_LT(seen.left - std::max(extent->left, 0.0), 1.5) << shape;
    EXPECT_LT(std::min(extent->right, size.width - 1.0) - seen.right, 1.5) << shape;
    EXPECT_LT(seen.top - std::max(extent->top, 0.0), 1.5) << shape;
    EXPECT_LT(std::min(extent->bottom, size.height - 1.0) - seen.bottom, 1.5) << shape;
  }
}

// Of each kind, many drawn: every dimension within the kind's spread of its mean and using it (the
// width a third of it), the mean near the kind's, the same solid for the same seed and id, another
// for another seed; each body of the kind by its share, its length and height its own multiple of
// what the kind draws.
TEST(Kinds, SizesVaryWithinTheirKind) {
  for (const scene::KindSize& kind : scene::kindsizes()) {
    const auto shape = static_cast<int>(kind.shape);
    EXPECT_EQ(&scene::kindsize(kind.shape), &kind) << shape;
    const std::span<const scene::Body> bodies = scene::bodiesof(kind.shape);
    std::vector<int> bodycounts(bodies.size());
    std::vector<std::array<double, 3>> drawn;
    for (int id = 1; id <= 400; ++id) {
      const Solid solid = scene::solidofkind(kind.shape, 17U, id, {1.0, 2.0, 0.0}, 0.5);
      EXPECT_EQ(solid.shape, kind.shape);
      ASSERT_LT(solid.body, bodies.size()) << shape;
      ++bodycounts[solid.body];
      // As the kind draws it, before its body's own proportions.
      const scene::Body& body = bodies[solid.body];
      drawn.push_back({solid.length / body.lengthby, solid.width, solid.height / body.heightby});
      const Solid again = scene::solidofkind(kind.shape, 17U, id, {1.0, 2.0, 0.0}, 0.5);
      EXPECT_EQ(again.length, solid.length);
      EXPECT_EQ(again.width, solid.width);
      EXPECT_EQ(again.height, solid.height);
    }
    EXPECT_NE(scene::solidofkind(kind.shape, 18U, 1, {}, 0.0).length,
              scene::solidofkind(kind.shape, 17U, 1, {}, 0.0).length)
        << shape;
    // Each body by its share of the kind, the shares together the whole.
    double shares = 0.0;
    for (std::size_t k = 0; k < bodies.size(); ++k) {
      shares += bodies[k].share;
      EXPECT_NEAR(bodycounts[k] / 400.0, bodies[k].share, 0.06) << bodies[k].name;
    }
    EXPECT_NEAR(shares, 1.0, 1e-12) << shape;
    const std::array<double, 3> means{kind.length, kind.width, kind.height};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const double spread = axis == 1 ? kind.spread / 3.0 : kind.spread;
      double low = 1e9;
      double high = 0.0;
      double sum = 0.0;
      for (const auto& each : drawn) {
        low = std::min(low, each[axis]);
        high = std::max(high, each[axis]);
        sum += each[axis];
      }
      EXPECT_GE(low, means[axis] * (1.0 - spread)) << shape << " axis " << axis;
      EXPECT_LE(high, means[axis] * (1.0 + spread)) << shape << " axis " << axis;
      EXPECT_GT(high - low, means[axis] * spread) << shape << " axis " << axis;
      EXPECT_NEAR(sum / static_cast<double>(drawn.size()), means[axis], means[axis] * spread / 5.0)
          << shape << " axis " << axis;
    }
  }
}

}  // namespace
