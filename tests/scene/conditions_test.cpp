// The pass under the challenge conditions, end to end on the built program: each condition and
// their composition render, their truth scores perfectly through score --condition and does not
// without it where the truth differs, and the truth agrees with the frames by routes of its own:
// the background is the plate under the frame's light plus noise of the condition's strength,
// the motion fields carry the car's pixels to their levels in the next frame, the boxes hold
// the labels. The stop stands the car still, labelled as change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;

// The documented light of each condition, for the frame.
double darkening(int frame) { return 1.0 + (1.0 / 3.0 - 1.0) * (frame - 1) / 59.0; }
double switching(int frame) { return frame >= 31 ? 0.6 : 1.0; }

struct ConditionCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::string conditions;      // as --condition takes them
  double (*light)(int frame);  // cppcheck-suppress unusedStructMember
  int noiselimit;              // cppcheck-suppress unusedStructMember
  double noisedeviation;       // cppcheck-suppress unusedStructMember
  // How much better the true motion carries the car than a motion a pixel off: under strong
  // noise in dim light the car stands out less.
  double carriedmargin;  // cppcheck-suppress unusedStructMember
  bool stillcamera;      // cppcheck-suppress unusedStructMember
  // The pairs with the car in view at least: fewer where the frame rate is low.
  int movedpairs = 30;  // cppcheck-suppress unusedStructMember
  // Whether a frame is the plate under the light plus noise: not in fog or through a codec,
  // which tests of their own check.
  bool plainexposure = true;  // cppcheck-suppress unusedStructMember
};

void PrintTo(const ConditionCase& c, std::ostream* out) { *out << c.name; }

double steady(int /*frame*/) { return 1.0; }
double darkeningandswitching(int frame) { return darkening(frame) * switching(frame); }
// The light of darkening=0.2 and of light-switch=0.5@40.
double darkeningtoafifth(int frame) { return 1.0 + (0.2 - 1.0) * (frame - 1) / 59.0; }
double switchinghalfat40(int frame) { return frame >= 40 ? 0.5 : 1.0; }

// The pass under each set of conditions, rendered once for the suite.
std::map<std::string, std::unique_ptr<WrittenTree>>& renders() {
  static std::map<std::string, std::unique_ptr<WrittenTree>> rendered;
  return rendered;
}

const fs::path& passunder(const std::string& conditions) {
  auto& rendered = renders()[conditions];
  if (!rendered) {
    // No conditions: the default pass.
    rendered = std::make_unique<WrittenTree>(
        imggrayscene, conditions.empty()
                          ? std::vector<std::string>{"render", "1-60"}
                          : std::vector<std::string>{"render", "--condition", conditions, "1-60"});
  }
  EXPECT_EQ(rendered->outcome.status, 0) << rendered->outcome.err;
  return rendered->dir.path();
}

class Condition : public testing::TestWithParam<ConditionCase> {
 protected:
  static void TearDownTestSuite() { renders().clear(); }
  static const fs::path& pass() { return passunder(GetParam().conditions); }
  static Png frame(int number) {
    return readgray(pass() / "frames" / ("imggray" + zeropadded(number, 2) + ".png"));
  }
  static Png labels(int number) {
    return readgray(pass() / "masks" / ("gt" + zeropadded(number, 6) + ".png"));
  }
};

Outcome scorein(const fs::path& dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = {"score"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.arguments.insert(options.arguments.begin() + 2, "--csv");
  return runprogram(imggrayscene, dir, options);
}

TEST_P(Condition, TruthScoresPerfectlyAgainstItsCondition) {
  const fs::path& dir = pass();
  std::vector<std::string> masks{"masks", "--condition", GetParam().conditions};
  std::vector<std::string> flow{"flow", "--condition", GetParam().conditions};
  for (int number = 1; number <= 60; ++number) {
    masks.push_back("masks/gt" + zeropadded(number, 6) + ".png");
    if (number < 60) {
      flow.push_back("flow/" + zeropadded(number, 2) + "-" + zeropadded(number + 1, 2) + ".flo");
    }
  }
  // Frame 33 also in the raw layouts, bytes and 32-bit words: the car (255) alone, as a
  // program writes a mask.
  ScratchDir raw;
  const Png labelled = labels(33);
  std::vector<unsigned char> bytes(labelled.pixels.size());
  std::vector<unsigned char> words;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = labelled.pixels[i] == 255 ? 255 : 0;
    words.insert(words.end(), {bytes[i], 0, 0, 0});
  }
  std::ofstream(raw.path() / "bytes33.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::ofstream(raw.path() / "words34.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(words.data()),
             static_cast<std::streamsize>(words.size()));
  const Outcome rawscore =
      scorein(raw.path(), {"masks", "--condition", GetParam().conditions, "bytes33.bin"});
  ASSERT_EQ(rawscore.status, 0) << rawscore.err;
  EXPECT_EQ(pooled(rawscore.out)["fn"], "0");
  EXPECT_EQ(pooled(rawscore.out)["fp"], "0");
  // Frame 33's car scored as frame 34 misses: the car has moved.
  const Outcome wordscore =
      scorein(raw.path(), {"masks", "--condition", GetParam().conditions, "words34.bin"});
  ASSERT_EQ(wordscore.status, 0) << wordscore.err;
  EXPECT_NE(pooled(wordscore.out)["fn"], "0");
  const Outcome maskscore = scorein(dir, masks);
  ASSERT_EQ(maskscore.status, 0) << maskscore.err;
  EXPECT_EQ(pooled(maskscore.out)["fp"], "0");
  EXPECT_EQ(pooled(maskscore.out)["fn"], "0");
  const Outcome flowscore = scorein(dir, flow);
  ASSERT_EQ(flowscore.status, 0) << flowscore.err;
  EXPECT_EQ(pooled(flowscore.out)["aee_moving"], "0.000000");
  // Under a shaken camera no known pixel stands still.
  EXPECT_EQ(pooled(flowscore.out)["aee_still"], GetParam().stillcamera ? "0.000000" : "nan");
  EXPECT_EQ(pooled(flowscore.out)["aae_moving"], "0.000000");
  EXPECT_EQ(pooled(flowscore.out)["aae_still"], GetParam().stillcamera ? "0.000000" : "nan");
  const Outcome boxscore =
      scorein(dir, {"boxes", "--condition", GetParam().conditions, "mot/gt/gt.txt"});
  ASSERT_EQ(boxscore.status, 0) << boxscore.err;
  EXPECT_EQ(pooled(boxscore.out)["mota"], "1.000000");
  EXPECT_EQ(pooled(boxscore.out)["hota"], "1.000000");
  EXPECT_EQ(pooled(boxscore.out)["condition"], "");  // not a column
}

