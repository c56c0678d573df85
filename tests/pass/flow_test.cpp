// The published motion fields (docs/flow/*.flo): their layout, and their agreement with the
// frames and with the ground truth of the car.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scene.h"

namespace {

struct Pair {
  std::size_t first;  // index into frames; the pair is (first, first + 1)
  [[nodiscard]] std::string name() const {
    return std::to_string(frames[first].number) + "-" + std::to_string(frames[first + 1].number);
  }
};

void PrintTo(const Pair& pair, std::ostream* out) { *out << pair.name(); }

class MotionField : public testing::TestWithParam<Pair> {
 protected:
  void SetUp() override {
    const auto path = sourcepath("docs/flow/" + GetParam().name() + ".flo");
    bytes = readbytes(path);
    ASSERT_EQ(bytes.size(), 12U + framewidth * frameheight * 8U);
    field = readflo(path);
  }

  [[nodiscard]] const Motion& at(int column, int row) const {
    return field[static_cast<std::size_t>(row) * framewidth + static_cast<std::size_t>(column)];
  }
  [[nodiscard]] static const Frame& first() { return frames[GetParam().first]; }
  [[nodiscard]] static const Frame& second() { return frames[GetParam().first + 1]; }
  [[nodiscard]] const CarTruth& carbefore() const { return truth[GetParam().first]; }
  [[nodiscard]] const CarTruth& carafter() const { return truth[GetParam().first + 1]; }

