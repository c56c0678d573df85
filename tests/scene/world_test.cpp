// A world's truth by routes of its own: a pixel's depth puts its point on the surface of the solid
// its id names (or on the open ground, or the sky where the ray meets neither); ids lie within
// their solids' extents; motion as a pinhole camera's geometry gives it in closed form for a solid
// coming straight at a level camera and for one crossing its view; a point that leaves the picture
// keeps its motion, unseen; a point a nearer solid moves in front of is unseen, and the pixel it
// lands on shows that solid; shadows where the sun casts each box's outline on the ground; change
// labels on what moves and its shadow, never on a parked vehicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "ownframe.h"
#include "scene/noise.h"
#include "scene/world.h"

namespace {

using scenetest::ownof;

using scene::Camera;
using scene::MovingSolid;
using scene::Point;
using scene::Solid;
using scene::Vector3;
using scene::World;

constexpr double pi = std::numbers::pi;
const scene::PictureSize small{160, 120};

// A camera on a pole over a road along +X: a car driving away, a van coming, a truck crossing,
// and a motorbike near the left edge riding out of the picture.
World road() {
  return {Camera({{0.0, 0.0, 8.0}, 0.0, 0.25, 0.0}, scene::intrinsicsfor(1.0, small)),
          {MovingSolid{1, {{30.0, -2.0, 0.0}, 0.0, 4.5, 1.8, 1.5}, {1.2, 0.0, 0.0}},
           MovingSolid{2, {{45.0, 3.0, 0.0}, pi, 5.5, 2.0, 2.4}, {-0.8, 0.0, 0.0}},
           MovingSolid{3, {{26.0, -12.0, 0.0}, pi / 2.0, 10.0, 2.5, 3.5}, {0.0, 0.9, 0.0}},
           MovingSolid{4, {{20.0, 9.0, 0.0}, pi / 2.0, 2.0, 0.8, 1.4}, {0.0, 1.5, 0.0}}},
          {0.0, 0.0, 1.0},
          {}};
}

// A point's place in a solid's own box: how far inside each pair of faces (0 on a face).
double depthinside(const Solid& solid, const Vector3& point) {
  const Vector3 own = ownof(solid, point);
  return std::min({solid.length / 2.0 - std::fabs(own.x), solid.width / 2.0 - std::fabs(own.y),
                   own.z, solid.height - own.z});
}

TEST(World, DepthPutsEachPointOnWhatItsIdNames) {
  const World world = road();
  for (const double moment : {0.0, 5.0}) {
    const scene::WorldView seen = scene::view(world, moment, small);
    int onsolids = 0;
    for (int row = 0; row < small.height; ++row) {
      for (int column = 0; column < small.width; ++column) {
        const std::size_t i = scene::pixelat(column, row, small.width);
        const Point p{column + 0.5, row + 0.5};
        if (seen.depth[i] == 0.0) {
          EXPECT_EQ(seen.ids[i], 0);
          EXPECT_FALSE(world.camera.groundat(p).has_value()) << column << ", " << row;
          continue;
        }
        const Vector3 point = world.camera.toworld(world.camera.atdepth(p, seen.depth[i]));
        if (seen.ids[i] == 0) {
          EXPECT_NEAR(point.z, 0.0, 1e-9) << column << ", " << row;
          for (const MovingSolid& solid : world.solids) {
            EXPECT_LT(depthinside(solid.at(moment), point), 1e-9);
          }
          continue;
        }
        ++onsolids;
        const Solid solid = world.solids[seen.ids[i] - 1U].at(moment);
        EXPECT_NEAR(depthinside(solid, point), 0.0, 1e-7) << column << ", " << row;
        const auto extent = scene::pictureextent(solid, world.camera);
        ASSERT_TRUE(extent.has_value());
        EXPECT_TRUE(p.x >= extent->left && p.x <= extent->right && p.y >= extent->top &&
                    p.y <= extent->bottom)
            << "solid " << seen.ids[i];
      }
    }
    EXPECT_GT(onsolids, 200) << moment;
  }
}

// A level camera looking along +X at a solid whose face is square to it. Coming straight at the
// camera by v a moment, a point of the face at depth z moves from the principal point by
// (p - c) v / (z - v); crossing by v along the camera's x, by fx v / z.
TEST(World, MotionIsThePinholesInClosedForm) {
  const Camera level({{0.0, 0.0, 1.5}, 0.0, 0.0, 0.0}, scene::intrinsicsfor(1.0, small));
  const scene::Intrinsics& k = level.intrinsics();
  const struct {
    const char* what;
    Vector3 velocity;
  } cases[] = {{"coming at it", {-1.5, 0.0, 0.0}}, {"crossing", {0.0, -0.7, 0.0}}};
  for (const auto& c : cases) {
    // Its face towards the camera at x = 20 - 2 = 18 m.
    const World world{level,
                      {MovingSolid{1, {{20.0, 0.5, 0.0}, 0.0, 4.0, 6.0, 3.0}, c.velocity}},
                      {0.0, 0.0, 1.0},
                      {}};
    const scene::WorldView seen = scene::view(world, 0.0, small);
    const scene::WorldMotion moved = scene::motion(world, seen, 1.0);
    int checked = 0;
    for (std::size_t i = 0; i < seen.ids.size(); ++i) {
      if (seen.ids[i] != 1 || std::fabs(seen.depth[i] - 18.0) > 1e-9) {
        continue;  // the ground, or the solid's sides and top
      }
      const std::size_t width = 160;
      const Point p{static_cast<double>(i % width) + 0.5,
                    std::floor(static_cast<double>(i) / width) + 0.5};
      const double z = seen.depth[i];
      const double expectedx = c.velocity.y == 0.0 ? (p.x - k.cx) * 1.5 / (z - 1.5)
                                                   : k.fx * 0.7 / z;  // -y is the camera's +x
      const double expectedy = c.velocity.y == 0.0 ? (p.y - k.cy) * 1.5 / (z - 1.5) : 0.0;
      EXPECT_NEAR(moved.flow[i].dx, expectedx, 1e-4) << c.what;
      EXPECT_NEAR(moved.flow[i].dy, expectedy, 1e-4) << c.what;
      ++checked;
    }
    EXPECT_GT(checked, 100) << c.what;
  }
}

// The ground stands still: known motion 0, seen where no solid comes over it; so does the sky
// before a still camera, seen where no solid rises in front of it. A point carried out of the
// picture keeps its motion, unseen. A point of the car that the crossing truck comes in front of
// is unseen, and the pixel it lands on shows the truck.
TEST(World, MotionIsKnownEverywhereAndSeenWhereNothingHidesIt) {
  const World world = road();
  const double from = 0.0;
  const double to = 6.0;
  const scene::WorldView before = scene::view(world, from, small);
  const scene::WorldView after = scene::view(world, to, small);
  const scene::WorldMotion moved = scene::motion(world, before, to);
  int hiddenbehindthetruck = 0;
  int leftthepicture = 0;
  int sky = 0;
  for (int row = 0; row < small.height; ++row) {
    for (int column = 0; column < small.width; ++column) {
      const std::size_t i = scene::pixelat(column, row, small.width);
      if (before.depth[i] == 0.0) {
        EXPECT_EQ(moved.flow[i].dx, 0.0F);
        EXPECT_EQ(moved.flow[i].dy, 0.0F);
        EXPECT_EQ(moved.seen[i], after.depth[i] == 0.0 ? 1 : 0) << column << ", " << row;
        ++sky;
        continue;
      }
      ASSERT_NE(moved.flow[i].dx, scene::unknownflow) << column << ", " << row;
      const double x = column + 0.5 + moved.flow[i].dx;
      const double y = row + 0.5 + moved.flow[i].dy;
      const bool inpicture = x >= 0.0 && x < small.width && y >= 0.0 && y < small.height;
      if (!inpicture) {
        ++leftthepicture;
        EXPECT_EQ(moved.seen[i], 0);
        continue;
      }
      const std::size_t there =
          scene::pixelat(static_cast<int>(x), static_cast<int>(y), small.width);
      if (before.ids[i] == 0) {
        // Still: it lands on its own pixel's centre, seen there unless a solid stands on it.
        EXPECT_EQ(moved.flow[i].dx, 0.0F);
        EXPECT_EQ(moved.flow[i].dy, 0.0F);
        EXPECT_EQ(moved.seen[i], after.ids[i] == 0 ? 1 : 0) << column << ", " << row;
        continue;
      }
      if (before.ids[i] == 1 && moved.seen[i] == 0 && after.ids[there] == 3) {
        ++hiddenbehindthetruck;
      }
    }
  }
  EXPECT_GT(hiddenbehindthetruck, 0);
  EXPECT_GT(leftthepicture, 0);
  EXPECT_GT(sky, 0);
}

// How far inside the shadow a box casts under the sun a ground point lies (negative: outside),
// in metres from the nearest edge's line: the convex hull of its footprint and of its top
// corners carried down along the sun's rays to the ground.
double insideshadowoutline(const Solid& solid, const Vector3& sun, const Vector3& ground) {
  std::vector<Point> outline;
  for (const Vector3& corner : scene::corners(solid)) {
    const double down = corner.z / sun.z;
    outline.push_back({corner.x - sun.x * down, corner.y - sun.y * down});
  }
  // The hull, by Andrew's monotone chain.
  std::sort(outline.begin(), outline.end(),
            [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const auto turn = [](const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<Point> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t start = hull.size();
    for (const Point& point : outline) {
      while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), point) <= 0.0) {
        hull.pop_back();
      }
      hull.push_back(point);
    }
    hull.pop_back();
    std::reverse(outline.begin(), outline.end());
  }
  double inside = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < hull.size(); ++k) {
    const Point& a = hull[k];
    const Point& b = hull[(k + 1) % hull.size()];
    inside = std::min(inside, turn(a, b, {ground.x, ground.y}) / std::hypot(b.x - a.x, b.y - a.y));
  }
  return inside;
}