// Away from the car and its shadow, a frame is the plate under the frame's light, plus noise of
// the condition's strength and no more.
TEST_P(Condition, BackgroundIsThePlateUnderTheLightPlusNoise) {
  if (!GetParam().plainexposure) {
    GTEST_SKIP() << "fog and a codec's blocks change the exposure; Weather and Compression "
                    "check them";
  }
  if (!GetParam().stillcamera) {
    GTEST_SKIP() << "a shaken camera sees the plate elsewhere in each frame; the motion test "
                    "carries the background by the shake";
  }
  const Png plate = readgray(pass() / "background.png");
  for (int number = 1; number <= 60; ++number) {
    const Png picture = frame(number);
    const Png labelled = labels(number);
    const double light = GetParam().light(number);
    double sum = 0.0;
    double squares = 0.0;
    long count = 0;
    for (int row = 0; row < frameheight; ++row) {
      for (int column = 0; column < framewidth; ++column) {
        const std::size_t i = pixelindex(column, row);
        const bool given = number >= 21 && number <= 25 && GetParam().noiselimit == noiselimit &&
                           light == 1.0 && isgiven(column, row);
        const double lit = light * plate.pixels[i];
        const bool held =
            lit - GetParam().noiselimit - 1 <= 10 || lit + GetParam().noiselimit + 1 >= 243;
        if (labelled.pixels[i] != 0 || given || held) {
          continue;  // the car, its shadow, the given values, and levels the range may hold
        }
        const double difference = picture.pixels[i] - lit;
        ASSERT_LE(std::fabs(difference), GetParam().noiselimit + 1.0)
            << "frame " << number << ", column " << column << ", row " << row;
        sum += difference;
        squares += difference * difference;
        ++count;
      }
    }
    ASSERT_GT(count, 400) << "frame " << number;
    const double mean = sum / static_cast<double>(count);
    const double deviation = std::sqrt(squares / static_cast<double>(count) - mean * mean);
    EXPECT_LT(std::fabs(mean), 0.5) << "frame " << number;
    EXPECT_NEAR(deviation, GetParam().noisedeviation, 0.6) << "frame " << number;
  }
}

// The true motion carries the car's pixels (and, under a shaken camera, the background's) to
// their levels in the next frame better than any motion a pixel off.
TEST_P(Condition, MotionCarriesTheCarToTheNextFrame) {
  int moved = 0;
  for (int number = 1; number < 60; ++number) {
    const Png first = frame(number);
    const Png second = frame(number + 1);
    const Png labelled = labels(number);
    const double relight = GetParam().light(number) / GetParam().light(number + 1);
    const auto motion = readflo(pass() / "flow" /
                                (zeropadded(number, 2) + "-" + zeropadded(number + 1, 2) + ".flo"));
    // The background, where it moves, on its own: only where the noise leaves it texture enough.
    const bool background = !GetParam().stillcamera && GetParam().noiselimit == noiselimit;
    for (const bool car : {true, false}) {
      if (!car && !background) {
        continue;
      }
      const auto [truemismatch, count] =
          carriedmismatch(first, second, labelled, car, motion, relight, 0.0, 0.0);
      if (count < 100) {
        continue;  // the car out of view, or standing
      }
      moved += car ? 1 : 0;
      for (const auto& [offsetx, offsety] :
           {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}) {
        const double off =
            carriedmismatch(first, second, labelled, car, motion, relight, offsetx, offsety).first;
        // The road is smoother than the car: a pixel off costs less there.
        EXPECT_LT(truemismatch, (car ? GetParam().carriedmargin : 0.9) * off)
            << (car ? "car" : "background") << ", pair from " << number << ", motion off by ("
            << offsetx << ", " << offsety << ")";
      }
    }
  }
  EXPECT_GT(moved, GetParam().movedpairs);
}