  std::vector<unsigned char> bytes;
  std::vector<Motion> field;
  const std::vector<CarTruth> truth = readgroundtruth();
};

TEST_P(MotionField, HasTheFloLayout) {
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PIEH");
  EXPECT_EQ(lefloat(bytes, 0), 202021.25F);
  EXPECT_EQ(le32(bytes, 4), 160U);
  EXPECT_EQ(le32(bytes, 8), 120U);
}

// Known pixels either move with the car, by exactly the difference of the published centres,
// and lie on the car, or stand still; unknown pixels lie near the car in either frame.
TEST_P(MotionField, AgreesWithTheGroundTruth) {
  const double truedx = carafter().centrex - carbefore().centrex;
  const double truedy = carafter().centrey - carbefore().centrey;
  const Box nearbefore = carbefore().box.grown(8);
  const Box nearafter = carafter().box.grown(8);
  int moving = 0;
  for (int row = 0; row < frameheight; ++row) {
    for (int column = 0; column < framewidth; ++column) {
      const Motion& m = at(column, row);
      if (!m.known()) {
        EXPECT_TRUE(nearbefore.contains(column, row) || nearafter.contains(column, row))
            << "unknown at " << column << ", " << row;
        EXPECT_GT(m.dx, 1e9F);
        EXPECT_GT(m.dy, 1e9F);
      } else if (m.dx != 0.0F || m.dy != 0.0F) {
        ++moving;
        ASSERT_FLOAT_EQ(m.dx, static_cast<float>(truedx)) << column << ", " << row;
        ASSERT_FLOAT_EQ(m.dy, static_cast<float>(truedy)) << column << ", " << row;
        EXPECT_TRUE(carbefore().box.contains(column, row)) << column << ", " << row;
      }
    }
  }
  const Box& box = carbefore().box;
  const int boxarea = (box.right - box.left) * (box.bottom - box.top);
  EXPECT_GT(moving, boxarea / 2) << "most of the car's body should be known";
}

double bilinear(const Frame& frame, double x, double y) {
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0;
  const double fy = y - y0;
  auto level = [&](int dx, int dy) { return static_cast<double>(pixel(frame, x0 + dx, y0 + dy)); };
  return (1 - fy) * ((1 - fx) * level(0, 0) + fx * level(1, 0)) +
         fy * ((1 - fx) * level(0, 1) + fx * level(1, 1));
}

// Largest difference between the four pixels that bilinear() blends at (x, y).
double cellcontrast(const Frame& frame, double x, double y) {
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const std::uint32_t cell[] = {pixel(frame, x0, y0), pixel(frame, x0 + 1, y0),
                                pixel(frame, x0, y0 + 1), pixel(frame, x0 + 1, y0 + 1)};
  const auto [low, high] = std::minmax_element(std::begin(cell), std::end(cell));
  return static_cast<double>(*high - *low);
}

// How much the grey level of each known car pixel of the first frame differs from the second
// frame's level where the motion, plus an offset, carries it: over all such pixels, and over
// those that land in a smooth part of the car, where interpolating between pixels is exact but
// for the noise.
struct Mismatch {
  double mean = 0;
  double smoothmean = 0;
  double smoothworst = 0;
  int smoothcount = 0;
};

// Following each known pixel's motion from the first frame lands, in the second, on the same
// grey level give or take the sensor noise. Across the car's sharp inner edges, interpolation
// adds to that; there the motion is held to a far better match than a motion one pixel off.
TEST_P(MotionField, CarriesEachKnownPixelToItsLevelInTheNextFrame) {
  auto carmismatch = [&](double offsetx, double offsety) {
    Mismatch mismatch;
    int count = 0;
    for (int row = 0; row < frameheight; ++row) {
      for (int column = 0; column < framewidth; ++column) {
        const Motion& m = at(column, row);
        if (!m.known() || (m.dx == 0.0F && m.dy == 0.0F)) {
          continue;
        }
        const double x = column + static_cast<double>(m.dx) + offsetx;
        const double y = row + static_cast<double>(m.dy) + offsety;
        const double change = std::fabs(bilinear(second(), x, y) - pixel(first(), column, row));
        mismatch.mean += change;
        ++count;
        if (cellcontrast(second(), x, y) <= 12) {
          mismatch.smoothmean += change;
          mismatch.smoothworst = std::max(mismatch.smoothworst, change);
          ++mismatch.smoothcount;
        }
      }
    }
    mismatch.mean /= count;
    mismatch.smoothmean /= mismatch.smoothcount;
    return mismatch;
  };
  const Mismatch truemotion = carmismatch(0, 0);
  EXPECT_GT(truemotion.smoothcount, 100);
  EXPECT_LE(truemotion.smoothmean, 3.0);
  EXPECT_LE(truemotion.smoothworst, 16.0);
  for (const auto& [offsetx, offsety] :
       {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}) {
    EXPECT_LT(truemotion.mean, carmismatch(offsetx, offsety).mean / 2)
        << "motion off by (" << offsetx << ", " << offsety << ")";
  }

  double stillchange = 0;
  int stillpixels = 0;
  for (int row = 0; row < frameheight; ++row) {
    for (int column = 0; column < framewidth; ++column) {
      const Motion& m = at(column, row);
      if (m.known() && m.dx == 0.0F && m.dy == 0.0F) {
        const double change = std::fabs(static_cast<double>(pixel(second(), column, row)) -
                                        static_cast<double>(pixel(first(), column, row)));
        EXPECT_LE(change, 16.0) << "still pixel at " << column << ", " << row;
        stillchange += change;
        ++stillpixels;
      }
    }
  }
  ASSERT_GT(stillpixels, 0);
  EXPECT_LE(stillchange / stillpixels, 4.0) << "mean change of still pixels";
}

INSTANTIATE_TEST_SUITE_P(ConsecutiveFrames, MotionField,
                         testing::Values(Pair{0}, Pair{1}, Pair{2}, Pair{3}), [](const auto& test) {
                           return "from" + std::to_string(frames[test.param.first].number);
                         });

// The colour code of the motion pictures, worked out here from the README's words rather than
// from the generator: the hue is the direction of motion, red for rightwards and turning with the
// direction (y grows downwards), the saturation is the speed over 4 pixels a frame (full beyond),
// white is still and black unknown.
struct Colour {
  double hue;  // degrees, 0 to 360
  double saturation;
};

Colour colourof(const unsigned char* rgb) {
  const double r = rgb[0];
  const double g = rgb[1];
  const double b = rgb[2];
  const double high = std::max({r, g, b});
  const double spread = high - std::min({r, g, b});
  if (spread == 0.0) {
    return {0.0, 0.0};
  }
  double hue = 0.0;
  if (high == r) {
    hue = std::fmod((g - b) / spread + 6.0, 6.0);
  } else if (high == g) {
    hue = (b - r) / spread + 2.0;
  } else {
    hue = (r - g) / spread + 4.0;
  }
  return {hue * 60.0, spread / high};
}

double directionof(double dx, double dy) {
  const double degrees = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  return degrees < 0.0 ? degrees + 360.0 : degrees;
}

double angledifference(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360.0 - d);
}