// A low sun from the south-west and from the north: each ground pixel is in a box's shadow where
// that box's shadow outline holds its point (those within a micrometre of an outline, where the
// two routes' rounding may differ, left out); a sun overhead casts no shadow the camera sees
// beside the boxes.
TEST(World, ShadowsFallWhereTheSunCastsTheBoxes) {
  for (const Vector3 sun : {Vector3{-0.5, -0.5, std::sqrt(0.5)}, Vector3{0.0, 0.8, 0.6}}) {
    World world = road();
    world.sun = sun;
    const scene::WorldView seen = scene::view(world, 2.0, small);
    int shaded = 0;
    for (int row = 0; row < small.height; ++row) {
      for (int column = 0; column < small.width; ++column) {
        const std::size_t i = scene::pixelat(column, row, small.width);
        if (seen.ids[i] != 0 || seen.depth[i] == 0.0) {
          continue;
        }
        const Vector3 ground =
            world.camera.toworld(world.camera.atdepth({column + 0.5, row + 0.5}, seen.depth[i]));
        double inside = -std::numeric_limits<double>::infinity();
        for (const MovingSolid& solid : world.solids) {
          inside = std::max(inside, insideshadowoutline(solid.at(2.0), sun, ground));
        }
        if (std::fabs(inside) < 1e-6) {
          continue;
        }
        EXPECT_EQ(seen.shadowof[i] != 0, inside > 0.0) << column << ", " << row;
        shaded += seen.shadowof[i] != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(shaded, 50);
  }
  World overhead = road();
  overhead.sun = {0.0, 0.0, 1.0};
  const scene::WorldView seen = scene::view(overhead, 2.0, small);
  EXPECT_TRUE(std::all_of(seen.shadowof.begin(), seen.shadowof.end(),
                          [](std::uint16_t id) { return id == 0; }));
}

// A parked van and its shadow are background; the car that drives and its shadow are change.
TEST(World, ChangeIsWhatMovesAndItsShadow) {
  World world = road();
  world.sun = {-0.5, -0.5, std::sqrt(0.5)};
  world.solids[1].velocity = {};  // the van, parked
  const scene::WorldView seen = scene::view(world, 1.0, small);
  const std::vector<std::uint8_t> labels = scene::changelabels(world, seen);
  std::array<int, 256> counts{};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::uint16_t id = seen.ids[i];
    const std::uint16_t shadow = seen.shadowof[i];
    const std::uint8_t expected =
        id != 0 ? (id == 2 ? 0 : 255) : (shadow != 0 && shadow != 2 ? 50 : 0);
    EXPECT_EQ(labels[i], expected) << i;
    ++counts[labels[i]];
  }
  EXPECT_GT(counts[255], 100);
  EXPECT_GT(counts[50], 20);
  EXPECT_GT(std::count(seen.ids.begin(), seen.ids.end(), 2), 20);  // the van is in view
}

// A level camera that pans by d a moment turns every ray by d about the vertical: the ground's
// point (or the sky's direction) at angle a right of the axis shows at cx + fx tan(a + d), its
// height in the picture scaled by cos a / cos(a + d), whatever its depth; one that zooms by z
// scales every offset from the principal point by 1 + z. The ground and the sky stay seen where
// they stay in the picture.
TEST(World, APanningOrZoomingCameraMovesTheStillWorld) {
  const Camera level({{0.0, 0.0, 1.5}, 0.0, 0.0, 0.0}, scene::intrinsicsfor(1.0, small));
  const scene::Intrinsics& k = level.intrinsics();
  const struct {
    const char* what;
    scene::CameraMotion turning;
  } cases[] = {{"panning left", {0.05, 0.0, 0.0}}, {"zooming in", {0.0, 0.0, 0.08}}};
  for (const auto& c : cases) {
    World world{level, {}, {0.0, 0.0, 1.0}, c.turning};
    const scene::WorldView seen = scene::view(world, 3.0, small);
    const scene::WorldMotion moved = scene::motion(world, seen, 4.0);
    int ground = 0;
    int sky = 0;
    int leaving = 0;
    for (int row = 0; row < small.height; ++row) {
      for (int column = 0; column < small.width; ++column) {
        const std::size_t i = scene::pixelat(column, row, small.width);
        ++(seen.depth[i] == 0.0 ? sky : ground);
        // At moment 3 the camera has turned by 3 d, or zoomed by 1 + 3 z.
        const Camera now = world.cameraat(3.0);
        double u = now.intrinsics().cx;
        double v = now.intrinsics().cy;
        const double x = column + 0.5 - now.intrinsics().cx;
        const double y = row + 0.5 - now.intrinsics().cy;
        if (c.turning.pan != 0.0) {
          const double a = std::atan(x / now.intrinsics().fx);
          u += k.fx * std::tan(a + c.turning.pan);
          v += y * std::cos(a) / std::cos(a + c.turning.pan);
        } else {
          const double grown = (1.0 + 4.0 * c.turning.zoom) / (1.0 + 3.0 * c.turning.zoom);
          u += x * grown;
          v += y * grown;
        }
        EXPECT_NEAR(column + 0.5 + moved.flow[i].dx, u, 1e-4) << c.what << column << ", " << row;
        EXPECT_NEAR(row + 0.5 + moved.flow[i].dy, v, 1e-4) << c.what << column << ", " << row;
        const bool inpicture = u >= 0.0 && u < small.width && v >= 0.0 && v < small.height;
        if (std::fabs(u - std::round(u)) > 1e-3 && std::fabs(v - std::round(v)) > 1e-3) {
          EXPECT_EQ(moved.seen[i], inpicture ? 1 : 0) << c.what << column << ", " << row;
        }
        leaving += inpicture ? 0 : 1;
      }
    }
    EXPECT_GT(ground, 1000) << c.what;
    EXPECT_GT(sky, 100) << c.what;
    EXPECT_GT(leaving, 10) << c.what;
  }
}

// Of each pixel that shows `solid` (the world's only one) at moment `from`: its point carried
// to moment `to` is the same place of the solid (its own coordinates kept), on its surface, and
// the motion field carries the pixel to where that point then shows. How many pixels were.
int expectcarriedrigidly(const World& world, const MovingSolid& solid, double from, double to) {
  const scene::WorldView seen = scene::view(world, from, small);
  const scene::WorldMotion moved = scene::motion(world, seen, to);
  int checked = 0;
  for (int row = 0; row < small.height; ++row) {
    for (int column = 0; column < small.width; ++column) {
      const std::size_t i = scene::pixelat(column, row, small.width);
      if (seen.ids[i] != solid.id) {
        continue;
      }
      const Point p{column + 0.5, row + 0.5};
      const Vector3 point = world.camera.toworld(world.camera.atdepth(p, seen.depth[i]));
      const Vector3 later = solid.carried(point, from, to);
      const Vector3 before = ownof(solid.at(from), point);
      const Vector3 after = ownof(solid.at(to), later);
      EXPECT_NEAR(after.x, before.x, 1e-9);
      EXPECT_NEAR(after.y, before.y, 1e-9);
      EXPECT_NEAR(after.z, before.z, 1e-9);
      EXPECT_NEAR(depthinside(solid.at(to), later), 0.0, 1e-7);
      const Point shows = world.camera.project(world.camera.tocamera(later));
      EXPECT_NEAR(p.x + moved.flow[i].dx, shows.x, 1e-4);
      EXPECT_NEAR(p.y + moved.flow[i].dy, shows.y, 1e-4);
      ++checked;
    }
  }
  return checked;
}

// A car turning left at 0.1 radians a moment, 1 m a moment: a quarter turn later it heads north
// from 10 m ahead and 10 m left of where it started; each point of it is carried rigidly (the
// same place of the car, on its surface), and the motion field carries each pixel the car shows
// to where that point then shows.
TEST(World, ATurningSolidCarriesItsPointsRigidly) {
  const MovingSolid turning{1, {{30.0, 0.0, 0.0}, 0.0, 4.5, 1.8, 1.5}, {1.0, 0.0, 0.0}, 0.1};
  const double quarter = pi / 2.0 / 0.1;
  const Solid turned = turning.at(quarter);
  EXPECT_NEAR(turned.base.x, 40.0, 1e-9);
  EXPECT_NEAR(turned.base.y, 10.0, 1e-9);
  EXPECT_NEAR(turned.heading, pi / 2.0, 1e-12);
  World world = road();
  world.solids = {turning};
  EXPECT_GT(expectcarriedrigidly(world, turning, 2.0, 6.0), 30);
}

// What each pixel sees is what the nearest of every solid and the ground is, asked of each: the
// view's shortcuts (a solid asked only where its extent reaches) leave nothing out, also for
// solids that reach past the picture's edge or stand beside the camera.
TEST(World, EachPixelSeesTheNearestOfEverything) {
  World world = road();
  world.solids.push_back({5, {{2.0, -3.0, 0.0}, 0.0, 12.0, 2.5, 3.0}, {0.5, 0.0, 0.0}});
  for (const double moment : {0.0, 4.0}) {
    const scene::WorldView seen = scene::view(world, moment, small);
    const Vector3& from = world.camera.pose().position;
    for (int row = 0; row < small.height; ++row) {
      for (int column = 0; column < small.width; ++column) {
        const Point p{column + 0.5, row + 0.5};
        const Vector3 through = world.camera.toworld(world.camera.atdepth(p, 1.0));
        const Vector3 ray{through.x - from.x, through.y - from.y, through.z - from.z};
        const auto ground = world.camera.groundat(p);
        double depth = ground ? ground->z : 0.0;
        std::uint16_t id = 0;
        for (const MovingSolid& solid : world.solids) {
          const auto met = scene::hit(solid.at(moment), from, ray);
          if (met && (depth == 0.0 || *met < depth)) {
            depth = *met;
            id = static_cast<std::uint16_t>(solid.id);
          }
        }
        const std::size_t i = scene::pixelat(column, row, small.width);
        EXPECT_EQ(seen.ids[i], id) << moment << ": " << column << ", " << row;
        EXPECT_EQ(seen.depth[i], depth) << moment << ": " << column << ", " << row;
      }
    }
    EXPECT_GT(std::count(seen.ids.begin(), seen.ids.end(), 5), 100) << moment;
  }
}

// A lane: 10 m straight east, a quarter turn left of radius 5, 10 m straight north. Its places
// where the geometry puts them, before its start and past its end straight on, and no jump
// where one part meets the next.
// A solid that comes into the world at moment 4: nowhere before it (not seen, casting no shadow),
// there from it on; the motion of its points back to a moment before it known, and not seen.
TEST(World, ASolidIsInTheWorldFromItsMomentOn) {
  World world = road();
  world.sun = {-0.5, -0.5, std::sqrt(0.5)};
  world.solids[0].arrives = 4.0;
  const auto counted = [](const std::vector<std::uint16_t>& ids) {
    return std::count(ids.begin(), ids.end(), std::uint16_t{1});
  };
  for (const double moment : {0.0, 3.5}) {
    const scene::WorldView seen = scene::view(world, moment, small);
    EXPECT_EQ(counted(seen.ids), 0) << moment;
    EXPECT_EQ(counted(seen.shadowof), 0) << moment;
  }
  const scene::WorldView at = scene::view(world, 4.0, small);
  ASSERT_GT(counted(at.ids), 50);
  EXPECT_GT(counted(at.shadowof), 10);
  const scene::WorldMotion back = scene::motion(world, at, 3.0);
  for (std::size_t i = 0; i < at.ids.size(); ++i) {
    if (at.ids[i] == 1) {
      EXPECT_NE(back.flow[i].dx, scene::unknownflow) << i;
      EXPECT_EQ(back.seen[i], 0) << i;
    }
  }
}

TEST(World, ALanesPlacesFollowItsParts) {
  const scene::LanePath lane{{100.0, 50.0}, 0.0, {{10.0, 0.0}, {5.0 * pi / 2.0, 0.2}, {10.0, 0.0}}};
  EXPECT_NEAR(lane.length(), 20.0 + 5.0 * pi / 2.0, 1e-12);
  const struct {
    double distance;
    Point at;
    double heading;
  } cases[] = {
      {0.0, {100.0, 50.0}, 0.0},
      {-3.0, {97.0, 50.0}, 0.0},
      {10.0, {110.0, 50.0}, 0.0},
      {10.0 + 5.0 * pi / 4.0,
       {110.0 + 5.0 * std::sqrt(0.5), 55.0 - 5.0 * std::sqrt(0.5)},
       pi / 4.0},
      {10.0 + 5.0 * pi / 2.0, {115.0, 55.0}, pi / 2.0},
      {20.0 + 5.0 * pi / 2.0, {115.0, 65.0}, pi / 2.0},
      {25.0 + 5.0 * pi / 2.0, {115.0, 70.0}, pi / 2.0},
  };
  for (const auto& c : cases) {
    const auto place = lane.at(c.distance);
    EXPECT_NEAR(place.at.x, c.at.x, 1e-9) << c.distance;
    EXPECT_NEAR(place.at.y, c.at.y, 1e-9) << c.distance;
    EXPECT_NEAR(place.heading, c.heading, 1e-12) << c.distance;
  }
  for (int step = -20; step < 400; ++step) {
    const double distance = step * 0.1;
    const auto here = lane.at(distance);
    const auto next = lane.at(distance + 0.001);
    EXPECT_NEAR(std::hypot(next.at.x - here.at.x, next.at.y - here.at.y), 0.001, 1e-7) << distance;
    EXPECT_NEAR(next.heading, here.heading, 0.0002 + 1e-12) << distance;
  }
}

// A van driving that lane through the camera's view at 1.2 m a moment: its points carried
// rigidly round the corner, and the motion field carrying each pixel it shows to where that point
// then shows.
TEST(World, AVehicleOnALaneCarriesItsPointsRigidly) {
  const scene::LanePath lane{
      {15.0, -6.0}, 0.0, {{10.0, 0.0}, {6.0 * pi / 2.0, 1.0 / 6.0}, {30.0, 0.0}}};
  MovingSolid van{1, {{0.0, 0.0, 0.0}, 0.0, 5.5, 2.0, 2.4}, {}};
  van.lane = MovingSolid::OnLane{lane, 4.0, 1.2};
  World world = road();
  world.solids = {van};
  for (const double from : {2.0, 6.0}) {
    EXPECT_GT(expectcarriedrigidly(world, van, from, from + 3.0), 30) << from;
  }
  // The van stands on the lane, turned to it, at every moment.
  for (const double moment : {0.0, 5.0, 10.0, 20.0}) {
    const auto place = lane.at(4.0 + 1.2 * moment);
    EXPECT_EQ(van.at(moment).base.x, place.at.x);
    EXPECT_EQ(van.at(moment).base.y, place.at.y);
    EXPECT_EQ(van.at(moment).heading, place.heading);
  }
}

// A frame's truth from one sample a pixel is the view's; from 4 x 4 it is what a view four times
// as fine shows at those samples (a camera of four times the focal length and principal point):
// a solid's id or the ground where the 16 agree, 65535 and 170 where they differ. The two routes
// may round a ray through a silhouette differently: a pixel in a thousand may differ (none did
// when this was written).
TEST(World, TruthFromSamplesIsWhatAFinerViewShows) {
  World world = road();
  world.sun = {-0.5, -0.5, std::sqrt(0.5)};
  world.solids[1].velocity = {};  // the van, parked
  const double moment = 3.0;
  const scene::WorldView seen = scene::view(world, moment, small);
  const scene::WorldTruth one = scene::truthof(world, moment, small, 1);
  EXPECT_EQ(one.instances, seen.ids);
  EXPECT_EQ(one.labels, scene::changelabels(world, seen));
  for (std::size_t i = 0; i < seen.depth.size(); ++i) {
    EXPECT_EQ(one.depth[i],
              scene::kittidepth(seen.depth[i] > 0.0 ? std::optional<double>(seen.depth[i])
                                                    : std::nullopt));
  }
  const scene::Intrinsics& k = world.camera.intrinsics();
  World finer = world;
  finer.camera = Camera(world.camera.pose(), {4.0 * k.fx, 4.0 * k.fy, 4.0 * k.cx, 4.0 * k.cy});
  const scene::PictureSize fine{small.width * 4, small.height * 4};
  const scene::WorldView close = scene::view(finer, moment, fine);
  const std::vector<std::uint8_t> closelabels = scene::changelabels(finer, close);
  const scene::WorldTruth sampled = scene::truthof(world, moment, small, 4);
  int differ = 0;
  std::array<int, 256> labelled{};
  for (int row = 0; row < small.height; ++row) {
    for (int column = 0; column < small.width; ++column) {
      std::uint16_t instance = 0;
      std::uint8_t label = 0;
      for (int k16 = 0; k16 < 16; ++k16) {
        const std::size_t at = scene::pixelat(4 * column + k16 % 4, 4 * row + k16 / 4, fine.width);
        instance = k16 == 0 || instance == close.ids[at] ? close.ids[at] : std::uint16_t{65535};
        label = k16 == 0 || label == closelabels[at] ? closelabels[at] : std::uint8_t{170};
      }
      const std::size_t i = scene::pixelat(column, row, small.width);
      differ += sampled.instances[i] != instance || sampled.labels[i] != label ? 1 : 0;
      ++labelled[sampled.labels[i]];
    }
  }
  EXPECT_LE(differ, static_cast<int>(small.pixelcount() / 1000));
  for (const int label : {0, 50, 170, 255}) {
    EXPECT_GT(labelled[static_cast<std::size_t>(label)], 10) << label;
  }
}

// A camera shaken on its pole only turns: the still world's motion from one frame to the next is
// the turn's mapping of the picture, whatever the depth: the direction a pixel's ray has in the
// world, seen from the second camera (as the point one metre along it from the optical centre,
// which the turn keeps). A frame's turn is its own, the same at every moment within the frame,
// and within the shake's reach.
TEST(World, AShakenCameraTurnsTheStillWorldByItsTurn) {
  const Camera pole({{0.0, 0.0, 8.0}, 0.1, 0.3, 0.0}, scene::intrinsicsfor(1.0, small));
  World world{pole,
              {MovingSolid{1, {{25.0, 2.0, 0.0}, 0.0, 4.5, 1.8, 1.5}, {}}},
              {0.0, 0.0, 1.0},
              scene::CameraMotion{0.0, 0.0, 0.0, 0.004, 7U}};
  EXPECT_EQ(world.cameraat(5.0).pose().heading, world.cameraat(5.9).pose().heading);
  EXPECT_NE(world.cameraat(5.0).pose().heading, world.cameraat(6.0).pose().heading);
  for (int frame = 0; frame < 20; ++frame) {
    const Camera shaken = world.cameraat(frame);
    const scene::CameraPose& pose = shaken.pose();
    EXPECT_LE(std::fabs(pose.heading - 0.1), 0.004);
    EXPECT_LE(std::fabs(pose.tilt - 0.3), 0.004);
    EXPECT_LE(std::fabs(pose.roll), 0.004);
  }
  const Camera first = world.cameraat(5.0);
  const Camera second = world.cameraat(6.0);
  const scene::WorldView seen = scene::view(world, 5.0, small);
  const scene::WorldMotion moved = scene::motion(world, seen, 6.0);
  int checked = 0;
  for (int row = 0; row < small.height; ++row) {
    for (int column = 0; column < small.width; ++column) {
      const std::size_t i = scene::pixelat(column, row, small.width);
      if (seen.depth[i] == 0.0) {
        continue;
      }
      const Point p{column + 0.5, row + 0.5};
      const Vector3 along = first.toworld(first.atdepth(p, 1.0));  // 1 m of depth along it
      const Point shows = second.project(second.tocamera(along));
      EXPECT_NEAR(p.x + moved.flow[i].dx, shows.x, 1e-4) << column << ", " << row;
      EXPECT_NEAR(p.y + moved.flow[i].dy, shows.y, 1e-4) << column << ", " << row;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

// What a pixel of the picture below shows by a route of its own: sky, ground or the box's front
// face at every sample (else a mix, not checked), and the level the ground's samples give.
struct Expected {
  enum Kind { sky, ground, face, mixed } kind;
  double groundlevel;
};

Expected expectedat(const Camera& camera, const Solid& box, const Vector3& sun, double skylight,
                    int column, int row, int samples) {
  int skies = 0;
  int grounds = 0;
  int faces = 0;
  double sum = 0.0;
  for (int down = 0; down < samples; ++down) {
    for (int across = 0; across < samples; ++across) {
      const Point p{column + (across + 0.5) / samples, row + (down + 0.5) / samples};
      const auto floor = camera.groundat(p);
      const Vector3 through = camera.toworld(camera.atdepth(p, 1.0));
      const Vector3& from = camera.pose().position;
      const auto met =
          scene::hit(box, from, {through.x - from.x, through.y - from.y, through.z - from.z});
      if (met) {
        const double x = camera.toworld(camera.atdepth(p, *met)).x;
        faces += x < box.base.x - box.length / 2.0 + 1e-9 ? 1 : 0;
        continue;
      }
      if (!floor) {
        ++skies;
        continue;
      }
      ++grounds;
      const Vector3 at = camera.toworld(*floor);
      const bool shaded = scene::hit(box, {at.x, at.y, 0.0}, sun).has_value();
      const double footprint = scene::groundfootprint(camera, p, floor->z, 1.0 / samples);
      sum += scene::asphaltat({at.x, at.y}, footprint) * (shaded ? skylight : 1.0);
    }
  }
  const int all = samples * samples;
  return {skies == all     ? Expected::sky
          : grounds == all ? Expected::ground
          : faces == all   ? Expected::face
                           : Expected::mixed,
          sum / all};
}

// The picture by its own route: the sky a flat grey; the ground its asphalt at the points the
// samples see, darker by the sky's share of the light in the box's shadow; the face turned to
// the sun lit by the ambient light and its share of the rest, the ambient light as much more than
// 0.45 as the sky's share is more than 0.55 (the default's): on a clear day, a hazy one and an
// overcast one.
TEST(World, ThePictureIsTheSkyTheLitGroundAndTheLitFaces) {
  const Camera level({{0.0, 0.0, 1.5}, 0.0, 0.05, 0.0}, scene::intrinsicsfor(1.0, small));
  MovingSolid box{1, {{20.0, 0.0, 0.0}, 0.0, 4.0, 3.0, 2.0}, {1.0, 0.0, 0.0}};
  box.paint = 150.0;
  const Vector3 sun{-0.48, -0.36, 0.8};  // behind the camera, to its right, and up
  for (const double skylight : {0.55, 0.35, 0.88}) {
    World world{level, {box}, sun, {}};
    world.skylight = skylight;
    const double ambient = 0.45 + (skylight - 0.55);
    for (const int samples : {1, 2}) {
      const scene::Image picture = scene::drawworld(world, 0.0, small, samples);
      std::array<int, 4> kinds{};
      for (int row = 0; row < small.height; ++row) {
        for (int column = 0; column < small.width; ++column) {
          const double drawn = picture[scene::pixelat(column, row, small.width)];
          const Expected expected =
              expectedat(level, box.at(0.0), sun, skylight, column, row, samples);
          ++kinds[expected.kind];
          if (expected.kind == Expected::sky) {
            EXPECT_EQ(drawn, scene::skylevel);
          } else if (expected.kind == Expected::ground) {
            EXPECT_NEAR(drawn, expected.groundlevel, 1e-9) << column << ", " << row;
          } else if (expected.kind == Expected::face) {
            // Its face towards the camera, -X, turned to the sun by 0.48.
            EXPECT_NEAR(drawn, 150.0 * (ambient + (1.0 - ambient) * 0.48), 1e-9)
                << column << ", " << row;
          }
        }
      }
      EXPECT_GT(kinds[Expected::sky], 100) << samples;
      EXPECT_GT(kinds[Expected::ground], 1000) << samples;
      EXPECT_GT(kinds[Expected::face], 50) << samples;
      const scene::WorldView seen = scene::view(world, 0.0, small);
      EXPECT_GT(std::count(seen.shadowof.begin(), seen.shadowof.end(), 1), 0) << samples;
    }
  }
}

// Under a sun of some breadth a shadow's edge is soft, the more so the further the ground lies
// from what casts it: a pole's shadow, seen from above, has a narrow band of part light along its
// sides near the pole and a wide one near its tip; a point sun's has none but the pixels its
// edge cuts. The labels keep the shadow the sun's middle casts.
TEST(World, AShadowsEdgeSoftensWithDistanceFromWhatCastsIt) {
  const scene::PictureSize size{320, 240};
  const Camera above({{5.0, -9.0, 12.0}, pi / 2.0, 0.95, 0.0}, scene::intrinsicsfor(1.2, size));
  World world{above, {MovingSolid{1, {{0.0, 0.0, 0.0}, 0.0, 0.4, 0.4, 10.0}, {}}}, {}, {}};
  world.sun = {-1.0 / std::hypot(1.0, 0.8), 0.0, 0.8 / std::hypot(1.0, 0.8)};
  world.skylight = 0.4;
  world.ground = [](Point /*p*/, double /*footprint*/) { return 100.0; };
  World sharp = world;
  world.sunradius = 0.04;
  // The shadow runs from the pole's foot along +X as far as 10 m / tan(elevation).
  const double reach = 10.0 * -world.sun.x / world.sun.z;
  const auto partlit = [&](const World& seen) {
    const scene::WorldFrame frame = scene::shootworld(seen, 0.0, size, 3);
    std::array<int, 2> counts{};  // near the pole, near the tip
    for (int row = 0; row < size.height; ++row) {
      for (int column = 0; column < size.width; ++column) {
        const Point p{column + 0.5, row + 0.5};
        const auto ground = above.groundat(p);
        const std::size_t i = scene::pixelat(column, row, size.width);
        if (!ground || frame.view.ids[i] != 0) {
          continue;
        }
        const Vector3 at = above.toworld(*ground);
        const double level = frame.picture[i];
        if (at.x > 0.5 && at.x < reach && level > 40.5 && level < 99.5) {
          ++counts[at.x < reach / 2.0 ? 0 : 1];
        }
      }
    }
    return std::pair{counts, frame.truth.labels};
  };
  const auto [soft, softlabels] = partlit(world);
  const auto [hard, hardlabels] = partlit(sharp);
  EXPECT_GT(soft[1], 2 * soft[0]);
  EXPECT_GT(soft[0], hard[0]);
  EXPECT_GT(soft[1], 3 * hard[1]);
  EXPECT_EQ(softlabels, hardlabels);
}

// A shutter open for a while blurs what moves along its way and nothing else: a box crossing
// the picture at 8 pixels a moment, its edges sharp in an instant's picture, has edges as wide as
// its way over the exposure when the shutter stays open a moment; the still ground is the
// instant's, and an exposure of nothing is the instant itself.
TEST(World, AnOpenShutterBlursWhatMovesAlongItsWay) {
  const Camera level({{0.0, 0.0, 1.5}, 0.0, 0.05, 0.0}, scene::intrinsicsfor(1.0, small));
  MovingSolid box{1, {{20.0, 3.0, 0.0}, 0.0, 4.0, 2.0, 2.0}, {0.0, -1.2, 0.0}};
  box.paint = 220.0;
  World world{level, {box}, {0.0, 0.0, 1.0}, {}};
  world.ground = [](Point /*p*/, double /*footprint*/) { return 60.0; };
  // Its pixels a moment, across the picture at its distance.
  const double pixels = 1.2 * level.intrinsics().fx / 20.0;
  ASSERT_NEAR(pixels, 8.0, 1.5);
  // Its face towards the camera is lit by the ambient light alone under a sun straight above:
  // a pixel between that and the ground's grey sees both.
  const double face = 220.0 * 0.45;
  const auto between = [&](const scene::Image& picture, int row) {
    int count = 0;
    for (int column = 0; column < small.width; ++column) {
      const double drawn = picture[scene::pixelat(column, row, small.width)];
      count += drawn > 61.0 && drawn < face - 1.0 ? 1 : 0;
    }
    return count;
  };
  for (const int samples : {2, 3}) {
    const scene::Image instant = scene::drawworld(world, 2.0, small, samples);
    EXPECT_EQ(scene::drawblurred(world, 2.0, 0.0, small, samples), instant) << samples;
    const scene::Image blurred = scene::drawblurred(world, 2.0, 1.0, small, samples);
    const scene::WorldView seen = scene::view(world, 2.0, small);
    int sharp = 0;
    int wide = 0;
    int rows = 0;
    const auto boxin = [&](int row) {
      if (row < 0 || row >= small.height) {
        return false;
      }
      const auto first = seen.ids.begin() + static_cast<std::ptrdiff_t>(row) * small.width;
      return std::find(first, first + small.width, 1) != first + small.width;
    };
    for (int row = 0; row < small.height; ++row) {
      if (!boxin(row - 1) && !boxin(row) && !boxin(row + 1)) {
        // Rows the box is not in nor next to: the blur leaves them as they are.
        for (int column = 0; column < small.width; ++column) {
          const std::size_t i = scene::pixelat(column, row, small.width);
          EXPECT_EQ(blurred[i], instant[i]) << column << ", " << row;
        }
      }
      if (!boxin(row)) {
        continue;
      }
      ++rows;
      sharp += between(instant, row);
      wide += between(blurred, row);
    }
    ASSERT_GT(rows, 10) << samples;
    // Two edges a row: a pixel or so each in an instant, near the way's 8 over the exposure
    // (the ramps' ends within a level of the ground's or the face's grey go uncounted).
    EXPECT_LT(sharp, 3 * rows) << samples;
    EXPECT_GT(wide, 9 * rows) << samples;
    EXPECT_LT(wide, 20 * rows) << samples;
  }
}

// At night the day's light is a share of itself and the lamps light what they reach: the road
// ahead of a car that moves lit by its headlamps, behind it the night's dark alone, the ground
// beneath a street lamp by the lamp; the headlamps glow. The truth is the day's.
TEST(World, AtNightTheLampsLightTheGroundAndLeaveTheTruth) {
  const Camera pole({{0.0, -3.0, 7.0}, 0.15, 0.35, 0.0}, scene::intrinsicsfor(1.0, small));
  MovingSolid car{1, {{20.0, 0.0, 0.0}, pi, 4.0, 1.8, 1.5, scene::Shape::car}, {-0.5, 0.0, 0.0}};
  World day{pole, {car}, {0.0, 0.0, 1.0}, {}};
  day.ground = [](Point /*p*/, double /*footprint*/) { return 100.0; };
  World headlit = day;  // the car's lamps alone
  headlit.daylight = 0.03;
  headlit.headlights = true;
  World lamplit = day;  // a street lamp alone
  lamplit.daylight = 0.03;
  lamplit.streetlamps = {{30.0, -6.0, 8.0}};
  const scene::WorldFrame lit = scene::shootworld(day, 0.0, small, 3);
  // Each night's picture where a point of the ground shows, which nothing may hide; the truth is
  // the day's.
  const auto at = [&](const World& world, const Vector3& ground) {
    const scene::WorldFrame frame = scene::shootworld(world, 0.0, small, 3);
    EXPECT_EQ(frame.truth.labels, lit.truth.labels);
    EXPECT_EQ(frame.truth.instances, lit.truth.instances);
    const Point p = pole.project(pole.tocamera(ground));
    const std::size_t i = scene::pixelat(static_cast<int>(p.x), static_cast<int>(p.y), small.width);
    EXPECT_EQ(frame.view.ids[i], 0) << ground.x << ", " << ground.y;
    return frame.picture[i];
  };
  const Vector3 ahead{8.0, 0.0, 0.0};    // 10 m before the car's front, on its beam
  const Vector3 behind{27.0, 0.0, 0.0};  // 5 m behind its back
  EXPECT_NEAR(at(headlit, behind), 100.0 * 0.03, 0.3);
  EXPECT_NEAR(at(headlit, ahead), 100.0 * (0.03 + 0.15), 4.0);
  EXPECT_NEAR(at(lamplit, {30.0, -6.0, 0.0}), 100.0 * (0.03 + 0.15), 0.5);
  EXPECT_LT(at(lamplit, ahead), 100.0 * (0.03 + 0.01));  // 33 m from the lamp, barely lit
  EXPECT_EQ(at(day, ahead), 100.0);
  const scene::WorldFrame frame = scene::shootworld(headlit, 0.0, small, 3);
  int glowing = 0;
  for (std::size_t i = 0; i < frame.picture.size(); ++i) {
    glowing += frame.view.ids[i] == 1 && frame.picture[i] == 255.0 ? 1 : 0;
  }
  EXPECT_GT(glowing, 0);  // its headlamps
}

// A solid hides part of the sky from the ground beside it: under an overcast sky the ground at
// the foot of a box's side is darker, the more so the nearer (about half the sky's light gone at
// the foot), and past 3 m as bright as open ground. It is no shadow of the sun's: the labels
// hold none there.
TEST(World, ASolidHidesPartOfTheSkyFromTheGroundBesideIt) {
  const Camera above({{10.0, -12.0, 9.0}, pi / 2.0, 0.6, 0.0}, scene::intrinsicsfor(1.0, small));
  World world{above, {MovingSolid{1, {{10.0, 0.0, 0.0}, 0.0, 4.0, 2.0, 1.5}, {}}}, {}, {}};
  world.sun = {0.0, 0.0, 1.0};  // overhead: the sun's shadow lies under the box alone
  world.skylight = 0.85;
  world.ground = [](Point /*p*/, double /*footprint*/) { return 100.0; };
  World open = world;
  world.skyhidden = true;
  const scene::WorldFrame hidden = scene::shootworld(world, 0.0, small, 3);
  const scene::WorldFrame plain = scene::shootworld(open, 0.0, small, 3);
  EXPECT_EQ(hidden.truth.labels, plain.truth.labels);
  // The picture at points before the box's flank, which faces the camera (y = -1), further off.
  std::vector<double> levels;
  for (const double off : {0.1, 0.5, 1.0, 2.0, 3.5}) {
    const Point p = above.project(above.tocamera({10.0, -1.0 - off, 0.0}));
    const std::size_t i = scene::pixelat(static_cast<int>(p.x), static_cast<int>(p.y), small.width);
    ASSERT_EQ(hidden.view.ids[i], 0) << off;
    EXPECT_EQ(plain.picture[i], 100.0) << off;
    EXPECT_EQ(hidden.truth.labels[i], 0) << off;
    levels.push_back(hidden.picture[i]);
  }
  EXPECT_GT(levels[0], 100.0 * (1.0 - 0.85 * 0.5));
  EXPECT_LT(levels[0], 80.0);
  EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end())) << levels[0] << " " << levels[2];
  EXPECT_EQ(levels.back(), 100.0);
}

// The picture and the truth taken together are those taken apart, to the bit.
TEST(World, PictureAndTruthTogetherAreThoseApart) {
  World world = road();
  world.sun = {-0.5, -0.5, std::sqrt(0.5)};
  world.solids[1].velocity = {};
  const scene::WorldFrame both = scene::shootworld(world, 2.0, small, 3);
  EXPECT_EQ(both.picture, scene::drawworld(world, 2.0, small, 3));
  const scene::WorldTruth apart = scene::truthof(world, 2.0, small, 3);
  EXPECT_EQ(both.truth.instances, apart.instances);
  EXPECT_EQ(both.truth.labels, apart.labels);
  EXPECT_EQ(both.truth.depth, apart.depth);
  EXPECT_TRUE(
      scene::shootworld(world, 2.0, small, 3, scene::WorldFrame::Parts::truth).picture.empty());
  EXPECT_TRUE(scene::shootworld(world, 2.0, small, 3, scene::WorldFrame::Parts::picture)
                  .truth.labels.empty());
}

// A still camera's backdrop gives each frame the picture worked out without it, to the bit, at
// both samplings the streets use and in a solid's shadow; a camera that turns, or a picture past
// the samples a backdrop holds, has none, and one of another size or sampling goes unused.
TEST(World, ABackdropLeavesEveryFrameAsItIs) {
  World world = road();
  world.sun = {-0.5, -0.5, std::sqrt(0.5)};
  for (const int samples : {2, 3}) {
    const auto backdrop = scene::Backdrop::of(world, small, samples);
    ASSERT_NE(backdrop, nullptr);
    for (const double moment : {0.0, 7.0}) {
      const scene::WorldFrame with = scene::shootworld(world, moment, small, samples,
                                                       scene::WorldFrame::Parts::both, &*backdrop);
      EXPECT_EQ(with.picture, scene::drawworld(world, moment, small, samples)) << samples;
      EXPECT_EQ(with.truth.labels, scene::truthof(world, moment, small, samples).labels);
    }
    const scene::WorldFrame other = scene::shootworld(
        world, 3.0, {320, 240}, samples, scene::WorldFrame::Parts::picture, &*backdrop);
    EXPECT_EQ(other.picture, scene::drawworld(world, 3.0, {320, 240}, samples));
  }
  const scene::PictureSize large{3840, 2880};
  EXPECT_EQ(scene::Backdrop::of(world, large, 2), nullptr);
  World turning = world;
  turning.turning.pan = 0.01;
  EXPECT_EQ(scene::Backdrop::of(turning, small, 2), nullptr);
  const auto stillbackdrop = scene::Backdrop::of(world, small, 2);
  EXPECT_EQ(
      scene::shootworld(turning, 4.0, small, 2, scene::WorldFrame::Parts::picture, &*stillbackdrop)
          .picture,
      scene::drawworld(turning, 4.0, small, 2));
}

// Where foliage sways, a still camera's backdrop shows what rests elsewhere by reading it off
// the samples around it: the pixels it changes lie over the shrubs, and there it follows what
// the sway does to the picture worked out afresh, within a small part of that change.
TEST(World, ABackdropDrawsSwayingFoliageAsItIsWorkedOut) {
  const scene::PictureSize size{320, 240};
  World world = road();
  world.sun = {-0.5, -0.5, std::sqrt(0.5)};
  const std::vector<scene::Shrub> shrubs{{{13.0, -3.0}, 2.0, 0.4}, {{18.0, 3.0}, 1.5, 1.9}};
  world.foliage = scene::Foliage(shrubs, {0.12, 0.6, 0.5});
  world.ground = [](Point p, double footprint) { return scene::foliageat(p, footprint); };
  World still = world;
  still.foliage = scene::Foliage(shrubs, {0.0, 0.6, 0.5});
  const Camera& camera = world.camera;
  // How far the ground a pixel's centre sees lies outside the nearest shrub (negative inside).
  const auto outside = [&](const scene::WorldView& seen, int column, int row) {
    const std::size_t i = scene::pixelat(column, row, size.width);
    if (seen.ids[i] != 0 || seen.depth[i] == 0.0) {
      return std::numeric_limits<double>::infinity();
    }
    const Vector3 at = camera.toworld(camera.atdepth({column + 0.5, row + 0.5}, seen.depth[i]));
    double nearest = std::numeric_limits<double>::infinity();
    for (const scene::Shrub& shrub : shrubs) {
      nearest = std::min(nearest,
                         std::hypot(at.x - shrub.centre.x, at.y - shrub.centre.y) - shrub.radius);
    }
    return nearest;
  };
  for (const int samples : {2, 3}) {
    const auto backdrop = scene::Backdrop::of(world, size, samples);
    ASSERT_NE(backdrop, nullptr);
    for (const double moment : {3.0, 11.0}) {
      const scene::WorldFrame with = scene::shootworld(world, moment, size, samples,
                                                       scene::WorldFrame::Parts::both, &*backdrop);
      const scene::Image afresh = scene::drawworld(world, moment, size, samples);
      const scene::Image atrest = scene::drawworld(still, moment, size, samples);
      double missed = 0.0;
      double swayed = 0.0;
      int within = 0;
      for (int row = 0; row < size.height; ++row) {
        for (int column = 0; column < size.width; ++column) {
          const std::size_t i = scene::pixelat(column, row, size.width);
          const double out = outside(with.view, column, row);
          if (with.picture[i] != afresh[i]) {
            EXPECT_LT(out, 1.0) << column << ", " << row;  // within a pixel's patch of a shrub
          }
          if (out < -0.3) {
            ++within;
            missed += std::fabs(with.picture[i] - afresh[i]);
            swayed += std::fabs(afresh[i] - atrest[i]);
          }
        }
      }
      EXPECT_GT(within, 100) << samples;
      EXPECT_GT(swayed / within, 0.3) << samples;  // grey levels a pixel, the sway's own change
      EXPECT_LT(missed, 0.25 * swayed) << samples << " at " << moment;
    }
  }
}

// A car's shape inside its box: each pixel that sees the car sees the box too, and nearer or as
// near (the shape lies inside the box), and some that see the box see past the car, over its
// bonnet and boot; the picture shows the car where the view does.
TEST(World, ASolidsShapeHidesWhatItCoversAndNoMore) {
  const Camera pole({{0.0, -3.0, 6.0}, 0.1, 0.35, 0.0}, scene::intrinsicsfor(1.0, small));
  Solid box{{16.0, 0.0, 0.0}, 0.4, 4.2, 1.8, 1.5};
  Solid car = box;
  car.shape = scene::Shape::car;
  const auto viewof = [&](const Solid& solid) {
    const World world{pole, {MovingSolid{1, solid, {0.5, 0.0, 0.0}}}, {0.0, 0.0, 1.0}, {}};
    return scene::view(world, 0.0, small);
  };
  const scene::WorldView boxed = viewof(box);
  const scene::WorldView shaped = viewof(car);
  int onbox = 0;
  int oncar = 0;
  for (std::size_t i = 0; i < small.pixelcount(); ++i) {
    onbox += boxed.ids[i] == 1 ? 1 : 0;
    if (shaped.ids[i] == 1) {
      ++oncar;
      ASSERT_EQ(boxed.ids[i], 1) << i;
      EXPECT_GE(shaped.depth[i], boxed.depth[i] * (1.0 - 1e-12)) << i;
    } else if (boxed.ids[i] == 1) {
      EXPECT_GT(shaped.depth[i], boxed.depth[i]) << i;  // the ground beyond, not the sky
    }
  }
  EXPECT_GT(oncar, 40);
  EXPECT_LT(oncar, onbox - 10);
  const World world{pole, {MovingSolid{1, car, {0.5, 0.0, 0.0}}}, {0.0, 0.0, 1.0}, {}};
  const scene::WorldTruth truth = scene::truthof(world, 0.0, small, 1);
  for (std::size_t i = 0; i < small.pixelcount(); ++i) {
    EXPECT_EQ(truth.instances[i], shaped.ids[i]) << i;
  }
}

}  // namespace

namespace {

// Foliage sways where it grows and nowhere else, never further than the wind takes it, its slope
// is the one its differences give, and its motion carries what a point shows: the foliage shown
// at p at one moment rests where that shown at its landing rests at the other (within a
// micrometre), there and back.
TEST(World, FoliageSwaysWhereItGrowsAndItsMotionCarriesWhatItShows) {
  const scene::Wind wind{0.1, 0.6, 0.13};
  const scene::Foliage foliage({{{3.0, -2.0}, 1.5, 0.4}, {{4.5, -1.0}, 1.0, 2.0}}, wind);
  EXPECT_FALSE(foliage.holds({0.0, 0.0}));
  EXPECT_EQ(foliage.swayat({0.0, 0.0}, 5.0).x, 0.0);
  EXPECT_EQ(foliage.cover({0.0, 0.0}), 0.0);
  EXPECT_EQ(foliage.cover({3.0, -2.0}), 1.0);
  int moved = 0;
  for (int k = 0; k < 400; ++k) {
    const scene::Point p{1.5 + 4.5 * scene::unit(k, 1, 3U), -3.5 + 4.0 * scene::unit(k, 2, 3U)};
    for (const double moment : {0.0, 7.0, 31.0}) {
      const scene::Point away = foliage.swayat(p, moment);
      EXPECT_LE(std::hypot(away.x, away.y), 2.0 * wind.reach * (1.0 + 1.0 / 3.0));
      if (!foliage.holds(p)) {
        EXPECT_EQ(std::hypot(away.x, away.y), 0.0);
      }
    }
    // Its slope, by differences either side.
    const scene::Foliage::Moment then = foliage.at(7.0);
    const scene::Foliage::Sway sway = then.swayandslopeat(p);
    constexpr double step = 1e-6;
    const std::array<scene::Point, 2> across{{{step, 0.0}, {0.0, step}}};
    for (std::size_t way = 0; way < across.size(); ++way) {
      const scene::Point ahead = then.swayat({p.x + across[way].x, p.y + across[way].y});
      const scene::Point behind = then.swayat({p.x - across[way].x, p.y - across[way].y});
      EXPECT_NEAR(sway.slope[way], (ahead.x - behind.x) / (2.0 * step), 1e-6) << k;
      EXPECT_NEAR(sway.slope[2 + way], (ahead.y - behind.y) / (2.0 * step), 1e-6) << k;
    }
    const scene::Point q = foliage.carried(p, 7.0, 31.0);
    const scene::Point from = foliage.swayat(p, 7.0);
    const scene::Point to = foliage.swayat(q, 31.0);
    EXPECT_NEAR(q.x - to.x, p.x - from.x, 1e-6) << k;
    EXPECT_NEAR(q.y - to.y, p.y - from.y, 1e-6) << k;
    const scene::Point back = foliage.carried(q, 31.0, 7.0);
    EXPECT_NEAR(back.x, p.x, 1e-6) << k;
    EXPECT_NEAR(back.y, p.y, 1e-6) << k;
    moved += std::hypot(q.x - p.x, q.y - p.y) > 0.01 ? 1 : 0;
  }
  EXPECT_GT(moved, 100);
}

}  // namespace
