// KITTI tracking's label lines: every field in its place as KITTI's files write them, the 3D
// fields of an object seen by a 3D camera from its pose, and KITTI's values for none otherwise.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pass/formats.h"

namespace {

const scene::KittiLabel label{10.5, 20.25, 30.0, 40.125, 0, 1};

TEST(KittiLabelLine, WithoutAPoseHasKittisValuesForNone) {
  EXPECT_EQ(scene::kittilabelline(3, 7, "Car", label, std::nullopt),
            "3 7 Car 0 1 -10 10.500000 20.250000 30.000000 40.125000 -1 -1 -1 -1000 -1000 -1000 "
            "-10\n");
}

TEST(KittiLabelLine, WithAPoseStatesIt) {
  const scene::KittiPose pose{1.5, 1.8, 4.25, {-2.5, 6.0, 31.75}, -1.570796, -1.491119};
  EXPECT_EQ(scene::kittilabelline(0, 12, "Van", label, pose),
            "0 12 Van 0 1 -1.491119 10.500000 20.250000 30.000000 40.125000 1.500000 1.800000 "
            "4.250000 -2.500000 6.000000 31.750000 -1.570796\n");
}

}  // namespace
