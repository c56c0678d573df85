// The pass at other sizes, end to end on the built program: `render --size WxH` writes every file
// at that size, its truth agrees with its frames by routes of its own (plate differencing, motion
// that carries pixels to the next frame, boxes that hold the labels) and scores perfectly through
// `score --size`; and the sizes agree with each other: the same boxes and motion, scaled, and a
// frame that, averaged down, is the 160 x 120 one but for sensor noise. Each size is rendered once
// for the suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;
constexpr int passframes = 60;

struct SizeCase {
  const char* name;
  int width;   // cppcheck-suppress unusedStructMember
  int height;  // cppcheck-suppress unusedStructMember
  [[nodiscard]] std::string text() const {
    return std::to_string(width) + "x" + std::to_string(height);
  }
  [[nodiscard]] double scale() const { return height / 120.0; }
  // A 16:9 picture's columns left of the 4:3 picture of its height.
  [[nodiscard]] int margin() const {
    return width * 9 == height * 16 ? (width - height * 4 / 3) / 2 : 0;
  }
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

const SizeCase defaultsize{"160x120", 160, 120};

// The pass 1 to 60 at each size, rendered once for the suite.
std::map<std::string, std::unique_ptr<WrittenTree>>& renders() {
  static std::map<std::string, std::unique_ptr<WrittenTree>> rendered;
  return rendered;
}

const fs::path& passat(const SizeCase& size) {
  auto& rendered = renders()[size.text()];
  if (!rendered) {
    rendered = std::make_unique<WrittenTree>(
        imggrayscene, std::vector<std::string>{"render", "--size", size.text(), "1-60"});
  }
  EXPECT_EQ(rendered->outcome.status, 0) << rendered->outcome.err;
  return rendered->dir.path();
}

Png frameat(const SizeCase& size, int number) {
  return readgray(passat(size) / "frames" / ("imggray" + zeropadded(number, 2) + ".png"),
                  size.width, size.height);
}
Png labelsat(const SizeCase& size, int number) {
  return readgray(passat(size) / "masks" / ("gt" + zeropadded(number, 6) + ".png"), size.width,
                  size.height);
}
std::string pairname(int number) { return zeropadded(number, 2) + "-" + zeropadded(number + 1, 2); }
std::vector<Motion> flowat(const SizeCase& size, int number) {
  return readflo(passat(size) / "flow" / (pairname(number) + ".flo"));
}

Outcome scorein(const fs::path& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = {"score"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return runprogram(imggrayscene, dir, options);
}

class Size : public testing::TestWithParam<SizeCase> {
 protected:
  static void TearDownTestSuite() { renders().clear(); }
  static const fs::path& pass() { return passat(GetParam()); }
};

TEST_P(Size, WritesEveryFileAtItsSize) {
  const SizeCase& size = GetParam();
  const auto pixels = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
  for (int number = 1; number <= passframes; ++number) {
    SCOPED_TRACE("frame " + std::to_string(number));
    const Png frame = frameat(size, number);
    EXPECT_EQ(readgray(pass() / "mot" / "img1" / (zeropadded(number, 6) + ".png"), size.width,
                       size.height)
                  .pixels,
              frame.pixels);
    EXPECT_EQ(labelsat(size, number).pixels.size(), pixels);
    const std::string name = "imggray" + zeropadded(number, 2);
    const char* bytes = number == 24 || number == 25 ? "_char.bin" : "_uchar.bin";
    EXPECT_EQ(readbytes(pass() / "raw" / (name + bytes)), frame.pixels);
    EXPECT_EQ(readbytes(pass() / "raw" / (name + "_uint.bin")).size(), 4 * pixels);
    if (number < passframes) {
      const auto flo = readbytes(pass() / "flow" / (pairname(number) + ".flo"));
      ASSERT_EQ(flo.size(), 12 + 8 * pixels);
      EXPECT_EQ(le32(flo, 4), static_cast<std::uint32_t>(size.width));
      EXPECT_EQ(le32(flo, 8), static_cast<std::uint32_t>(size.height));
      const Png colour = readpng(pass() / "flow" / (pairname(number) + ".png"));
      EXPECT_EQ(colour.width, size.width);
      EXPECT_EQ(colour.height, size.height);
    }
  }
  EXPECT_EQ(readgray(pass() / "background.png", size.width, size.height).pixels.size(), pixels);
  std::ifstream seqinfo(pass() / "mot" / "seqinfo.ini");
  std::vector<std::string> lines;
  for (std::string line; std::getline(seqinfo, line);) {
    lines.push_back(line);
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"[Sequence]", "name=road-01-60", "imDir=img1", "frameRate=25",
                                      "seqLength=60", "imWidth=" + std::to_string(size.width),
                                      "imHeight=" + std::to_string(size.height), "imExt=.png"}));
  // The colour key is the same picture at every size: its rim is 4 pixels a frame of 160 x 120.
  EXPECT_EQ(whatdiffers(pass() / "flow" / "key.png", sourcepath("docs/flow/key.png")), "");
}

