// The published ground truth for change detection, background subtraction and tracking: the
// labels (docs/masks/), the background plate (docs/background.png) and the tracking sequence
// (docs/mot/), against the frames, the motion fields and docs/ground-truth.csv.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scene.h"

namespace {

constexpr unsigned char carlabel = 255;
constexpr unsigned char unknownlabel = 170;
constexpr unsigned char shadowlabel = 50;
constexpr unsigned char stilllabel = 0;

Png readlabels(int frame) {
  return readgray(sourcepath("docs/masks/gt" + zeropadded(frame, 6) + ".png"));
}

class Labels : public testing::TestWithParam<Frame> {
 protected:
  const Png labels = readlabels(GetParam().number);
  const Png plate = readgray(sourcepath("docs/background.png"));
  const CarTruth car = readgroundtruth().at(static_cast<std::size_t>(GetParam().number - 21));
  [[nodiscard]] unsigned char at(int column, int row) const {
    return labels.pixels[pixelindex(column, row)];
  }
};

TEST_P(Labels, HoldOnlyTheFourLabelsEachPresent) {
  std::set<unsigned char> seen(labels.pixels.begin(), labels.pixels.end());
  EXPECT_EQ(seen, (std::set<unsigned char>{stilllabel, shadowlabel, unknownlabel, carlabel}));
}

TEST_P(Labels, CarAndOutlineSpanExactlyTheBoxOfTheGroundTruth) {
  const Box span = labelledspan(labels);
  EXPECT_EQ(span.left, car.box.left);
  EXPECT_EQ(span.top, car.box.top);
  EXPECT_EQ(span.right, car.box.right);
  EXPECT_EQ(span.bottom, car.box.bottom);
}

// The shadow darkens the road to about a third: far beyond what noise does.
TEST_P(Labels, ShadowIsClearlyDarkerThanThePlate) {
  const Frame& frame = GetParam();
  long darkening = 0;
  long count = 0;
  for (std::size_t i = 0; i < imggraycount; ++i) {
    if (labels.pixels[i] == shadowlabel) {
      darkening += static_cast<long>(plate.pixels[i]) - static_cast<long>(frame.table[i]);
      ++count;
    }
  }
  ASSERT_GT(count, 100);
  EXPECT_GT(static_cast<double>(darkening) / static_cast<double>(count), 8.0 * noiselimit);
}

// Away from the car and its shadow a frame is the plate plus its sensor noise, no more: within
// the noise's range everywhere, and as large as the noise on average (1.6 levels), which a plate
// taken from one frame, or one off by a level, would not be.
TEST_P(Labels, StillPixelsDifferFromThePlateBySensorNoiseAlone) {
  const Frame& frame = GetParam();
  long sum = 0;
  long sumabs = 0;
  long count = 0;
  for (int row = 0; row < frameheight; ++row) {
    for (int column = 0; column < framewidth; ++column) {
      const std::size_t i = pixelindex(column, row);
      if (at(column, row) != stilllabel || isgiven(column, row)) {
        continue;
      }
      const long difference =
          static_cast<long>(frame.table[i]) - static_cast<long>(plate.pixels[i]);
      ASSERT_LE(std::labs(difference), noiselimit) << "column " << column << ", row " << row;
      sum += difference;
      sumabs += std::labs(difference);
      ++count;
    }
  }
  ASSERT_GT(count, 18000);
  EXPECT_NEAR(static_cast<double>(sum) / static_cast<double>(count), 0.0, 0.1);
  EXPECT_NEAR(static_cast<double>(sumabs) / static_cast<double>(count), 1.6, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Frames, Labels, testing::ValuesIn(frames),
                         [](const auto& test) { return "gt" + zeropadded(test.param.number, 6); });

// The labels and the motion field from each frame to the next describe one and the same car:
// its wholly covered pixels are exactly the field's moving pixels, and the pixels that are still
// background in both frames are exactly the field's still pixels.
TEST(LabelsAndMotion, AgreeOnEveryPixelOfEveryPair) {
  for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
    const int first = frames[k].number;
    const int second = frames[k + 1].number;
    SCOPED_TRACE(std::to_string(first) + "-" + std::to_string(second));
    const Png before = readlabels(first);
    const Png after = readlabels(second);
    const auto field = readflo(
        sourcepath("docs/flow/" + std::to_string(first) + "-" + std::to_string(second) + ".flo"));
    ASSERT_EQ(field.size(), imggraycount);
    for (std::size_t i = 0; i < imggraycount; ++i) {
      const bool moving = field[i].known() && !field[i].still();
      const bool still = field[i].known() && field[i].still();
      ASSERT_EQ(before.pixels[i] == carlabel, moving) << "pixel " << i;
      ASSERT_EQ(before.pixels[i] == stilllabel && after.pixels[i] == stilllabel, still)
          << "pixel " << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The tracking sequence

std::vector<std::string> readlines(const std::string& relative) {
  std::ifstream in(sourcepath(relative));
  if (!in) {
    throw std::runtime_error("cannot open " + relative);
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(Tracking, SeqinfoDescribesTheFiveFrames) {
  EXPECT_EQ(readlines("docs/mot/seqinfo.ini"),
            (std::vector<std::string>{"[Sequence]", "name=road-21-25", "imDir=img1", "frameRate=25",
                                      "seqLength=5", "imWidth=160", "imHeight=120", "imExt=.png"}));
}

// frame,id,bb_left,bb_top,bb_width,bb_height,conf,class,visibility: the sequence's frames count
// from 1, its boxes are 1-based, the car is object 1 of class 3 (car), counted, fully in view.
TEST(Tracking, GtIsTheGroundTruthInTheSequencesNumbering) {
  const auto lines = readlines("docs/mot/gt/gt.txt");
  const auto truth = readgroundtruth();
  ASSERT_EQ(lines.size(), truth.size());
  for (std::size_t k = 0; k < truth.size(); ++k) {
    const Box& box = truth[k].box;
    std::ostringstream expected;
    expected << k + 1 << ",1," << box.left + 1 << ',' << box.top + 1 << ',' << box.right - box.left
             << ',' << box.bottom - box.top << ",1,3,1";
    EXPECT_EQ(lines[k], expected.str()) << "frame " << truth[k].frame;
  }
}

TEST(Tracking, EachPictureIsItsFramePixelForPixel) {
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const std::string name = "docs/mot/img1/" + zeropadded(static_cast<int>(k) + 1, 6) + ".png";
    SCOPED_TRACE(name);
    const Png png = readgray(sourcepath(name));
    for (std::size_t i = 0; i < imggraycount; ++i) {
      ASSERT_EQ(png.pixels[i], frames[k].table[i]) << "pixel " << i;
    }
  }
}

}  // namespace
