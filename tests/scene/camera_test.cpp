// The traffic camera's geometry by routes of its own: the fixed sines and cosines against the C
// library's, a point carried from the world into the camera and the picture and back, the ground
// seen at a pixel lying on the ground and showing at that pixel, the horizon where its tilt puts
// it, the roll turning the picture; KITTI's calibration text and depth samples.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scene/camera.h"

namespace {

using scene::Camera;
using scene::CameraPose;
using scene::Point;
using scene::Vector3;

TEST(SteadyTrigonometry, AgreesWithTheLibraryToTheLastBitsOrSo) {
  EXPECT_EQ(scene::steadysin(0.0), 0.0);
  EXPECT_EQ(scene::steadycos(0.0), 1.0);
  for (int step = 0; step <= 3000; ++step) {
    const double angle = -20.0 + step * 0.0137;
    EXPECT_NEAR(scene::steadysin(angle), std::sin(angle), 1e-15) << angle;
    EXPECT_NEAR(scene::steadycos(angle), std::cos(angle), 1e-15) << angle;
  }
  // Each quarter turn, where the sign and the function change over.
  for (int quarter = -8; quarter <= 8; ++quarter) {
    const double angle = quarter * std::numbers::pi / 2.0;
    EXPECT_NEAR(scene::steadysin(angle), std::sin(angle), 1e-15) << quarter;
    EXPECT_NEAR(scene::steadycos(angle), std::cos(angle), 1e-15) << quarter;
  }
}

// Traffic cameras as they stand: on a pole looking along the road, on an overpass looking down
// it, at the roadside looking across, and oblique with a slight roll.
struct PoseCase {
  const char* name;
  CameraPose pose;  // cppcheck-suppress unusedStructMember
  // The horizontal field of view, radians.
  double view;  // cppcheck-suppress unusedStructMember
};

void PrintTo(const PoseCase& c, std::ostream* out) { *out << c.name; }

const scene::PictureSize vga{640, 480};

class Pose : public testing::TestWithParam<PoseCase> {
 protected:
  static Camera camera() { return {GetParam().pose, scene::intrinsicsfor(GetParam().view, vga)}; }
};

double distance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

TEST_P(Pose, CarriesPointsIntoThePictureAndBack) {
  const Camera cam = camera();
  for (const Vector3 world : {Vector3{30.0, 2.0, 0.0}, Vector3{80.0, -3.5, 1.5},
                              Vector3{12.0, 9.0, 4.0}, Vector3{-5.0, 40.0, 0.2}}) {
    const Vector3 there = cam.tocamera(world);
    EXPECT_LT(distance(cam.toworld(there), world), 1e-12);
    // The camera's axes are a rotation: distances from the camera are kept.
    EXPECT_NEAR(std::hypot(there.x, there.y, there.z), distance(world, GetParam().pose.position),
                1e-12);
    if (there.z > 0.0) {
      const Point seen = cam.project(there);
      EXPECT_LT(distance(cam.atdepth(seen, there.z), there), 1e-9);
    }
  }
}

TEST_P(Pose, TheGroundSeenAtAPixelIsOnTheGroundAndShowsThere) {
  const Camera cam = camera();
  int met = 0;
  for (int row = 0; row < vga.height; row += 37) {
    for (int column = 0; column < vga.width; column += 53) {
      const double u = column + 0.5;
      const double v = row + 0.5;
      const std::optional<Vector3> ground = cam.groundat({u, v});
      if (!ground) {
        continue;
      }
      ++met;
      EXPECT_GT(ground->z, 0.0);
      EXPECT_NEAR(cam.toworld(*ground).z, 0.0, 1e-9) << u << ", " << v;
      const Point seen = cam.project(*ground);
      EXPECT_NEAR(seen.x, u, 1e-9);
      EXPECT_NEAR(seen.y, v, 1e-9);
    }
  }
  EXPECT_GT(met, 20);
}

INSTANTIATE_TEST_SUITE_P(
    TrafficCameras, Pose,
    testing::Values(
        PoseCase{"pole_along_the_road", {{0.0, -4.0, 8.0}, 0.0, 0.25, 0.0}, 1.0},
        PoseCase{"overpass", {{0.0, 0.0, 6.5}, std::numbers::pi, 0.6, 0.0}, 0.9},
        PoseCase{"roadside_across", {{0.0, -12.0, 4.0}, std::numbers::pi / 2.0, 0.12, 0.0}, 1.2},
        PoseCase{"oblique_rolled", {{3.0, -8.0, 10.0}, 0.7, 0.35, 0.04}, 0.8}),
    [](const auto& test) { return std::string(test.param.name); });

// Level and unrolled, the horizon is the row cy - fy tan(tilt): rows below it meet the ground,
// rows above do not; the optical axis meets the ground at depth height / sin(tilt).
TEST(Camera, MeetsTheGroundBelowTheHorizonOnly) {
  const double tilt = 0.2;
  const Camera cam({{0.0, 0.0, 7.0}, 0.3, tilt, 0.0}, scene::intrinsicsfor(1.0, vga));
  const scene::Intrinsics& k = cam.intrinsics();
  const double horizon = k.cy - k.fy * std::tan(tilt);
  ASSERT_GT(horizon, 0.0);
  EXPECT_FALSE(cam.groundat({320.0, horizon - 0.01}).has_value());
  EXPECT_TRUE(cam.groundat({320.0, horizon + 0.01}).has_value());
  const std::optional<Vector3> axis = cam.groundat({k.cx, k.cy});
  ASSERT_TRUE(axis.has_value());
  EXPECT_NEAR(axis->z, 7.0 / std::sin(tilt), 1e-9);
  EXPECT_NEAR(axis->x, 0.0, 1e-12);
  EXPECT_NEAR(axis->y, 0.0, 1e-12);
  // Under the ground, or looking up, no ground is seen.
  EXPECT_FALSE(Camera({{0.0, 0.0, -1.0}, 0.0, 0.2, 0.0}, k).groundat({k.cx, k.cy}).has_value());
  EXPECT_FALSE(Camera({{0.0, 0.0, 5.0}, 0.0, -0.2, 0.0}, k).groundat({k.cx, k.cy}).has_value());
}

// A roll turns the camera about its axis: a point right of the axis moves up the picture as the
// camera turns clockwise.
TEST(Camera, RollTurnsThePicture) {
  const CameraPose level{{0.0, 0.0, 5.0}, 0.4, 0.3, 0.0};
  CameraPose rolled = level;
  rolled.roll = 0.25;
  const scene::Intrinsics k = scene::intrinsicsfor(1.0, vga);
  const Camera plain(level, k);
  const Camera turned(rolled, k);
  const Vector3 world = plain.toworld({1.0, 0.0, 10.0});
  const Vector3 there = turned.tocamera(world);
  EXPECT_NEAR(there.x, std::cos(0.25), 1e-12);
  EXPECT_NEAR(there.y, -std::sin(0.25), 1e-12);
  EXPECT_NEAR(there.z, 10.0, 1e-12);
}

TEST(Camera, IntrinsicsOfAFieldOfView) {
  const scene::Intrinsics k = scene::intrinsicsfor(std::numbers::pi / 2.0, vga);
  EXPECT_NEAR(k.fx, 320.0, 1e-12);
  EXPECT_EQ(k.fx, k.fy);
  EXPECT_EQ(k.cx, 320.0);
  EXPECT_EQ(k.cy, 240.0);
}

// The calibration's lines, each a name and its numbers.
std::vector<std::pair<std::string, std::vector<double>>> calibrationlines(const Camera& cam) {
  std::istringstream text(scene::kitticalibration(cam));
  std::vector<std::pair<std::string, std::vector<double>>> lines;
  for (std::string line; std::getline(text, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    std::vector<double> numbers;
    for (double value = 0.0; words >> value;) {
      numbers.push_back(value);
    }
    lines.emplace_back(name, numbers);
  }
  return lines;
}

// Level coordinates are the camera's turned by its tilt and roll; KITTI's P2 takes them to the
// picture where the camera shows the point (in KITTI's pixels, half a pixel up and left).
TEST_P(Pose, KittiProjectionOfLevelCoordinatesShowsWhereTheCameraDoes) {
  const Camera cam = camera();
  const auto lines = calibrationlines(cam);
  ASSERT_EQ(lines.size(), 7U);
  ASSERT_EQ(lines[2].first, "P2:");
  const std::vector<double>& p = lines[2].second;
  ASSERT_EQ(p.size(), 12U);
  const auto rotation = cam.levelrotation();
  for (const Vector3 world : {Vector3{30.0, 2.0, 0.0}, Vector3{80.0, -3.5, 1.5},
                              Vector3{12.0, 9.0, 4.0}, Vector3{-5.0, 40.0, 0.2}}) {
    const Vector3 level = cam.tolevel(world);
    EXPECT_NEAR(level.y, GetParam().pose.position.z - world.z, 1e-12);
    const Vector3 there = cam.tocamera(world);
    for (const auto& [axis, coordinate] :
         {std::pair{rotation[0], there.x}, {rotation[1], there.y}, {rotation[2], there.z}}) {
      EXPECT_NEAR(scene::dot(axis, level), coordinate, 1e-12);
    }
    if (there.z <= 0.0) {
      continue;
    }
    const double w = p[8] * level.x + p[9] * level.y + p[10] * level.z + p[11];
    const Point seen = cam.project(there);
    EXPECT_NEAR((p[0] * level.x + p[1] * level.y + p[2] * level.z + p[3]) / w, seen.x - 0.5, 1e-6);
    EXPECT_NEAR((p[4] * level.x + p[5] * level.y + p[6] * level.z + p[7]) / w, seen.y - 0.5, 1e-6);
  }
}

// A level camera's: seven lines, the projection K [I | 0] with KITTI's principal point, half a
// pixel up and left of this picture's.
TEST(Camera, KittiCalibrationOfALevelCamera) {
  const Camera cam({{0.0, 0.0, 6.0}, 0.8, 0.0, 0.0}, {500.0, 500.0, 320.0, 240.0});
  const std::vector<std::pair<std::string, std::vector<double>>> expected{
      {"P0:", {500, 0, 319.5, 0, 0, 500, 239.5, 0, 0, 0, 1, 0}},
      {"P1:", {500, 0, 319.5, 0, 0, 500, 239.5, 0, 0, 0, 1, 0}},
      {"P2:", {500, 0, 319.5, 0, 0, 500, 239.5, 0, 0, 0, 1, 0}},
      {"P3:", {500, 0, 319.5, 0, 0, 500, 239.5, 0, 0, 0, 1, 0}},
      {"R_rect", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"Tr_velo_cam", {0, -1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0}},
      {"Tr_imu_velo", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}};
  const auto lines = calibrationlines(cam);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].first, expected[k].first);
    ASSERT_EQ(lines[k].second.size(), expected[k].second.size()) << lines[k].first;
    for (std::size_t n = 0; n < lines[k].second.size(); ++n) {
      EXPECT_NEAR(lines[k].second[n], expected[k].second[n], 1e-12) << lines[k].first << " " << n;
    }
  }
}

TEST(Camera, KittiDepthSamples) {
  const struct {
    std::optional<double> metres;
    std::uint16_t sample;
  } cases[] = {
      {std::nullopt, 0},
      {0.0, 0},
      {-2.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {1e-9, 1},  // in front of the camera, however near: known
      {1.0, 256},
      {1.0 / 512.0, 1},  // half a step rounds up
      {10.0 + 1.4 / 256.0, 2561},
      {10.0 + 1.6 / 256.0, 2562},
      {65535.0 / 256.0, 65535},
      {65535.49 / 256.0, 65535},
      {65535.5 / 256.0, 0},  // past the largest
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scene::kittidepth(c.metres), c.sample) << c.metres.value_or(-1.0);
  }
}

}  // namespace