// The truth scores perfectly against the truth of its size: given --size, and without it, since
// the files lie in the render, whose record gives the size; copies outside it are refused without
// --size, with the option to give, or scored through --truth; a --size that contradicts the
// render is refused.
TEST_P(Size, TruthScoresPerfectlyAtItsSize) {
  const std::string size = GetParam().text();
  for (const bool sizegiven : {true, false}) {
    std::vector<std::string> masks{"masks", "--csv"};
    std::vector<std::string> flow{"flow", "--csv"};
    std::vector<std::string> boxes{"boxes", "--csv", "mot/gt/gt.txt"};
    for (auto* arguments : {&masks, &flow, &boxes}) {
      if (sizegiven) {
        arguments->insert(arguments->begin() + 2, {"--size", size});
      }
    }
    for (int number = 1; number <= passframes; ++number) {
      masks.push_back("masks/gt" + zeropadded(number, 6) + ".png");
      if (number < passframes) {
        flow.push_back("flow/" + pairname(number) + ".flo");
      }
    }
    const Outcome maskscore = scorein(pass(), masks);
    ASSERT_EQ(maskscore.status, 0) << maskscore.err;
    EXPECT_EQ(pooled(maskscore.out)["fp"], "0");
    EXPECT_EQ(pooled(maskscore.out)["fn"], "0");
    EXPECT_NE(pooled(maskscore.out)["tp"], "0");
    const Outcome flowscore = scorein(pass(), flow);
    ASSERT_EQ(flowscore.status, 0) << flowscore.err;
    EXPECT_EQ(pooled(flowscore.out)["aee_moving"], "0.000000");
    EXPECT_EQ(pooled(flowscore.out)["aee_still"], "0.000000");
    EXPECT_EQ(pooled(flowscore.out)["aae_moving"], "0.000000");
    EXPECT_EQ(pooled(flowscore.out)["aae_still"], "0.000000");
    const Outcome boxscore = scorein(pass(), boxes);
    ASSERT_EQ(boxscore.status, 0) << boxscore.err;
    EXPECT_EQ(pooled(boxscore.out)["mota"], "1.000000");
    EXPECT_EQ(pooled(boxscore.out)["hota"], "1.000000");
  }
  const Outcome contradicted =
      scorein(pass(), {"masks", "--size", "320x240", "masks/gt000030.png"});
  if (size != "320x240") {
    EXPECT_EQ(contradicted.status, 2);
    EXPECT_NE(contradicted.err.find("--size 320x240 contradicts the render in "), std::string::npos)
        << contradicted.err;
  }

  ScratchDir copies;
  fs::copy_file(pass() / "masks" / "gt000030.png", copies.path() / "gt000030.png");
  fs::copy_file(pass() / "mot" / "gt" / "gt.txt", copies.path() / "gt.txt");
  const Outcome unsized = scorein(copies.path(), {"masks", "gt000030.png"});
  EXPECT_EQ(unsized.status, 2);
  EXPECT_NE(unsized.err.find("(score it with --size " + size + ")"), std::string::npos)
      << unsized.err;
  // The boxes of another size are off the 160 x 120 truth.
  const Outcome unsizedboxes = scorein(copies.path(), {"boxes", "--csv", "gt.txt"});
  ASSERT_EQ(unsizedboxes.status, 0) << unsizedboxes.err;
  EXPECT_LT(std::stod(pooled(unsizedboxes.out)["hota"]), 0.99);
  const Outcome truthgiven =
      scorein(copies.path(), {"boxes", "--csv", "--truth", pass().string(), "gt.txt"});
  ASSERT_EQ(truthgiven.status, 0) << truthgiven.err;
  EXPECT_EQ(pooled(truthgiven.out)["hota"], "1.000000");
}