// The tracking sequence's boxes, together, hold every pixel the labels give the vehicles, in
// view; one line per vehicle and frame.
TEST_P(Condition, BoxesHoldTheLabelledVehicles) {
  const auto lines = readtracklines(pass() / "mot" / "gt" / "gt.txt");
  const std::size_t vehicles = GetParam().conditions.find("traffic") == std::string::npos ? 1 : 2;
  ASSERT_EQ(lines.size(), 60 * vehicles);
  std::map<int, Box> together;
  for (const TrackLine& line : lines) {
    const Box box{line.left - 1, line.top - 1, line.left - 1 + line.width,
                  line.top - 1 + line.height};
    auto [at, first] = together.emplace(line.frame, box);
    if (!first) {
      at->second = {std::min(at->second.left, box.left), std::min(at->second.top, box.top),
                    std::max(at->second.right, box.right), std::max(at->second.bottom, box.bottom)};
    }
  }
  ASSERT_EQ(together.size(), 60U);
  for (const auto& [number, box] : together) {
    const Box span = labelledspan(labels(number));
    if (span.right <= span.left) {
      continue;  // no vehicle in view
    }
    EXPECT_TRUE(box.contains(span.left, span.top) && box.contains(span.right - 1, span.bottom - 1))
        << "frame " << number;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, Condition,
    testing::Values(
        ConditionCase{"noise", "noise", steady, 24, 8.49, 0.8, true},
        ConditionCase{"darkening", "darkening", darkening, 4, 1.58, 0.8, true},
        ConditionCase{"light_switch", "light-switch", switching, 4, 1.58, 0.8, true},
        ConditionCase{"stop", "stop", steady, 4, 1.58, 0.8, true},
        ConditionCase{"jitter", "jitter", steady, 4, 1.58, 0.8, false},
        ConditionCase{"traffic", "traffic", steady, 4, 1.58, 0.8, true},
        ConditionCase{"low_framerate", "low-framerate", steady, 4, 1.58, 0.8, true, 15},
        ConditionCase{"camouflage", "camouflage", steady, 4, 1.58, 0.8, true},
        ConditionCase{"weather", "weather", steady, 4, 1.58, 0.8, true, 30, false},
        ConditionCase{"compression", "compression", steady, 4, 1.58, 0.8, true, 30, false},
        ConditionCase{"still_camera_together", "stop,light-switch,noise,darkening",
                      darkeningandswitching, 24, 8.49, 0.95, true},
        ConditionCase{"all_together", "stop,traffic,jitter,light-switch,noise,darkening",
                      darkeningandswitching, 24, 8.49, 0.95, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The conditions at strengths of their own, NAME=X, in the units the README gives: the noise's
// deviation (its largest value 24 scaled by 12 / 8.49, and none at all), the light's fraction at
// frame 60, the switched light and its frame, the stand's length, the shake's reach.
INSTANTIATE_TEST_SUITE_P(
    Strengths, Condition,
    testing::Values(
        ConditionCase{"noise_12", "noise=12", steady, 34, 12.0, 0.8, true},
        ConditionCase{"noise_0", "noise=0", steady, 0, 0.0, 0.8, true},
        ConditionCase{"darkening_0_2", "darkening=0.2", darkeningtoafifth, 4, 1.58, 0.8, true},
        ConditionCase{"light_switch_0_5_at_40", "light-switch=0.5@40", switchinghalfat40, 4, 1.58,
                      0.8, true},
        ConditionCase{"stop_20", "stop=20", steady, 4, 1.58, 0.8, true},
        ConditionCase{"jitter_3_5", "jitter=3.5", steady, 4, 1.58, 0.8, false},
        ConditionCase{"together", "noise=3,jitter=1,stop=5", steady, 9, 3.0, 0.8, false},
        ConditionCase{"low_framerate_5", "low-framerate=5", steady, 4, 1.58, 0.8, true, 8},
        ConditionCase{"camouflage_0_5", "camouflage=0.5,traffic", steady, 4, 1.58, 0.8, true},
        ConditionCase{"weather_1", "weather=1", steady, 4, 1.58, 0.8, true, 30, false},
        ConditionCase{"compression_4", "compression=4", steady, 4, 1.58, 0.8, true, 30, false}),
    [](const auto& test) { return std::string(test.param.name); });

// Occlusion both ways agrees with the motion both ways (checkocclusion), in every pair: jitter
// moves it with the camera, the van adds its own.
TEST_P(Condition, OcclusionAgreesWithTheMotionBothWays) {
  const OcclusionCheck check = checkocclusion(pass(), 1, 60, GetParam().stillcamera);
  EXPECT_EQ(check.fault, "");
  EXPECT_GT(check.hidden, 0);
  EXPECT_GT(check.seen, 59L * 2 * 15000);
}

// The car stops: the same place and no motion from frame 36 to 51, and labelled as change all
// the while; before it brakes, the pass is the default one, the tool's frames included.
// The stop at its own strength and at a stand of 20 frames: it moves into frame 36 and out of
// frame 36 + the stand's length.
class Stop : public testing::TestWithParam<std::pair<std::string, int>> {};

TEST_P(Stop, StandsTheCarStillAndLabelledAsChange) {
  const fs::path& dir = passunder(GetParam().first);
  const auto truth = readgroundtruth(dir / "ground-truth.csv");
  ASSERT_EQ(truth.size(), 60U);
  constexpr int standsfrom = 36;
  const int standsto = standsfrom + GetParam().second;
  for (const int number : {standsfrom, standsto + 1}) {
    EXPECT_GT(truth.at(static_cast<std::size_t>(number - 1)).centrex,
              truth.at(static_cast<std::size_t>(number - 2)).centrex)
        << "moves from frame " << number - 1 << " to " << number;
  }
  for (int number = standsfrom + 1; number <= standsto; ++number) {
    const auto& now = truth.at(static_cast<std::size_t>(number - 1));
    const auto& before = truth.at(static_cast<std::size_t>(number - 2));
    EXPECT_EQ(now.centrex, before.centrex) << number;
    EXPECT_EQ(now.box, before.box) << number;
    const Png labelled = readgray(dir / "masks" / ("gt" + zeropadded(number, 6) + ".png"));
    EXPECT_GT(std::count(labelled.pixels.begin(), labelled.pixels.end(), 255), 500) << number;
  }
  // While it stands, nothing moves, and that is known of every pixel, the car's outline and
  // shadow included.
  for (int number = standsfrom; number < standsto; ++number) {
    for (const Motion& m : readflo(
             dir / "flow" / (zeropadded(number, 2) + "-" + zeropadded(number + 1, 2) + ".flo"))) {
      ASSERT_TRUE(m.known() && m.still()) << "pair from " << number;
    }
  }
  EXPECT_LT(truth.at(34).centrex - truth.at(33).centrex, 2.75) << "braking by frame 35";
  // While it stands, no pixel shows a point the next frame or the one before hides.
  for (int number = standsfrom; number < standsto; ++number) {
    for (const auto& pair : {zeropadded(number, 2) + "-" + zeropadded(number + 1, 2),
                             zeropadded(number + 1, 2) + "-" + zeropadded(number, 2)}) {
      const Png occluded = readgray(dir / "occlusion" / (pair + ".png"));
      EXPECT_EQ(std::count(occluded.pixels.begin(), occluded.pixels.end(), 0),
                static_cast<long>(occluded.pixels.size()))
          << pair;
    }
  }
  for (int number = 21; number <= 25; ++number) {
    const std::string name = "frames/imggray" + zeropadded(number, 2) + ".png";
    EXPECT_EQ(whatdiffers(dir / name, sourcepath("docs/" + name)), "") << name;
  }
  // Scored against the default truth, the stop's own truth is far from perfect: a copy outside
  // the render, whose record would give the truth it was made for.
  ScratchDir copy;
  fs::copy_file(dir / "mot" / "gt" / "gt.txt", copy.path() / "gt.txt");
  const Outcome unconditioned = scorein(copy.path(), {"boxes", "gt.txt"});
  EXPECT_NE(pooled(unconditioned.out)["mota"], "1.000000");
  const Outcome intherender = scorein(dir, {"boxes", "mot/gt/gt.txt"});
  EXPECT_EQ(pooled(intherender.out)["mota"], "1.000000");
}

INSTANTIATE_TEST_SUITE_P(Stands, Stop,
                         testing::Values(std::pair<std::string, int>{"stop", 15},
                                         std::pair<std::string, int>{"stop=20", 20}),
                         [](const auto& test) {
                           return "for_" + std::to_string(test.param.second);
                         });

// A low frame rate: frame n shows the moment 30 + 3 (n - 30), so the car moves three times as
// far from frame to frame, and is where the default pass has it at that moment.
TEST(LowFramerate, ShowsEveryThirdMoment) {
  const auto fast = readgroundtruth(passunder("low-framerate") / "ground-truth.csv");
  const auto plain = readgroundtruth(passunder("") / "ground-truth.csv");
  ASSERT_EQ(fast.size(), 60U);
  for (int number = 21; number <= 39; ++number) {
    const int moment = 30 + 3 * (number - 30);
    const auto& shown = fast.at(static_cast<std::size_t>(number - 1));
    const auto& then = plain.at(static_cast<std::size_t>(moment - 1));
    EXPECT_EQ(shown.centrex, then.centrex) << number;
    EXPECT_EQ(shown.centrey, then.centrey) << number;
    EXPECT_EQ(shown.box, then.box) << number;
  }
  EXPECT_DOUBLE_EQ(fast.at(30).centrex - fast.at(29).centrex, 3 * 2.75);
}

// Fog: in each row of a frame, the fogged frame is the plain one taken towards the fog's level
// (200) by the fog's share there, 0.6 (1 - row / 150) at 160 x 120, and its contrast (the row's
// deviation) falls by as much: the farther, the less of the scene is seen.
TEST(Weather, FogLowersTheContrastWithDistance) {
  for (const int number : {10, 30, 50}) {
    const std::string name = "frames/imggray" + zeropadded(number, 2) + ".png";
    const Png fogged = readgray(passunder("weather") / name);
    const Png plain = readgray(passunder("") / name);
    for (int row = 0; row < frameheight; ++row) {
      const double share = 0.6 * (1.0 - row / 150.0);
      double plainsum = 0.0;
      double plainsquares = 0.0;
      double foggedsum = 0.0;
      double foggedsquares = 0.0;
      for (int column = 0; column < framewidth; ++column) {
        const double p = plain.pixels[pixelindex(column, row)];
        const double f = fogged.pixels[pixelindex(column, row)];
        plainsum += p;
        plainsquares += p * p;
        foggedsum += f;
        foggedsquares += f * f;
      }
      const double plainmean = plainsum / framewidth;
      const double foggedmean = foggedsum / framewidth;
      EXPECT_NEAR(foggedmean, plainmean + (200.0 - plainmean) * share, 1.0)
          << "frame " << number << ", row " << row;
      const double plaindeviation = std::sqrt(plainsquares / framewidth - plainmean * plainmean);
      const double foggeddeviation =
          std::sqrt(foggedsquares / framewidth - foggedmean * foggedmean);
      // The noise is added after the fog: it does not fade.
      EXPECT_NEAR(foggeddeviation * foggeddeviation,
                  plaindeviation * plaindeviation * (1.0 - share) * (1.0 - share) +
                      4.0 * (1.0 - (1.0 - share) * (1.0 - share)),
                  0.15 * plaindeviation * plaindeviation + 2.0)
          << "frame " << number << ", row " << row;
    }
  }
}

// A codec's blocks: in each 8 x 8 block the levels differ by multiples of the step (12), and
// each is within half a step of the frame without the codec (whose noise is the same).
TEST(Compression, BlocksKeepLevelsInStepsAboutTheirMean) {
  for (const int number : {10, 30, 50}) {
    const std::string name = "frames/imggray" + zeropadded(number, 2) + ".png";
    const Png coded = readgray(passunder("compression") / name);
    const Png plain = readgray(passunder("") / name);
    for (std::size_t i = 0; i < coded.pixels.size(); ++i) {
      ASSERT_LE(std::abs(coded.pixels[i] - plain.pixels[i]), 6) << "frame " << number;
    }
    // Levels a block holds, through the codec and without it: far fewer through it.
    long codedlevels = 0;
    long plainlevels = 0;
    for (int top = 0; top < frameheight; top += 8) {
      for (int left = 0; left < framewidth; left += 8) {
        const int first = coded.pixels[pixelindex(left, top)];
        std::set<int> codedset;
        std::set<int> plainset;
        for (int row = top; row < top + 8; ++row) {
          for (int column = left; column < left + 8; ++column) {
            const int level = coded.pixels[pixelindex(column, row)];
            codedset.insert(level);
            plainset.insert(plain.pixels[pixelindex(column, row)]);
            if (level != 10 && level != 243 && first != 10 && first != 243) {
              ASSERT_EQ((level - first) % 12, 0)
                  << "frame " << number << ", block at " << left << ", " << top;
            }
          }
        }
        codedlevels += static_cast<long>(codedset.size());
        plainlevels += static_cast<long>(plainset.size());
      }
    }
    EXPECT_LT(3 * codedlevels, plainlevels) << "frame " << number;
  }
}

// Camouflage: the car's pixels stand out from the plate far less than the default's do, and
// the labels are the same.
TEST(Camouflage, TheCarStandsOutLessAndIsLabelledTheSame) {
  const auto contrast = [](const fs::path& dir, int number) {
    const Png frame = readgray(dir / "frames" / ("imggray" + zeropadded(number, 2) + ".png"));
    const Png plate = readgray(dir / "background.png");
    const Png labels = readgray(dir / "masks" / ("gt" + zeropadded(number, 6) + ".png"));
    double sum = 0.0;
    long count = 0;
    for (std::size_t i = 0; i < labels.pixels.size(); ++i) {
      if (labels.pixels[i] == 255) {
        sum += std::fabs(frame.pixels[i] - plate.pixels[i]);
        ++count;
      }
    }
    return sum / static_cast<double>(count);
  };
  for (const int number : {23, 33, 43}) {
    const double plain = contrast(passunder(""), number);
    const double hidden = contrast(passunder("camouflage"), number);
    EXPECT_GT(plain, 30.0) << number;
    EXPECT_LT(hidden, 0.3 * plain) << number;
    const std::string labels = "masks/gt" + zeropadded(number, 6) + ".png";
    EXPECT_EQ(whatdiffers(passunder("camouflage") / labels, passunder("") / labels), "");
  }
}

// The camera shakes: in each pair every known pixel off the car moves by one and the same
// amount, the difference of two offsets of up to 2 pixels, and not the same in every pair.
TEST(Jitter, MovesTheBackgroundByTheCamerasShake) {
  const fs::path& dir = passunder("jitter");
  std::set<std::pair<float, float>> shakes;
  for (int number = 1; number < 60; ++number) {
    const auto motion =
        readflo(dir / "flow" / (zeropadded(number, 2) + "-" + zeropadded(number + 1, 2) + ".flo"));
    const Png labelled = readgray(dir / "masks" / ("gt" + zeropadded(number, 6) + ".png"));
    std::set<std::pair<float, float>> background;
    for (std::size_t i = 0; i < motion.size(); ++i) {
      if (motion[i].known() && labelled.pixels[i] == 0) {
        background.emplace(motion[i].dx, motion[i].dy);
      }
    }
    ASSERT_EQ(background.size(), 1U) << "pair from " << number;
    const auto [dx, dy] = *background.begin();
    EXPECT_LE(std::fabs(dx), 4.0F);
    EXPECT_LE(std::fabs(dy), 4.0F);
    shakes.insert(*background.begin());
  }
  EXPECT_GT(shakes.size(), 50U) << "a shake of its own in each frame";
  // The labels mark the car alone, as the benchmarks' camera-jitter truth does.
  const Png labelled = readgray(dir / "masks" / "gt000030.png");
  EXPECT_GT(std::count(labelled.pixels.begin(), labelled.pixels.end(), 255), 500);
  EXPECT_LT(std::count(labelled.pixels.begin(), labelled.pixels.end(), 170), 200);
}

// The van of the traffic condition is object 2 in every frame, in view; as they pass, the car
// hides part of it for several frames, and its visibility says so only where their boxes meet;
// elsewhere it is in full view but where it reaches out of the picture.
TEST(Traffic, TheCarHidesPartOfTheVanAsTheyPass) {
  const fs::path& dir = passunder("traffic");
  std::map<int, std::map<int, TrackLine>> byframe;
  for (const TrackLine& line : readtracklines(dir / "mot" / "gt" / "gt.txt")) {
    byframe[line.frame][line.id] = line;
  }
  int hidden = 0;
  for (const auto& [number, objects] : byframe) {
    ASSERT_EQ(objects.size(), 2U) << "frame " << number;
    const TrackLine& car = objects.at(1);
    const TrackLine& van = objects.at(2);
    const bool meet = car.left < van.left + van.width && van.left < car.left + car.width &&
                      car.top < van.top + van.height && van.top < car.top + car.height;
    const bool inpicture = van.left >= 1 && van.left - 1 + van.width <= framewidth;
    // Hidden only where the boxes meet (where they meet, the rounded corners may still miss).
    if (van.visibility < 1.0 && inpicture) {
      EXPECT_TRUE(meet) << "frame " << number;
      hidden += 1;
    } else if (!meet && inpicture) {
      EXPECT_EQ(van.visibility, 1.0) << "frame " << number;
    }
    EXPECT_GT(van.visibility, 0.5) << "frame " << number;
    if (car.left >= 1 && car.left - 1 + car.width <= framewidth) {
      EXPECT_EQ(car.visibility, 1.0) << "frame " << number << ": the car is never hidden";
    }
  }
  EXPECT_GE(hidden, 5) << "hidden in part for several frames";
}

// The van beside each other condition, its truth against the labels of the pass with the van
// and of the same pass without it (the same car, camera and light): a pixel the van covers
// wholly is labelled a vehicle with it and nothing without it.
class Van : public testing::TestWithParam<std::string> {
 protected:
  static const fs::path& with() {
    return passunder(GetParam().empty() ? "traffic" : GetParam() + ",traffic");
  }
  static const fs::path& without() { return passunder(GetParam()); }
  static Png labels(const fs::path& dir, int number) {
    return readgray(dir / "masks" / ("gt" + zeropadded(number, 6) + ".png"));
  }
};

// The van's visibility is the share of its body in view: its pixels where the labels give a
// vehicle with it and not without it (half for an outline pixel), over its pixels in frame 10,
// where it is in full view; in every frame in which its box is inside the picture.
TEST_P(Van, VisibilityIsTheShareOfItsBodyTheLabelsShow) {
  std::map<int, TrackLine> van;
  for (const TrackLine& line : readtracklines(with() / "mot" / "gt" / "gt.txt")) {
    if (line.id == 2) {
      van[line.frame] = line;
    }
  }
  const auto vehicle = [](unsigned char label) {
    return label == 255 ? 1.0 : (label == 170 ? 0.5 : 0.0);
  };
  const auto vanpixels = [&](int number) {
    const Png both = labels(with(), number);
    const Png car = labels(without(), number);
    double count = 0.0;
    for (std::size_t i = 0; i < both.pixels.size(); ++i) {
      count += vehicle(both.pixels[i]) - vehicle(car.pixels[i]);
    }
    return count;
  };
  ASSERT_EQ(van.at(10).visibility, 1.0);
  const double body = vanpixels(10);
  int hidden = 0;
  for (const auto& [number, line] : van) {
    if (line.left >= 1 && line.left - 1 + line.width <= framewidth) {
      EXPECT_NEAR(vanpixels(number) / body, line.visibility, 0.03) << "frame " << number;
      hidden += line.visibility < 0.95 ? 1 : 0;
    }
  }
  EXPECT_GE(hidden, 3) << "the car hides part of the van as they pass";
}

// The instance a pixel must carry, from its labels with the van and without it.
int expectedinstance(unsigned char both, unsigned char car) {
  if (both == 170) {
    return 65535;
  }
  if (both != 255) {
    return 0;
  }
  return car == 255 ? 1 : (car == 0 ? 2 : 65535);
}

// The instance labels against the change-detection labels of the pass with the van and of the
// same pass without it, and against the tracking boxes: the car's id (1) where the car alone
// covers a pixel wholly, the van's (2) where the van does, 65535 where the labels are unknown or
// the two share a pixel, 0 elsewhere; each id's pixels inside that id's box in gt.txt.
TEST_P(Van, InstancesAgreeWithTheLabelsAndTheBoxes) {
  std::map<std::pair<int, int>, Box> boxes;  // (frame, id) -> box
  for (const TrackLine& line : readtracklines(with() / "mot" / "gt" / "gt.txt")) {
    boxes[{line.frame, line.id}] = trackbox(line);
  }
  std::map<int, long> seen;  // pixels of each value over the pass
  for (int number = 1; number <= 60; ++number) {
    const Png both = labels(with(), number);
    const Png car = labels(without(), number);
    const auto ids = readgray16(with() / "instances" / (zeropadded(number, 6) + ".png"));
    for (int row = 0; row < frameheight; ++row) {
      for (int column = 0; column < framewidth; ++column) {
        const std::size_t i = pixelindex(column, row);
        const int expected = expectedinstance(both.pixels[i], car.pixels[i]);
        ASSERT_EQ(ids[i], expected)
            << "frame " << number << " at (" << column << ", " << row << ")";
        ++seen[expected];
        if (expected == 1 || expected == 2) {
          EXPECT_TRUE(boxes.at({number, expected}).contains(column, row))
              << "frame " << number << ", id " << expected;
        }
      }
    }
  }
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

// ground-truth.csv holds each vehicle with its id: the car's line as the pass without the van
// has it, and the van's, in every frame it is in view, its box that of its pixels in view: every
// pixel of the van's instance inside it, and it inside the box of the pixels labelled a vehicle
// with the van and not covered wholly by the car without it; its centre inside the box grown by
// half the box (where it is in the picture).
TEST_P(Van, GroundTruthHoldsEachVehicleWithItsId) {
  const auto lines = readgroundtruth(with() / "ground-truth.csv");
  const auto carlines = readgroundtruth(without() / "ground-truth.csv");
  std::map<std::pair<int, int>, CarTruth> byid;
  for (const CarTruth& line : lines) {
    ASSERT_TRUE(byid.emplace(std::pair{line.frame, line.id}, line).second)
        << "frame " << line.frame << ", id " << line.id << " twice";
  }
  ASSERT_EQ(carlines.size(), 60U);
  ASSERT_EQ(lines.size(), 120U) << "the car and the van in each frame";
  for (int number = 1; number <= 60; ++number) {
    const CarTruth& car = byid.at({number, 1});
    const CarTruth& alone = carlines.at(static_cast<std::size_t>(number - 1));
    EXPECT_EQ(car.box, alone.box) << number;
    EXPECT_EQ(car.centrex, alone.centrex) << number;
    const CarTruth& van = byid.at({number, 2});
    const Png both = labels(with(), number);
    const Png carlabels = labels(without(), number);
    const auto ids = readgray16(with() / "instances" / (zeropadded(number, 6) + ".png"));
    Box outer{framewidth, frameheight, 0, 0};
    for (int row = 0; row < frameheight; ++row) {
      for (int column = 0; column < framewidth; ++column) {
        const std::size_t i = pixelindex(column, row);
        if (ids[i] == 2) {
          ASSERT_TRUE(van.box.contains(column, row)) << number << " (" << column << ", " << row;
        }
        if ((both.pixels[i] == 255 || both.pixels[i] == 170) && carlabels.pixels[i] != 255) {
          outer = {std::min(outer.left, column), std::min(outer.top, row),
                   std::max(outer.right, column + 1), std::max(outer.bottom, row + 1)};
        }
      }
    }
    EXPECT_TRUE(outer.contains(van.box.left, van.box.top) &&
                outer.contains(van.box.right - 1, van.box.bottom - 1))
        << "frame " << number;
    const int halfwidth = (van.box.right - van.box.left) / 2;
    const int halfheight = (van.box.bottom - van.box.top) / 2;
    EXPECT_TRUE(van.box.left == 0 || van.box.right == framewidth ||
                van.box.grown(std::max(halfwidth, halfheight))
                    .contains(static_cast<int>(van.centrex), static_cast<int>(van.centrey)))
        << "frame " << number;
  }
}

// Whether the car touches a pixel of a frame around (x, y), from the labels of a pass without
// the van: of the pixels (x, y) certainly overlaps where margin < 0, or of those it may overlap
// where margin > 0.
bool cartouches(const Png& carlabels, double x, double y, double margin) {
  for (auto r = static_cast<int>(std::floor(y + margin)); r <= std::ceil(y - margin); ++r) {
    for (auto c = static_cast<int>(std::floor(x + margin)); c <= std::ceil(x - margin); ++c) {
      const bool inview = c >= 0 && c < framewidth && r >= 0 && r < frameheight;
      const unsigned char label = inview ? carlabels.pixels[pixelindex(c, r)] : 0;
      if (label == 255 || label == 170) {
        return true;
      }
    }
  }
  return false;
}

// Whether the car covers wholly every pixel of a frame around (x, y), from the labels of a pass
// without the van: then every sample landing about (x, y) lands on the car.
bool wholly(const Png& carlabels, double x, double y) {
  for (auto r = static_cast<int>(std::floor(y)); r <= std::ceil(y); ++r) {
    for (auto c = static_cast<int>(std::floor(x)); c <= std::ceil(x); ++c) {
      const bool inview = c >= 0 && c < framewidth && r >= 0 && r < frameheight;
      if (!inview || carlabels.pixels[pixelindex(c, r)] != 255) {
        return false;
      }
    }
  }
  return true;
}

// The pixels the van covers wholly: a vehicle with it, nothing without it.
std::vector<std::size_t> wholevanpixels(const Png& both, const Png& car) {
  std::vector<std::size_t> pixels;
  for (std::size_t i = 0; i < both.pixels.size(); ++i) {
    if (both.pixels[i] == 255 && car.pixels[i] == 0) {
      pixels.push_back(i);
    }
  }
  return pixels;
}

// The van's motion is known where the point it carries a pixel to is in view in the next frame:
// of each pixel the van covers wholly, it is the van's one motion where the car touches none of
// the pixels around where the pixel lands, and unknown where it touches any (and the pixel
// occluded where the car covers them all). Landings within a
// hair of a pixel's edge, where rounding may count the pixel beyond it or not, are passed over.
TEST_P(Van, MotionIsKnownWhereTheVanStaysInView) {
  int hiddenpixels = 0;
  for (int number = 1; number < 60; ++number) {
    const std::vector<std::size_t> vanpixels =
        wholevanpixels(labels(with(), number), labels(without(), number));
    const Png carnext = labels(without(), number + 1);
    const std::string pair = zeropadded(number, 2) + "-" + zeropadded(number + 1, 2);
    const auto motion = readflo(with() / "flow" / (pair + ".flo"));
    const Png occluded = readgray(with() / "occlusion" / (pair + ".png"));
    std::set<std::pair<float, float>> vanmotion;
    for (const std::size_t i : vanpixels) {
      if (motion[i].known()) {
        vanmotion.emplace(motion[i].dx, motion[i].dy);
      }
    }
    if (vanpixels.empty()) {
      continue;
    }
    ASSERT_EQ(vanmotion.size(), 1U) << "one motion of the van, pair from " << number;
    const auto [dx, dy] = *vanmotion.begin();
    for (const std::size_t i : vanpixels) {
      const double x = static_cast<double>(i % framewidth) + dx;
      const double y =
          static_cast<double>(i / framewidth) + dy;  // NOLINT(bugprone-integer-division)
      if (cartouches(carnext, x, y, 1e-4)) {
        ++hiddenpixels;
        EXPECT_FALSE(motion[i].known()) << "pair from " << number << ", pixel " << i;
        if (wholly(carnext, x, y)) {
          EXPECT_EQ(occluded.pixels[i], 255) << "pair from " << number << ", pixel " << i;
        }
      } else if (!cartouches(carnext, x, y, -1e-4)) {
        EXPECT_TRUE(motion[i].known()) << "pair from " << number << ", pixel " << i;
      }
    }
  }
  EXPECT_GT(hiddenpixels, 0) << "the car hides some of the van's pixels in the next frame";
}

INSTANTIATE_TEST_SUITE_P(WithEachCondition, Van,
                         testing::Values("", "noise", "darkening", "light-switch", "jitter",
                                         "stop"),
                         [](const auto& test) {
                           std::string name = test.param.empty() ? "alone" : test.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A condition's bytes depend on nothing but the frames: one thread or many. Frames 30 to 37:
// the car braking, the light switching, the van passing.
TEST(Conditions, ThreadsChangeNoByte) {
  const std::string conditions = "noise,darkening,light-switch,jitter,traffic,stop";
  const WrittenTree one(imggrayscene,
                        {"render", "--threads", "1", "--condition", conditions, "30-37"});
  const WrittenTree many(imggrayscene,
                         {"render", "--threads", "5", "--condition", conditions, "30-37"});
  ASSERT_EQ(one.outcome.status, 0) << one.outcome.err;
  ASSERT_EQ(many.outcome.status, 0) << many.outcome.err;
  const auto files = fileswithin(many.dir.path(), "");
  EXPECT_EQ(fileswithin(one.dir.path(), ""), files);
  for (const std::string& name : files) {
    EXPECT_EQ(readbytes(one.dir.path() / name), readbytes(many.dir.path() / name)) << name;
  }
}

TEST(Conditions, UnknownRepeatedOrOutOfBoundsAreRefused) {
  ScratchDir dir;
  for (const auto& [given, message] :
       {std::pair<std::string, std::string>{"fog", "unknown condition 'fog' (the conditions:"},
        {"stop,stop", "condition 'stop' given twice"},
        {"", "unknown condition ''"},
        {"noise,", "unknown condition ''"},
        {"traffic=2", "condition traffic takes no strength, not '2'"},
        {"noise=65",
         "condition noise takes noise=SIGMA: the noise's standard deviation in "
         "grey levels, 0 to 64; not '65'"},
        {"noise=-1", "condition noise takes noise=SIGMA"},
        {"noise=", "condition noise takes noise=SIGMA"},
        {"noise=1e1", "condition noise takes noise=SIGMA"},
        {"noise=nan", "condition noise takes noise=SIGMA"},
        {"noise=3@4", "condition noise takes noise=SIGMA"},
        {"darkening=0", "condition darkening takes darkening=F"},
        {"light-switch=0.5@1", "condition light-switch takes light-switch=F[@N]"},
        {"light-switch=0.5@40.5", "condition light-switch takes light-switch=F[@N]"},
        {"stop=2.5", "condition stop takes stop=N"},
        {"low-framerate=1", "condition low-framerate takes low-framerate=K"},
        {"camouflage=1.5", "condition camouflage takes camouflage=F"},
        {"weather=2", "condition weather takes weather=F"},
        {"compression=1", "condition compression takes compression=Q"},
        {"jitter=17", "condition jitter takes jitter=D"},
        {"noise=3,noise", "condition 'noise' given twice"}}) {
    RunOptions options;
    options.arguments = {"render", "--condition", given, "1-5", "out"};
    const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
    EXPECT_EQ(outcome.status, 2) << given;
    EXPECT_EQ(outcome.err.rfind("imggrayscene: " + message, 0), 0U) << outcome.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out")) << given;
  }
}

}  // namespace
