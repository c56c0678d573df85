// The built-in frames: their form, the values they must hold, and whether they are fit for what
// they are used for (motion detection and optical flow), measured against the published truth.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>

#include "scene.h"

namespace {

// Checks the built-in tables in two stages. The parameterised tests take one table at a time and
// hold it to its hand-listed values, its exact range and its preview PNG. The Scene tests then
// read the frames as a sequence beside the car's ground truth, asking that the truth is
// consistent, the background still, strong change confined to the car, and the motion recoverable
// by matching. They index truth and frames by the same place, so the two must run in the same
// order.
static_assert(std::is_same_v<std::remove_extent_t<decltype(imggray21)>, const std::uint32_t>);
// 76800 bytes are 160 x 120 pixels of four bytes each, so a table that gains or loses an element
// stops the build.
static_assert(sizeof imggray21 == 76800 && sizeof imggray22 == 76800 && sizeof imggray23 == 76800 &&
              sizeof imggray24 == 76800 && sizeof imggray25 == 76800);

struct Landmarks {
  int number;
  std::uint32_t darkest;
  std::uint32_t brightest;
  std::array<std::uint32_t, 16> toprow;    // row 0, columns 0 to 15
  std::array<std::uint32_t, 8> bottomrow;  // row 119, columns 152 to 159
};

const Landmarks landmarks[] = {
    {21,
     12,
     243,
     {21, 29, 26, 30, 21, 27, 25, 16, 36, 35, 31, 32, 54, 29, 66, 46},
     {106, 106, 95, 147, 192, 145, 86, 96}},
    {22,
     12,
     242,
     {24, 24, 24, 25, 26, 24, 21, 18, 29, 26, 27, 39, 42, 26, 74, 43},
     {95, 93, 85, 139, 178, 129, 73, 80}},
    {23,
     10,
     243,
     {21, 25, 25, 21, 21, 23, 22, 17, 27, 33, 27, 33, 40, 35, 69, 50},
     {93, 90, 84, 139, 175, 133, 76, 84}},
    {24,
     10,
     243,
     {20, 20, 21, 24, 26, 25, 22, 18, 28, 31, 27, 35, 42, 37, 63, 52},
     {98, 92, 91, 136, 179, 131, 70, 85}},
    {25,
     12,
     243,
     {24, 23, 22, 22, 23, 23, 22, 21, 33, 32, 25, 36, 41, 29, 71, 41},
     {98, 93, 90, 137, 179, 132, 78, 88}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Landmarks; without it a failing parameter is printed as raw bytes.
void PrintTo(const Landmarks& landmark, std::ostream* out) { *out << "frame " << landmark.number; }

// Each TEST_P on this fixture runs once per entry of landmarks, so a new entry there is covered by
// all of them.
class FrameTable : public testing::TestWithParam<Landmarks> {};

TEST_P(FrameTable, HoldsTheGivenRowsExactly) {
  const Landmarks& expected = GetParam();
  const Frame& frame = framenumbered(expected.number);
  for (std::size_t column = 0; column < expected.toprow.size(); ++column) {
    EXPECT_EQ(frame.table[column], expected.toprow[column]) << "row 0, column " << column;
  }
  for (std::size_t k = 0; k < expected.bottomrow.size(); ++k) {
    // Tables are row by row: 119 * 160 + 152 is 19192, and k = 7 reaches 19199, the last element.
    // A table stored by columns or with another row length would put other pixels here.
    EXPECT_EQ(frame.table[119 * 160 + 152 + k], expected.bottomrow[k])
        << "row 119, column " << 152 + k;
  }
  // The last element is the bottom-right pixel.
  EXPECT_EQ(frame.table[imggraycount - 1], expected.bottomrow[7]);
}

TEST_P(FrameTable, SpansExactlyItsRangeAndFitsInEightBits) {
  const Landmarks& expected = GetParam();
  const Frame& frame = framenumbered(expected.number);
  // Both results are pointers into the table. Equality with the listed extremes is asked, not mere
  // bounds, so a rescaled or clipped table fails too.
  const auto [low, high] = std::minmax_element(frame.table, frame.table + imggraycount);
  EXPECT_EQ(*low, expected.darkest);
  EXPECT_EQ(*high, expected.brightest);
  for (unsigned i = 0; i < imggraycount; ++i) {
    // Any bit above the low eight fails: 255 leaves 0, 256 leaves 0x100. ASSERT stops at the first
    // bad element instead of reporting thousands.
    ASSERT_EQ(frame.table[i] & 0xFFFFFF00U, 0U) << "element " << i;
  }
}

TEST_P(FrameTable, PreviewPngIsThePixelsOfTheTable) {
  const Landmarks& expected = GetParam();
  const Frame& frame = framenumbered(expected.number);
  const Png png =
      readpng(sourcepath("docs/frames/imggray" + std::to_string(expected.number) + ".png"));
  // Size and format are fatal checks because the loop below indexes the PNG's pixels one to one
  // with the table, which holds only for one grey byte per pixel at the same dimensions.
  ASSERT_EQ(png.width, framewidth);
  ASSERT_EQ(png.height, frameheight);
  ASSERT_EQ(png.format, PNG_FORMAT_GRAY);
  for (unsigned i = 0; i < imggraycount; ++i) {
    ASSERT_EQ(png.pixels[i], frame.table[i]) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameTable, testing::ValuesIn(landmarks), [](const auto& test) {
  return "imggray" + std::to_string(test.param.number);
});

// ---------------------------------------------------------------------------------------------
// Fitness for motion analysis

class Scene : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the truth is read afresh every time and no
  // test can disturb another's copy.
  const std::vector<CarTruth> truth = readgroundtruth();
};

TEST_F(Scene, GroundTruthDescribesOneCarFullyInViewMovingSteadily) {
  ASSERT_EQ(truth.size(), frames.size());
  for (std::size_t k = 0; k < truth.size(); ++k) {
    const CarTruth& car = truth[k];
    SCOPED_TRACE("frame " + std::to_string(car.frame));
    EXPECT_EQ(car.frame, frames[k].number);
    EXPECT_GE(car.box.left, 0);
    EXPECT_GE(car.box.top, 0);
    // Right and bottom are exclusive, as the block matching loops use them, so a box may end
    // exactly at the frame's width or height.
    EXPECT_LE(car.box.right, framewidth);
    EXPECT_LE(car.box.bottom, frameheight);
    EXPECT_GE(car.box.right - car.box.left, 24);
    EXPECT_GE(car.box.bottom - car.box.top, 12);
    EXPECT_TRUE(car.box.contains(static_cast<int>(std::lround(car.centrex)),
                                 static_cast<int>(std::lround(car.centrey))));
    // The first frame has no predecessor. At k = 1 the steadiness checks compare a step with
    // itself; from k = 2 they bind.
    if (k > 0) {
      const double dx = car.centrex - truth[k - 1].centrex;
      const double dy = car.centrey - truth[k - 1].centrey;
      const double speed = std::hypot(dx, dy);
      EXPECT_GE(speed, 1.0);
      // A step of at most 4 pixels also keeps the true shift inside the 6-pixel reach of the block
      // matching below.
      EXPECT_LE(speed, 4.0);
      EXPECT_NEAR(dx, truth[1].centrex - truth[0].centrex, 1e-9) << "steady motion";
      EXPECT_NEAR(dy, truth[1].centrey - truth[0].centrey, 1e-9) << "steady motion";
    }
  }
}

TEST_F(Scene, BackgroundAwayFromTheCarIsStillButForNoise) {
  for (std::size_t a = 0; a < frames.size(); ++a) {
    // Starting b past a takes each pair once and never a frame with itself, whose change of 0
    // would fail the lower bound.
    for (std::size_t b = a + 1; b < frames.size(); ++b) {
      SCOPED_TRACE("frames " + std::to_string(frames[a].number) + " and " +
                   std::to_string(frames[b].number));
      const Box neara = truth[a].box.grown(8);
      const Box nearb = truth[b].box.grown(8);
      long total = 0;
      long count = 0;
      for (int row = 0; row < frameheight; ++row) {
        for (int column = 0; column < framewidth; ++column) {
          // A pixel must be clear of the car in both frames, since the car hides different
          // background in each.
          if (!neara.contains(column, row) && !nearb.contains(column, row)) {
            // The casts come before the subtraction: 10 against 12 gives -2 and then 2, where
            // unsigned elements would wrap to a huge value.
            total += std::labs(static_cast<long>(pixel(frames[a], column, row)) -
                               static_cast<long>(pixel(frames[b], column, row)));
            ++count;
          }
        }
      }
      // Were no pixel left outside the boxes, this would be 0 / 0, a NaN, and both checks below
      // would fail.
      const double meanchange = static_cast<double>(total) / static_cast<double>(count);
      EXPECT_LE(meanchange, 4.0);
      EXPECT_GT(meanchange, 0.5) << "each frame should have its own sensor noise";
    }
  }
}

TEST_F(Scene, StrongChangeBetweenConsecutiveFramesLiesNearTheCar) {
  for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
    SCOPED_TRACE("frames " + std::to_string(frames[k].number) + " to " +
                 std::to_string(frames[k + 1].number));
    const Box near0 = truth[k].box.grown(8);
    const Box near1 = truth[k + 1].box.grown(8);
    int strong = 0;
    for (int row = 0; row < frameheight; ++row) {
      for (int column = 0; column < framewidth; ++column) {
        const long change = std::labs(static_cast<long>(pixel(frames[k + 1], column, row)) -
                                      static_cast<long>(pixel(frames[k], column, row)));
        // A change of exactly 30 is not strong; 31 is.
        if (change > 30) {
          ++strong;
          // Either box will do: change shows where the car arrives and also where it uncovers the
          // background it left.
          EXPECT_TRUE(near0.contains(column, row) || near1.contains(column, row))
              << "change " << change << " at column " << column << ", row " << row;
        }
      }
    }
    // Without this, two identical frames would pass, having no strong pixel to check.
    EXPECT_GT(strong, 20) << "the car's motion should show as strong change";
  }
}

// Pearson's correlation of the frame with itself shifted by (stepx, stepy), from running sums over
// the pixels whose partner is inside the frame. Steps must not be negative, as only the far edges
// are tested. A frame of one single value has no variance and gives NaN, which fails the caller's
// EXPECT_GE.
double correlation(const Frame& frame, int stepx, int stepy) {
  double sa = 0;
  double sb = 0;
  double saa = 0;
  double sbb = 0;
  double sab = 0;
  double n = 0;
  for (int row = 0; row + stepy < frameheight; ++row) {
    for (int column = 0; column + stepx < framewidth; ++column) {
      const double a = pixel(frame, column, row);
      const double b = pixel(frame, column + stepx, row + stepy);
      sa += a;
      sb += b;
      saa += a * a;
      sbb += b * b;
      sab += a * b;
      n += 1;
    }
  }
  const double cov = sab / n - (sa / n) * (sb / n);
  return cov / std::sqrt((saa / n - (sa / n) * (sa / n)) * (sbb / n - (sb / n) * (sb / n)));
}

TEST_F(Scene, NeighbouringPixelsCorrelateLikeAPictureNotNoise) {
  for (const Frame& frame : frames) {
    SCOPED_TRACE("frame " + std::to_string(frame.number));
    // Independent noise would score near 0, and so would a table whose pixels were shuffled,
    // though its range stayed right.
    EXPECT_GE(correlation(frame, 1, 0), 0.85) << "horizontal neighbours";
    EXPECT_GE(correlation(frame, 0, 1), 0.85) << "vertical neighbours";
  }
}

// Exhaustive block matching of the car's box over whole-pixel shifts of up to 6 pixels.
TEST_F(Scene, BlockMatchingFindsThePublishedDisplacement) {
  constexpr int reach = 6;
  for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
    SCOPED_TRACE("frames " + std::to_string(frames[k].number) + " to " +
                 std::to_string(frames[k + 1].number));
    const Box block = truth[k].box;
    long best = std::numeric_limits<long>::max();
    int bestdx = 0;
    int bestdy = 0;
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        long sad = 0;
        for (int row = block.top; row < block.bottom; ++row) {
          for (int column = block.left; column < block.right; ++column) {
            sad += std::labs(static_cast<long>(pixel(frames[k], column, row)) -
                             static_cast<long>(pixel(frames[k + 1], column + dx, row + dy)));
          }
        }
        // Strictly less, so among equal sums the first shift scanned is kept, from (-6, -6) on
        // with dx running fastest. Starting from the largest long lets the first shift set the
        // mark.
        if (sad < best) {
          best = sad;
          bestdx = dx;
          bestdy = dy;
        }
      }
    }
    // The search knows whole pixels only, so the true step is rounded first: 2.4 would be expected
    // as 2.
    EXPECT_EQ(bestdx, std::lround(truth[k + 1].centrex - truth[k].centrex));
    EXPECT_EQ(bestdy, std::lround(truth[k + 1].centrey - truth[k].centrey));
  }
}

}  // namespace