// Plate differencing finds what the labels say: away from the car and its shadow a frame is the
// plate plus sensor noise and no more; the car's pixels stand out from it, the shadow's are darker.
TEST_P(Size, LabelsAgreeWithPlateDifferencing) {
  const SizeCase& size = GetParam();
  const Png plate = readgray(pass() / "background.png", size.width, size.height);
  int seen = 0;
  for (int number = 1; number <= passframes; ++number) {
    const Png frame = frameat(size, number);
    const Png labels = labelsat(size, number);
    long car = 0;
    long carstandsout = 0;
    long shadow = 0;
    double shadowdifference = 0.0;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
      const int difference = frame.pixels[i] - plate.pixels[i];
      switch (labels.pixels[i]) {
        case 0:
          ASSERT_LE(std::abs(difference), noiselimit) << "frame " << number << ", pixel " << i;
          break;
        case 255:
          ++car;
          carstandsout += std::abs(difference) > noiselimit + 1 ? 1 : 0;
          break;
        case 50:
          ++shadow;
          shadowdifference += difference;
          break;
        default:
          break;
      }
    }
    if (car < 100 || shadow < 50) {
      continue;  // the car barely in view
    }
    ++seen;
    EXPECT_GT(static_cast<double>(carstandsout) / static_cast<double>(car), 0.9)
        << "frame " << number;
    EXPECT_LT(shadowdifference / static_cast<double>(shadow), -20.0) << "frame " << number;
  }
  EXPECT_GT(seen, 40);
}

// The motion fields describe the labels exactly (moving where the car is, still where nothing is
// in either frame) and carry the car's pixels to their levels in the next frame, better than a
// motion a pixel off.
TEST_P(Size, MotionCarriesTheCarToTheNextFrame) {
  const SizeCase& size = GetParam();
  int carried = 0;
  for (int number = 1; number < passframes; ++number) {
    SCOPED_TRACE("pair from " + std::to_string(number));
    const Png first = frameat(size, number);
    const Png second = frameat(size, number + 1);
    const Png labels = labelsat(size, number);
    const Png next = labelsat(size, number + 1);
    const auto motion = flowat(size, number);
    ASSERT_EQ(motion.size(), first.pixels.size());
    for (std::size_t i = 0; i < motion.size(); ++i) {
      ASSERT_EQ(motion[i].known() && !motion[i].still(), labels.pixels[i] == 255) << i;
      ASSERT_EQ(motion[i].known() && motion[i].still(),
                labels.pixels[i] == 0 && next.pixels[i] == 0)
          << i;
    }
    // On the car (whose pixels are the moving ones, as checked above), in the same light.
    const auto mismatch = [&](double ox, double oy) {
      return carriedmismatch(first, second, labels, true, motion, 1.0, ox, oy);
    };
    const auto [truemismatch, count] = mismatch(0.0, 0.0);
    if (count < 100) {
      continue;  // the car barely in view
    }
    ++carried;
    for (const auto& [ox, oy] : {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}) {
      EXPECT_LT(truemismatch, 0.8 * mismatch(ox, oy).first) << "off by " << ox << ", " << oy;
    }
  }
  EXPECT_GT(carried, 40);
}

