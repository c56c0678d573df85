// The errors of a motion field against its truth on hand-worked pixels: KITTI's outliers at the
// edges of its two bounds (3 px, and 5 % of the true motion, which decides once the motion is
// longer than 60 px), the angular error of equal vectors of every length the scenes give, and
// pixels of unknown truth left out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "metrics/flowmetrics.h"

namespace {

using scene::Flow;
using scene::FlowSums;

FlowSums sumone(Flow truth, Flow estimate) { return scene::sumflow({truth}, {estimate}, {false}); }

struct OutlierCase {
  const char* name;
  Flow truth;     // cppcheck-suppress unusedStructMember
  Flow estimate;  // cppcheck-suppress unusedStructMember
  bool outlier;   // cppcheck-suppress unusedStructMember
};

void PrintTo(const OutlierCase& c, std::ostream* out) { *out << c.name; }

class Outlier : public testing::TestWithParam<OutlierCase> {};

TEST_P(Outlier, AsKittiCountsIt) {
  const FlowSums sums = sumone(GetParam().truth, GetParam().estimate);
  EXPECT_EQ(sums.outliers, GetParam().outlier ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, Outlier,
    testing::Values(
        // Both bounds must be passed: 3 px exactly is no outlier, 3.5 px is one where 5 % of
        // the true motion is less.
        OutlierCase{"still_three_px_off", {0, 0}, {3, 0}, false},
        OutlierCase{"still_three_and_a_half_px_off", {0, 0}, {0, 3.5F}, true},
        OutlierCase{"slow_three_and_a_half_px_off", {10, 0}, {13.5F, 0}, true},
        // At 80 px, 5 % is 4 px: 3.5 px off is within it, 4.5 px is not.
        OutlierCase{"fast_three_and_a_half_px_off", {80, 0}, {83.5F, 0}, false},
        OutlierCase{"fast_four_and_a_half_px_off", {0, -80}, {0, -84.5F}, true},
        // 5 % of 100 px exactly is no outlier.
        OutlierCase{"fast_five_percent_off", {60, 80}, {63, 84}, false},
        OutlierCase{"one_px_off", {2.75F, 0}, {1.75F, 0}, false}),
    [](const auto& test) { return std::string(test.param.name); });

// An estimate equal to its truth has no angular error, at every length: not NaN (the acos of a
// cosine rounded past 1), nor a millionth of a degree (of one rounded under it), so that the exact
// truth scores 0. And the angles of hand-worked pairs.
TEST(AngularError, OfEqualVectorsIsZero) {
  for (int step = 0; step <= 480; ++step) {
    const float dx = -90.0F + 0.375F * static_cast<float>(step) + 0.01F;
    for (const float dy : {0.0F, 0.125F, -1.5F, 2.75F, 33.3F}) {
      const double degrees = scene::angulardegrees(dx, dy, dx, dy);
      ASSERT_EQ(degrees, 0.0) << dx << ", " << dy;
    }
  }
  EXPECT_NEAR(scene::angulardegrees(1, 0, 0, 0), 45.0, 1e-12);
  EXPECT_NEAR(scene::angulardegrees(1, 0, -1, 0), 90.0, 1e-12);
  EXPECT_NEAR(scene::angulardegrees(0, 0, 0, 1), 45.0, 1e-12);
  // Against the cosine's acos where it is well conditioned.
  const double cosine = (2.0 * -1.0 + 3.0 * 0.5 + 1.0) / (std::sqrt(14.0) * std::sqrt(2.25));
  EXPECT_NEAR(scene::angulardegrees(2, 3, -1, 0.5), std::acos(cosine) * 180.0 / std::numbers::pi,
              1e-9);
}

// Unknown truth is left out; the rest counted as moving or still, with their errors.
TEST(FlowSums, LeaveOutUnknownTruthAndSplitMovingFromStill) {
  const std::vector<Flow> truth{{scene::unknownflow, scene::unknownflow}, {0, 0}, {3, 4}, {0, 0}};
  const std::vector<Flow> estimate{{50, 50}, {0, 1}, {0, 0}, {0, 0}};
  const FlowSums sums = scene::sumflow(truth, estimate, {true, false, true, false});
  EXPECT_EQ(sums.moving, 1);
  EXPECT_EQ(sums.still, 2);
  EXPECT_DOUBLE_EQ(sums.errormoving, 5.0);
  EXPECT_DOUBLE_EQ(sums.errorstill, 1.0);
  EXPECT_EQ(sums.outliers, 1);
  EXPECT_EQ(sums.nonfinite, 1);
  EXPECT_NEAR(sums.anglestill, 45.0, 1e-12);
}

// KITTI's split: each known pixel counted on the foreground or the background, and again among
// those not occluded where it is not; Spring's 1 px outliers over all known pixels.
TEST(FlowSums, SplitKittisOutliersByRegion) {
  const Flow unknown{scene::unknownflow, scene::unknownflow};
  //                               fg, outlier    fg, occluded outlier  bg, 1.5 px off  bg, exact
  //                               unknown
  const std::vector<Flow> truth{{10, 0}, {10, 0}, {0, 0}, {0, 0}, unknown};
  const std::vector<Flow> estimate{{14, 0}, {14, 0}, {0, 1.5F}, {0, 0}, {9, 9}};
  scene::FlowRegions regions;
  regions.foreground = {true, true, false, false, true};
  regions.occluded = {false, true, false, false, true};
  const FlowSums sums = scene::sumflow(truth, estimate, std::vector<bool>(5), regions);
  EXPECT_EQ(sums.foreground, 2);
  EXPECT_EQ(sums.foregroundoutliers, 2);
  EXPECT_EQ(sums.foregroundnoc, 1);
  EXPECT_EQ(sums.foregroundnocoutliers, 1);
  EXPECT_EQ(sums.background, 2);
  EXPECT_EQ(sums.backgroundoutliers, 0);
  EXPECT_EQ(sums.backgroundnoc, 2);
  EXPECT_EQ(sums.outliers1px, 3);
  // Without regions every pixel is background and none occluded.
  const FlowSums plain = scene::sumflow(truth, estimate, std::vector<bool>(5));
  EXPECT_EQ(plain.background, 4);
  EXPECT_EQ(plain.backgroundnocoutliers, 2);
  EXPECT_EQ(plain.foreground, 0);
}

// Sintel's split: matched pixels (seen in both frames) apart from unmatched (occluded in the
// second), and the speed bins at their edges: a true motion of exactly 10 px is in s10-40, of
// exactly 40 px in s40+, and one a little under 10 px in s0-10.
TEST(FlowSums, SplitSintelsErrorsByOcclusionAndSpeed) {
  const Flow unknown{scene::unknownflow, scene::unknownflow};
  const std::vector<Flow> truth{{0, 0},      {3, 4},   {9.99F, 0}, {10, 0},
                                {0, -39.5F}, {24, 32}, {0, 100},   unknown};
  const std::vector<Flow> estimate{{0, 1},      {3, 6},   {9.99F, 3}, {10, 4},
                                   {0, -34.5F}, {24, 38}, {0, 107},   {0, 0}};
  scene::FlowRegions regions;
  regions.occluded = {false, false, true, false, false, true, false, true};
  const FlowSums sums = scene::sumflow(truth, estimate, std::vector<bool>(8), regions);
  EXPECT_EQ(sums.matched, 5);
  EXPECT_EQ(sums.unmatched, 2);
  EXPECT_DOUBLE_EQ(sums.errormatched, 1.0 + 2.0 + 4.0 + 5.0 + 7.0);
  EXPECT_DOUBLE_EQ(sums.errorunmatched, 3.0 + 6.0);
  EXPECT_EQ(sums.speed, (std::array<long, 3>{3, 2, 2}));
  EXPECT_DOUBLE_EQ(sums.errorspeed[0], 1.0 + 2.0 + 3.0);
  EXPECT_DOUBLE_EQ(sums.errorspeed[1], 4.0 + 5.0);
  EXPECT_DOUBLE_EQ(sums.errorspeed[2], 6.0 + 7.0);
}

}  // namespace