// Checks one pixel's colour against a motion; "" if it shows it.
std::string colourmismatch(const unsigned char* rgb, const Motion& motion) {
  std::ostringstream why;
  const bool black = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
  const bool white = rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
  if (!motion.known()) {
    return black ? "" : "unknown motion is not black";
  }
  if (motion.still()) {
    return white ? "" : "still pixel is not white";
  }
  const Colour colour = colourof(rgb);
  const double speed = std::hypot(motion.dx, motion.dy);
  const double direction = directionof(motion.dx, motion.dy);
  if (angledifference(colour.hue, direction) > 1.5) {
    why << "hue " << colour.hue << " for a motion towards " << direction << " degrees";
  } else if (std::fabs(colour.saturation - std::min(1.0, speed / 4.0)) > 0.01) {
    why << "saturation " << colour.saturation << " for a speed of " << speed;
  }
  return why.str();
}

TEST_P(MotionField, PictureShowsEachPixelsMotion) {
  const Png png = readpng(sourcepath("docs/flow/" + GetParam().name() + ".png"));
  ASSERT_EQ(png.format, PNG_FORMAT_RGB);
  ASSERT_EQ(png.pixels.size(), field.size() * 3);
  int moving = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    moving += field[i].known() && !field[i].still() ? 1 : 0;
    ASSERT_EQ(colourmismatch(&png.pixels[i * 3], field[i]), "") << "pixel " << i;
  }
  EXPECT_GT(moving, 500);
}

// The key: every motion up to 4 pixels a frame, still at the centre; rightward motion (its right
// edge) is red, upward motion (its top) the colour a third of the way back round from red.
TEST(MotionFieldPictures, KeyShowsEveryMotionInItsColour) {
  const Png key = readpng(sourcepath("docs/flow/key.png"));
  ASSERT_EQ(key.format, PNG_FORMAT_RGB);
  ASSERT_EQ(key.width, 121);
  ASSERT_EQ(key.height, 121);
  const auto at = [&](int x, int y) {
    return &key.pixels[(static_cast<std::size_t>(y) * 121 + static_cast<std::size_t>(x)) * 3];
  };
  EXPECT_EQ(std::vector<unsigned char>(at(120, 60), at(120, 60) + 3),
            (std::vector<unsigned char>{255, 0, 0}))
      << "right edge";
  EXPECT_NEAR(colourof(at(60, 0)).hue, 270.0, 1.0) << "top";
  EXPECT_EQ(colourmismatch(at(60, 60), Motion{0.0F, 0.0F}), "") << "centre";
  for (int y = 0; y < 121; ++y) {
    for (int x = 0; x < 121; ++x) {
      const double dx = (x - 60) / 15.0;
      const double dy = (y - 60) / 15.0;
      if (std::hypot(dx, dy) < 1.0 || std::hypot(dx, dy) > 3.9) {
        continue;  // too pale for a precise hue, or near the disc's rim
      }
      ASSERT_EQ(colourmismatch(at(x, y), Motion{static_cast<float>(dx), static_cast<float>(dy)}),
                "")
          << "x " << x << ", y " << y;
    }
  }
}

TEST(MotionFieldPictures, AreColourPicturesOfTheFrameSize) {
  for (const char* name : {"21-22", "22-23", "23-24", "24-25"}) {
    const Png png = readpng(sourcepath(std::string("docs/flow/") + name + ".png"));
    EXPECT_EQ(png.width, framewidth) << name;
    EXPECT_EQ(png.height, frameheight) << name;
    EXPECT_EQ(png.format, PNG_FORMAT_RGB) << name;
  }
}

}  // namespace