// The CSV's box is the labelled span; the tracking box, clipped to the picture, holds it and is it
// in full view; the centre is where the picture of this size shows the scene's point.
// Occlusion both ways agrees with the motion both ways at every size (checkocclusion), as the
// car enters the picture and as it leaves it.
TEST_P(Size, OcclusionAgreesWithTheMotionBothWays) {
  for (const auto& [first, last] : {std::pair{1, 12}, std::pair{50, passframes}}) {
    const OcclusionCheck check =
        checkocclusion(pass(), first, last, true, GetParam().width, GetParam().height);
    EXPECT_EQ(check.fault, "") << first << " to " << last;
    EXPECT_GT(check.hidden, 0) << first << " to " << last;
    EXPECT_GT(check.seen, 0) << first << " to " << last;
  }
}

TEST_P(Size, BoxesHoldTheLabels) {
  const SizeCase& size = GetParam();
  const auto truth = readgroundtruth(pass() / "ground-truth.csv");
  const auto tracks = readtracklines(pass() / "mot" / "gt" / "gt.txt");
  ASSERT_EQ(truth.size(), 60U);
  ASSERT_EQ(tracks.size(), 60U);
  for (int number = 1; number <= passframes; ++number) {
    SCOPED_TRACE("frame " + std::to_string(number));
    const auto k = static_cast<std::size_t>(number - 1);
    const CarTruth& car = truth[k];
    EXPECT_TRUE(labelledspan(labelsat(size, number)) == car.box) << "labels and CSV";
    const double scenex = 46.25 + 2.75 * (number - 21);
    const double sceney = 82.75 + 0.171875 * (number - 21);
    EXPECT_NEAR(car.centrex, (scenex + 0.5) * size.scale() - 0.5 + size.margin(), 1e-6);
    EXPECT_NEAR(car.centrey, (sceney + 0.5) * size.scale() - 0.5, 1e-6);
    const Box tracked = trackbox(tracks[k]);
    const Box clipped{std::max(tracked.left, 0), std::max(tracked.top, 0),
                      std::min(tracked.right, size.width), std::min(tracked.bottom, size.height)};
    EXPECT_TRUE(clipped.left <= car.box.left && clipped.top <= car.box.top &&
                car.box.right <= clipped.right && car.box.bottom <= clipped.bottom);
    EXPECT_EQ(tracked == car.box, tracks[k].visibility == 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Size,
                         testing::Values(SizeCase{"164x123", 164, 123},
                                         SizeCase{"320x240", 320, 240},
                                         SizeCase{"640x480", 640, 480},
                                         SizeCase{"256x144", 256, 144}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// The sizes against each other.

// A 16:9 picture is the 4:3 picture of its height with as much again of the road on either
// side: 256 x 144 holds 192 x 144 in its middle, pixel for pixel (frames, labels, instances,
// background), and its boxes are those of 192 x 144 moved right by 32 pixels.
TEST(Sizes, WidescreenIsTheFourThirdsPictureWidened) {
  const WrittenTree wide(imggrayscene, {"render", "--size", "256x144", "20-30"});
  const WrittenTree narrow(imggrayscene, {"render", "--size", "192x144", "20-30"});
  ASSERT_EQ(wide.outcome.status, 0) << wide.outcome.err;
  ASSERT_EQ(narrow.outcome.status, 0) << narrow.outcome.err;
  const auto middle = [](const Png& picture) {
    std::vector<unsigned char> pixels;
    for (std::ptrdiff_t row = 0; row < 144; ++row) {
      const auto start = picture.pixels.begin() + row * 256 + 32;
      pixels.insert(pixels.end(), start, start + 192);
    }
    return pixels;
  };
  std::vector<std::string> names{"background.png"};
  for (int number = 20; number <= 30; ++number) {
    names.push_back("frames/imggray" + zeropadded(number, 2) + ".png");
    names.push_back("masks/gt" + zeropadded(number, 6) + ".png");
  }
  for (const std::string& name : names) {
    EXPECT_EQ(middle(readgray(wide.dir.path() / name, 256, 144)),
              readgray(narrow.dir.path() / name, 192, 144).pixels)
        << name;
  }
  const auto wideids = readgray16(wide.dir.path() / "instances" / "000025.png", 256, 144);
  const auto narrowids = readgray16(narrow.dir.path() / "instances" / "000025.png", 192, 144);
  for (int row = 0; row < 144; ++row) {
    for (int column = 0; column < 192; ++column) {
      ASSERT_EQ(wideids[static_cast<std::size_t>(row * 256 + column + 32)],
                narrowids[static_cast<std::size_t>(row * 192 + column)]);
    }
  }
  const auto widetracks = readtracklines(wide.dir.path() / "mot" / "gt" / "gt.txt");
  const auto narrowtracks = readtracklines(narrow.dir.path() / "mot" / "gt" / "gt.txt");
  ASSERT_EQ(widetracks.size(), narrowtracks.size());
  for (std::size_t k = 0; k < widetracks.size(); ++k) {
    Box moved = trackbox(narrowtracks[k]);
    moved.left += 32;
    moved.right += 32;
    EXPECT_TRUE(trackbox(widetracks[k]) == moved) << "line " << k + 1;
  }
}

// The car's tracking box at 640 x 480 is four times (and at 164 x 123, 1.025 times) its box at
// 160 x 120 within a pixel of 160 x 120, and its visibility the same but for sampling.
TEST(Sizes, BoxesScaleWithTheSize) {
  const auto small = readtracklines(passat(defaultsize) / "mot" / "gt" / "gt.txt");
  for (const SizeCase& size : {SizeCase{"164x123", 164, 123}, SizeCase{"640x480", 640, 480}}) {
    const auto large = readtracklines(passat(size) / "mot" / "gt" / "gt.txt");
    ASSERT_EQ(large.size(), small.size());
    for (std::size_t k = 0; k < small.size(); ++k) {
      const Box from = trackbox(small[k]);
      const Box to = trackbox(large[k]);
      const double s = size.scale();
      EXPECT_NEAR(to.left / s, from.left, 1.0) << size.name << ", frame " << k + 1;
      EXPECT_NEAR(to.top / s, from.top, 1.0) << size.name << ", frame " << k + 1;
      EXPECT_NEAR(to.right / s, from.right, 1.0) << size.name << ", frame " << k + 1;
      EXPECT_NEAR(to.bottom / s, from.bottom, 1.0) << size.name << ", frame " << k + 1;
      EXPECT_NEAR(large[k].visibility, small[k].visibility, 0.02)
          << size.name << ", frame " << k + 1;
    }
  }
}

// The car's pixels move by the same motion in the scene at every size: in the picture's pixels,
// scaled by the size.
TEST(Sizes, CarMotionScalesWithTheSize) {
  const auto meancarmotion = [](const SizeCase& size, int number) {
    const auto motion = flowat(size, number);
    const Png labels = labelsat(size, number);
    double dx = 0.0;
    double dy = 0.0;
    long count = 0;
    for (std::size_t i = 0; i < motion.size(); ++i) {
      if (labels.pixels[i] == 255) {
        dx += motion[i].dx;
        dy += motion[i].dy;
        ++count;
      }
    }
    return std::pair{dx / static_cast<double>(count), dy / static_cast<double>(count)};
  };
  for (const int number : {5, 30, 55}) {
    const auto [dx, dy] = meancarmotion(defaultsize, number);
    EXPECT_NEAR(dx, 2.75, 1e-6);
    for (const SizeCase& size : {SizeCase{"164x123", 164, 123}, SizeCase{"320x240", 320, 240},
                                 SizeCase{"640x480", 640, 480}}) {
      const auto [sdx, sdy] = meancarmotion(size, number);
      EXPECT_NEAR(sdx, dx * size.scale(), 1e-5) << size.name << ", pair from " << number;
      EXPECT_NEAR(sdy, dy * size.scale(), 1e-5) << size.name << ", pair from " << number;
    }
  }
}

// A picture at 320 x 240 averaged over 2 x 2 pixels is the 160 x 120 one: each pixel's samples at
// 320 x 240 are the four quarters of the same pixel's at 160 x 120. The plate, which has no noise,
// agrees to the rounding of the two (half a level each); a frame differs by its sensor noise
// alone, drawn for each pixel on its own (a deviation of 2 levels at 160 x 120 and 1 in the mean
// of four), so by 1.8 levels on average. Rows 0 to 3 and 116 to 119 are left out: at 160 x 120
// the background there is shifted towards the given values of imggraybin's frames.
TEST(Sizes, AveragedDownIsTheSmallPictureButForNoise) {
  const SizeCase half{"320x240", 320, 240};
  const auto averagedgap = [&](const Png& large, const Png& small) {
    double sum = 0.0;
    double worst = 0.0;
    long count = 0;
    for (int row = 4; row < frameheight - 4; ++row) {
      for (int column = 0; column < framewidth; ++column) {
        double mean = 0.0;
        for (int r = 0; r < 2; ++r) {
          for (int c = 0; c < 2; ++c) {
            mean += large.pixels[pixelindex(2 * column + c, 2 * row + r, half.width)] / 4.0;
          }
        }
        const double gap = std::fabs(mean - small.pixels[pixelindex(column, row)]);
        sum += gap;
        worst = std::max(worst, gap);
        ++count;
      }
    }
    return std::pair{sum / static_cast<double>(count), worst};
  };
  const auto [platemean, plateworst] =
      averagedgap(readgray(passat(half) / "background.png", half.width, half.height),
                  readgray(passat(defaultsize) / "background.png"));
  EXPECT_LE(plateworst, 1.0);
  EXPECT_LT(platemean, 0.3);
  for (const int number : {1, 23, 30, 45}) {
    const auto [mean, worst] = averagedgap(frameat(half, number), frameat(defaultsize, number));
    EXPECT_GT(mean, 1.5) << "frame " << number << ": the noise is drawn anew";
    EXPECT_LT(mean, 2.2) << "frame " << number;
    EXPECT_LE(worst, 10.0) << "frame " << number;
  }
}

// docs/sizes.png shows frame 23 at 160 x 120, enlarged four times, beside the same at 640 x 480.
TEST(Sizes, DocsPictureIsFrame23AtBothSizes) {
  const SizeCase large{"640x480", 640, 480};
  const Png picture = readgray(sourcepath("docs/sizes.png"), 2 * 640 + 8, 480);
  const Png small = readgray(sourcepath("docs/frames/imggray23.png"));
  const Png big = frameat(large, 23);
  for (int row = 0; row < 480; ++row) {
    for (int column = 0; column < 640; ++column) {
      ASSERT_EQ(picture.pixels[pixelindex(column, row, picture.width)],
                small.pixels[pixelindex(column / 4, row / 4)])
          << column << ", " << row;
      ASSERT_EQ(picture.pixels[pixelindex(640 + 8 + column, row, picture.width)],
                big.pixels[pixelindex(column, row, 640)])
          << column << ", " << row;
    }
  }
}

// The conditions compose with a size: all of them together at 320 x 240 (frames 25 to 45: the
// light switches, the car stops, the van passes behind it) score perfectly against their truth at
// that size, and a shaken camera's motion, in the picture's pixels, is twice its motion at
// 160 x 120.
TEST(Sizes, ConditionsRenderAtASize) {
  const std::string all = "stop,traffic,jitter,light-switch,noise,darkening";
  const WrittenTree pass(imggrayscene,
                         {"render", "--size", "320x240", "--condition", all, "25-45"});
  ASSERT_EQ(pass.outcome.status, 0) << pass.outcome.err;
  std::vector<std::string> masks{"masks", "--csv", "--size", "320x240", "--condition", all};
  std::vector<std::string> flow{"flow", "--csv", "--size", "320x240", "--condition", all};
  for (int number = 25; number <= 45; ++number) {
    masks.push_back("masks/gt" + zeropadded(number, 6) + ".png");
    if (number < 45) {
      flow.push_back("flow/" + pairname(number) + ".flo");
    }
  }
  const Outcome maskscore = scorein(pass.dir.path(), masks);
  ASSERT_EQ(maskscore.status, 0) << maskscore.err;
  EXPECT_EQ(pooled(maskscore.out)["fp"], "0");
  EXPECT_EQ(pooled(maskscore.out)["fn"], "0");
  const Outcome flowscore = scorein(pass.dir.path(), flow);
  ASSERT_EQ(flowscore.status, 0) << flowscore.err;
  EXPECT_EQ(pooled(flowscore.out)["aee_moving"], "0.000000");
  const Outcome boxscore =
      scorein(pass.dir.path(), {"boxes", "--csv", "--size", "320x240", "--sequence", "25-45",
                                "--condition", all, "mot/gt/gt.txt"});
  ASSERT_EQ(boxscore.status, 0) << boxscore.err;
  EXPECT_EQ(pooled(boxscore.out)["hota"], "1.000000");

  const WrittenTree small(imggrayscene, {"render", "--condition", "jitter", "1-6"});
  const WrittenTree large(imggrayscene,
                          {"render", "--size", "320x240", "--condition", "jitter", "1-6"});
  ASSERT_EQ(small.outcome.status, 0) << small.outcome.err;
  ASSERT_EQ(large.outcome.status, 0) << large.outcome.err;
  for (int number = 1; number < 6; ++number) {
    const auto shake = [&](const fs::path& dir, int width, int height) {
      const auto motion = readflo(dir / "flow" / (pairname(number) + ".flo"));
      const Png labels =
          readgray(dir / "masks" / ("gt" + zeropadded(number, 6) + ".png"), width, height);
      const auto at = std::find_if(motion.begin(), motion.end(), [&](const Motion& m) {
        return m.known() && labels.pixels[static_cast<std::size_t>(&m - motion.data())] == 0;
      });
      return at == motion.end() ? Motion{0.0F, 0.0F} : *at;
    };
    const Motion from = shake(small.dir.path(), 160, 120);
    const Motion to = shake(large.dir.path(), 320, 240);
    EXPECT_FALSE(from.still()) << "pair from " << number;
    EXPECT_EQ(to.dx, 2.0F * from.dx) << "pair from " << number;
    EXPECT_EQ(to.dy, 2.0F * from.dy) << "pair from " << number;
  }
}

// A take at a size is rendered a few frames at a time, as many as threads: the files do not
// depend on how many, nor on where the batches end.
TEST(Sizes, ThreadsChangeNoByte) {
  ScratchDir dir;
  std::map<std::string, std::vector<unsigned char>> first;
  for (const char* threads : {"1", "3", "8"}) {
    RunOptions options;
    options.arguments = {
        "render", "--size", "320x240", "--threads", threads, "1-10", std::string("t") + threads};
    const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::map<std::string, std::vector<unsigned char>> files;
    for (const std::string& name : fileswithin(dir.path() / (std::string("t") + threads), "")) {
      files[name] = readbytes(dir.path() / (std::string("t") + threads) / name);
    }
    if (first.empty()) {
      first = files;
      EXPECT_EQ(first.size(), 10U * 6 + 9 * 6 + 6);
    } else {
      EXPECT_TRUE(files == first) << threads << " threads";
    }
  }
}

// A take holds a few frames at a time, never all of them: rendering six times as many frames
// takes about as much memory.
TEST(Sizes, MemoryDoesNotGrowWithTheTake) {
  if (addresssanitizer) {
    GTEST_SKIP() << "the address sanitizer holds freed memory back for a while";
  }
  ScratchDir dir;
  std::map<std::string, long> peak;
  for (const char* range : {"1-10", "1-60"}) {
    RunOptions options;
    options.arguments = {"render", "--size", "320x240", "--threads", "2", range, range};
    const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    peak[range] = outcome.peakkilobytes;
  }
  // Sixty frames held would take some 60 x 320 x 240 x 20 bytes: 90 MB.
  EXPECT_LT(peak["1-60"], peak["1-10"] * 5 / 4 + 4096)
      << peak["1-60"] << " kB for 60 frames, " << peak["1-10"] << " kB for 10";
}

}  // namespace
