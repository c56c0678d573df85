// The readers of other programs' files, on small fixtures: a motion field's missing vectors
// filled as KITTI's development kit fills them before it scores a field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "inputs.h"

namespace {

using scene::Flow;

constexpr float none = std::numeric_limits<float>::quiet_NaN();

struct FillCase {
  const char* name;
  int width;
  // cppcheck-suppress unusedStructMember
  std::vector<float> dx;  // row by row; dy the same, unless given
  // cppcheck-suppress unusedStructMember
  std::vector<float> dy;
  // cppcheck-suppress unusedStructMember
  std::vector<float> expecteddx;
  // cppcheck-suppress unusedStructMember
  std::vector<float> expecteddy;
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class Fill : public testing::TestWithParam<FillCase> {};

TEST_P(Fill, AsKittisDevelopmentKitFillsAMissingEstimate) {
  const FillCase& c = GetParam();
  const std::vector<float>& dy = c.dy.empty() ? c.dx : c.dy;
  const auto holds = [](float value) { return std::isfinite(value) && std::fabs(value) <= 1e9F; };
  std::vector<Flow> field;
  std::vector<bool> missing;
  for (std::size_t i = 0; i < c.dx.size(); ++i) {
    field.push_back({c.dx[i], dy[i]});
    missing.push_back(!holds(c.dx[i]) || !holds(dy[i]));
  }
  const scene::PictureSize size{c.width, static_cast<int>(c.dx.size()) / c.width};
  EXPECT_EQ(scene::fillmissing(field, size), missing);
  const std::vector<float>& expecteddy = c.expecteddy.empty() ? c.expecteddx : c.expecteddy;
  for (std::size_t i = 0; i < field.size(); ++i) {
    EXPECT_EQ(field[i].dx, c.expecteddx[i]) << "dx at " << i;
    EXPECT_EQ(field[i].dy, expecteddy[i]) << "dy at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, Fill,
    testing::Values(
        FillCase{"nothing_missing", 3, {1, 2, 3, 4, 5, 6}, {}, {1, 2, 3, 4, 5, 6}, {}},
        // A run between two vectors takes the smaller of them.
        FillCase{"run_between_two", 5, {4, none, none, 3, 9}, {}, {4, 3, 3, 3, 9}, {}},
        // ... component by component.
        FillCase{"components_apart", 3, {1, none, 3}, {5, 0, 2}, {1, 1, 3}, {5, 2, 2}},
        // A run at the row's start takes its first vector, one at its end its last.
        FillCase{"row_ends", 5, {none, none, 2, 7, none}, {}, {2, 2, 2, 7, 7}, {}},
        // The unknown of the .flo layout and infinities are missing too.
        FillCase{"unknown_and_infinite",
                 4,
                 {1e10F, 6, std::numeric_limits<float>::infinity(), 8},
                 {},
                 {6, 6, 6, 8},
                 {}},
        // Rows without vectors above and below the others take the column's first and last.
        FillCase{"rows_outside",
                 2,
                 {none, none, 1, 2, none, none, 3, 4, none, none},
                 {},
                 {1, 2, 1, 2, 0, 0, 3, 4, 3, 4},
                 {}},
        // One vector fills the whole field: along its row, then up and down every column.
        FillCase{"one_vector", 3, {none, none, none, none, 5, none}, {}, {5, 5, 5, 5, 5, 5}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
