// Scenes from seeds, end to end on the built program: over a table of seeds, sizes and
// conditions, the truth scores perfectly against itself, and agrees with the frames and with
// itself by routes of its own (instances against labels and boxes, motion carrying each object's
// pixels to their levels in the next frame, occlusion against the motion both ways); the scene is
// plausible (vehicles of a lane never overlap, people are a person's size, objects come and go at
// the picture's edges); a frame is the same whatever the range rendered; seeds differ; and what
// --seed refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;

constexpr int lastframe = 40;

struct SeedCase {
  const char* name;
  std::string seed;        // cppcheck-suppress unusedStructMember
  int width;               // cppcheck-suppress unusedStructMember
  int height;              // cppcheck-suppress unusedStructMember
  std::string conditions;  // cppcheck-suppress unusedStructMember
  bool stillcamera;        // cppcheck-suppress unusedStructMember
  // The pairs in which vehicles move in view at least: a quiet scene (people walking, a lane
  // empty) has few or none.
  int movedpairs = lastframe / 2;  // cppcheck-suppress unusedStructMember
};

void PrintTo(const SeedCase& c, std::ostream* out) { *out << c.name; }

std::string sizename(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Each seed's render of frames 1 to 40, made once for the suite.
std::map<std::string, std::unique_ptr<WrittenTree>>& renders() {
  static std::map<std::string, std::unique_ptr<WrittenTree>> rendered;
  return rendered;
}

const fs::path& renderof(const SeedCase& c) {
  auto& rendered = renders()[c.name];
  if (!rendered) {
    std::vector<std::string> arguments{"render", "--seed", c.seed, "--size",
                                       sizename(c.width, c.height)};
    if (!c.conditions.empty()) {
      arguments.insert(arguments.end(), {"--condition", c.conditions});
    }
    arguments.push_back("1-" + std::to_string(lastframe));
    rendered = std::make_unique<WrittenTree>(imggrayscene, arguments);
  }
  EXPECT_EQ(rendered->outcome.status, 0) << rendered->outcome.err;
  return rendered->dir.path();
}

class Seed : public testing::TestWithParam<SeedCase> {
 protected:
  static void TearDownTestSuite() { renders().clear(); }
  static const fs::path& render() { return renderof(GetParam()); }
  static int width() { return GetParam().width; }
  static int height() { return GetParam().height; }
  static Png frame(int number) {
    return readgray(render() / "frames" / ("imggray" + zeropadded(number, 2) + ".png"), width(),
                    height());
  }
  static Png labels(int number) {
    return readgray(render() / "masks" / ("gt" + zeropadded(number, 6) + ".png"), width(),
                    height());
  }
  static std::vector<std::uint16_t> instances(int number) {
    return readgray16(render() / "instances" / (zeropadded(number, 6) + ".png"), width(), height());
  }
  static std::vector<TrackLine> tracks() {
    return readtracklines(render() / "mot" / "gt" / "gt.txt");
  }
};

Outcome scorein(const fs::path& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = {"score", arguments.front(), "--csv"};
  options.arguments.insert(options.arguments.end(), arguments.begin() + 1, arguments.end());
  return runprogram(imggrayscene, dir, options);
}

// A file's whole text; "" where it cannot be read.
std::string textof(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every object of the scene, as scene.json gives it: its kind and the way it faces.
struct Drawn {
  std::string kind;
  int facing;
};
std::map<int, Drawn> drawnobjects(const fs::path& render) {
  const std::string json = textof(render / "scene.json");
  // Each object's line: {"id": N, "kind": "K", "class": C, "facing": F, ...
  const auto after = [&](const std::string& key, std::size_t from) {
    const std::size_t at = json.find("\"" + key + "\": ", from);
    return at == std::string::npos ? at : at + key.size() + 4;
  };
  std::map<int, Drawn> objects;
  for (std::size_t at = after("id", 0); at != std::string::npos; at = after("id", at)) {
    const int id = std::stoi(json.substr(at));
    const std::size_t kind = after("kind", at) + 1;
    const std::size_t facing = after("facing", at);
    objects[id] = {json.substr(kind, json.find('"', kind) - kind), std::stoi(json.substr(facing))};
  }
  return objects;
}

// The render's own files, scored against its truth (which the render's record gives): perfect.
TEST_P(Seed, TruthScoresPerfectlyAgainstItself) {
  const fs::path& dir = render();
  std::vector<std::string> masks{"masks"};
  std::vector<std::string> flow{"flow"};
  for (int number = 1; number <= lastframe; ++number) {
    masks.push_back("masks/gt" + zeropadded(number, 6) + ".png");
    if (number < lastframe) {
      flow.push_back("flow/" + zeropadded(number, 2) + "-" + zeropadded(number + 1, 2) + ".flo");
    }
  }
  const Outcome maskscore = scorein(dir, masks);
  ASSERT_EQ(maskscore.status, 0) << maskscore.err;
  EXPECT_EQ(pooled(maskscore.out)["fp"], "0");
  EXPECT_EQ(pooled(maskscore.out)["fn"], "0");
  EXPECT_NE(pooled(maskscore.out)["tp"], "0");
  const Outcome flowscore = scorein(dir, flow);
  ASSERT_EQ(flowscore.status, 0) << flowscore.err;
  EXPECT_EQ(pooled(flowscore.out)["aee_moving"], "0.000000");
  EXPECT_EQ(pooled(flowscore.out)["aee_still"], GetParam().stillcamera ? "0.000000" : "nan");
  const Outcome boxscore = scorein(dir, {"boxes", "mot/gt/gt.txt"});
  ASSERT_EQ(boxscore.status, 0) << boxscore.err;
  EXPECT_EQ(pooled(boxscore.out)["mota"], "1.000000");
  EXPECT_EQ(pooled(boxscore.out)["hota"], "1.000000");
}

// Instances are the labels' objects: a pixel is some object's (or shared, 65535) exactly where
// the labels say object or unknown; a pixel of one object alone is labelled object and lies in
// that object's box of the frame; every object in the picture has its line, and only those.
TEST_P(Seed, InstancesAgreeWithTheLabelsAndTheBoxes) {
  std::map<int, std::map<int, Box>> boxes;  // by frame and id
  for (const TrackLine& line : tracks()) {
    boxes[line.frame][line.id] = trackbox(line);
  }
  std::set<int> ids;
  for (int number = 1; number <= lastframe; ++number) {
    const Png labelled = labels(number);
    const std::vector<std::uint16_t> objects = instances(number);
    std::set<int> inframe;
    for (int row = 0; row < height(); ++row) {
      for (int column = 0; column < width(); ++column) {
        const std::size_t i = pixelindex(column, row, width());
        const int label = labelled.pixels[i];
        const int id = objects[i];
        ASSERT_EQ(id != 0, label == 255 || label == 170)
            << "frame " << number << ", column " << column << ", row " << row;
        if (id == 0 || id == 65535) {
          continue;
        }
        ASSERT_EQ(label, 255) << "frame " << number << ", column " << column << ", row " << row;
        const auto box = boxes[number].find(id);
        ASSERT_NE(box, boxes[number].end()) << "object " << id << " in frame " << number;
        ASSERT_TRUE(box->second.contains(column, row))
            << "object " << id << " in frame " << number << " at " << column << ", " << row;
        inframe.insert(id);
        ids.insert(id);
      }
    }
    // An object that alone covers a pixel somewhere is in the picture; the lines of the frame
    // are of objects in it (a box in view).
    for (const auto& [id, box] : boxes[number]) {
      EXPECT_TRUE(box.right > 0 && box.left < width() && box.bottom > 0 && box.top < height())
          << "object " << id << " in frame " << number << " lies out of the picture";
    }
  }
  EXPECT_GE(ids.size(), 2U) << "a scene of the table holds several objects";
}

// The true motion carries each object's pixels to their levels in the next frame better than a
// motion a pixel off.
TEST_P(Seed, MotionCarriesTheObjectsToTheNextFrame) {
  int moved = 0;
  for (int number = 1; number < lastframe; ++number) {
    const auto motion = readflo(render() / "flow" /
                                (zeropadded(number, 2) + "-" + zeropadded(number + 1, 2) + ".flo"));
    const Png first = frame(number);
    const Png second = frame(number + 1);
    const Png labelled = labels(number);
    const auto [truemismatch, count] =
        carriedmismatch(first, second, labelled, true, motion, 1.0, 0.0, 0.0);
    if (count < 100) {
      continue;  // little in view that moves
    }
    ++moved;
    for (const auto& [offsetx, offsety] :
         {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}) {
      const double off =
          carriedmismatch(first, second, labelled, true, motion, 1.0, offsetx, offsety).first;
      EXPECT_LT(truemismatch, 0.8 * off)
          << "pair from " << number << ", motion off by (" << offsetx << ", " << offsety << ")";
    }
  }
  EXPECT_GE(moved, GetParam().movedpairs);
}

// Where the motion of an object's pixel is known, it lands on the same object in the next frame
// (or on its edge): never on road, nor on a nearer object that has come in front of it.
TEST_P(Seed, KnownMotionLandsOnTheSameObject) {
  long landed = 0;
  for (int number = 1; number < lastframe; ++number) {
    const auto motion = readflo(render() / "flow" /
                                (zeropadded(number, 2) + "-" + zeropadded(number + 1, 2) + ".flo"));
    const std::vector<std::uint16_t> here = instances(number);
    const std::vector<std::uint16_t> there = instances(number + 1);
    for (int row = 0; row < height(); ++row) {
      for (int column = 0; column < width(); ++column) {
        const std::size_t i = pixelindex(column, row, width());
        if (here[i] == 0 || here[i] == 65535 || !motion[i].known()) {
          continue;
        }
        const auto x = static_cast<int>(std::lround(column + static_cast<double>(motion[i].dx)));
        const auto y = static_cast<int>(std::lround(row + static_cast<double>(motion[i].dy)));
        if (x < 0 || y < 0 || x >= width() || y >= height()) {
          continue;  // out of view
        }
        const std::uint16_t at = there[pixelindex(x, y, width())];
        ASSERT_TRUE(at == here[i] || at == 65535)
            << "pair from " << number << ": object " << here[i] << " at " << column << ", " << row
            << " lands on " << at;
        ++landed;
      }
    }
  }
  EXPECT_GT(landed, 1000);
}

// Occlusion both ways agrees with the motion both ways, in every pair.
TEST_P(Seed, OcclusionAgreesWithTheMotionBothWays) {
  const OcclusionCheck check =
      checkocclusion(render(), 1, lastframe, GetParam().stillcamera, width(), height());
  EXPECT_EQ(check.fault, "");
  EXPECT_GT(check.seen, 0);
  if (GetParam().movedpairs > 0) {
    EXPECT_GT(check.hidden, 0);  // vehicles uncover road, and hide it
  }
}

// The scene is one that could be filmed: two vehicles of one lane (they face the same way) never
// overlap; a person stands a person's height.
TEST_P(Seed, TheSceneIsPlausible) {
  const std::map<int, Drawn> drawn = drawnobjects(render());
  ASSERT_FALSE(drawn.empty());
  const std::set<std::string> kinds{"car", "van", "truck", "motorbike", "person"};
  for (const auto& [id, object] : drawn) {
    ASSERT_TRUE(kinds.contains(object.kind) && (object.facing == 1 || object.facing == -1))
        << "object " << id << " of scene.json: " << object.kind << ", facing " << object.facing;
  }
  std::map<int, std::vector<TrackLine>> byframe;
  for (const TrackLine& line : tracks()) {
    ASSERT_TRUE(drawn.contains(line.id)) << "object " << line.id << " is not in scene.json";
    byframe[line.frame].push_back(line);
  }
  const double scale = height() / 120.0;
  for (const auto& [number, lines] : byframe) {
    for (const TrackLine& a : lines) {
      const Drawn& of = drawn.at(a.id);
      const Box box = trackbox(a);
      const bool whole =
          box.left > 0 && box.top > 0 && box.right < width() && box.bottom < height();
      if (of.kind == "person" && whole) {
        EXPECT_NEAR(a.height / scale, 13.5, 1.6) << "person " << a.id << " in frame " << number;
        EXPECT_EQ(a.objectclass, 1);
      }
      for (const TrackLine& b : lines) {
        const Drawn& other = drawn.at(b.id);
        if (a.id >= b.id || of.kind == "person" || other.kind == "person" ||
            of.facing != other.facing) {
          continue;
        }
        const Box c = trackbox(b);
        const bool overlap = box.left < c.right - 1 && c.left < box.right - 1 &&
                             box.top < c.bottom && c.top < box.bottom;
        EXPECT_FALSE(overlap) << "vehicles " << a.id << " and " << b.id
                              << " of one lane overlap in "
                              << "frame " << number;
      }
    }
  }
}

// An object that comes into the picture, or leaves it, during the take does so at its edge.
TEST_P(Seed, ObjectsComeAndGoAtThePicturesEdges) {
  std::map<int, std::vector<TrackLine>> byid;
  for (const TrackLine& line : tracks()) {
    byid[line.id].push_back(line);
  }
  ASSERT_FALSE(byid.empty());
  for (const auto& [id, lines] : byid) {
    for (const TrackLine* end : {&lines.front(), &lines.back()}) {
      if (end->frame == 1 || end->frame == lastframe) {
        continue;  // in the picture before or after the take
      }
      const Box box = trackbox(*end);
      EXPECT_TRUE(box.left <= 0 || box.top <= 0 || box.right >= width() || box.bottom >= height())
          << "object " << id << " appears or vanishes inside the picture in frame " << end->frame;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Seed,
                         testing::Values(SeedCase{"seed_1", "1", 160, 120, "", true},
                                         SeedCase{"seed_2", "2", 160, 120, "", true},
                                         SeedCase{"seed_3", "3", 160, 120, "", true},
                                         SeedCase{"seed_14", "14", 160, 120, "", true},
                                         SeedCase{"seed_17", "17", 160, 120, "", true},
                                         SeedCase{"seed_largest_quiet", "4294967295", 160, 120, "",
                                                  true, 0},
                                         SeedCase{"seed_12_wide", "12", 256, 144, "", true},
                                         SeedCase{"seed_6_jitter", "6", 160, 120, "jitter", false},
                                         SeedCase{"seed_4_conditions", "4", 164, 123,
                                                  "noise=6,low-framerate=2,camouflage=0.3", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A frame of a seed's scene is the same whatever the range rendered: the frames of a short render
// equal those of a longer one around them, and so do their motion and their lines of truth. Seed
// 14's frames 31 to 35 alone and in 1 to 40; seed 4's busy road at 258 and 259, where a person
// crossing waits for vehicles that enter after the frames asked, alone and in 255 to 400.
struct RangeCase {
  const char* name;
  const char* seed;
  int wholefirst;  // cppcheck-suppress unusedStructMember
  int wholelast;   // cppcheck-suppress unusedStructMember
  int first;       // cppcheck-suppress unusedStructMember
  int last;        // cppcheck-suppress unusedStructMember
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class SeedRange : public testing::TestWithParam<RangeCase> {};

std::string rangeof(int first, int last) {
  return std::to_string(first) + "-" + std::to_string(last);
}

TEST_P(SeedRange, AFrameIsTheSameWhateverTheRange) {
  const RangeCase& c = GetParam();
  const WrittenTree whole(imggrayscene,
                          {"render", "--seed", c.seed, rangeof(c.wholefirst, c.wholelast)});
  const WrittenTree part(imggrayscene, {"render", "--seed", c.seed, rangeof(c.first, c.last)});
  ASSERT_EQ(whole.outcome.status, 0) << whole.outcome.err;
  ASSERT_EQ(part.outcome.status, 0) << part.outcome.err;
  for (int number = c.first; number <= c.last; ++number) {
    for (const std::string& file : {"frames/imggray" + zeropadded(number, 2) + ".png",
                                    "masks/gt" + zeropadded(number, 6) + ".png",
                                    "instances/" + zeropadded(number, 6) + ".png"}) {
      EXPECT_EQ(whatdiffers(part.dir.path() / file, whole.dir.path() / file), "") << file;
    }
  }
  const std::string pair =
      "flow/" + zeropadded(c.last - 1, 2) + "-" + zeropadded(c.last, 2) + ".flo";
  EXPECT_EQ(whatdiffers(part.dir.path() / pair, whole.dir.path() / pair), "") << pair;
  // gt.txt numbers a take's frames from 1: the part's first is its 1, and the whole's its own
  // number less the whole's first plus one.
  const int shift = c.first - c.wholefirst;
  std::vector<TrackLine> wholelines;
  for (TrackLine line : readtracklines(whole.dir.path() / "mot" / "gt" / "gt.txt")) {
    if (line.frame > shift && line.frame <= shift + c.last - c.first + 1) {
      line.frame -= shift;
      wholelines.push_back(line);
    }
  }
  const std::vector<TrackLine> partlines =
      readtracklines(part.dir.path() / "mot" / "gt" / "gt.txt");
  ASSERT_EQ(partlines.size(), wholelines.size());
  ASSERT_FALSE(partlines.empty());
  for (std::size_t k = 0; k < partlines.size(); ++k) {
    EXPECT_EQ(partlines[k].id, wholelines[k].id);
    EXPECT_EQ(trackbox(partlines[k]), trackbox(wholelines[k]));
    EXPECT_EQ(partlines[k].visibility, wholelines[k].visibility);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, SeedRange,
                         testing::Values(RangeCase{"seed_14", "14", 1, 40, 31, 35},
                                         RangeCase{"seed_4_busy", "4", 255, 400, 258, 259}),
                         [](const testing::TestParamInfo<RangeCase>& param) {
                           return std::string(param.param.name);
                         });

// A seed's scene is the same in every release of its scene version: users publish results on it.
// Seed 4's busy road (vehicles that brake and stand, people who wait and turn, a motorbike wholly
// hidden for a while) at a few frames from 1 to 400, seed 14's frames 145 and 146, where a
// motorbike passes behind a truck that is nearer though its centre stands higher, and seed 3's
// last frames: their tracking truth, what their scene record says of each object in view, how
// many pixels' motion is known, and a checksum of every file they wrote (a picture's of its
// pixels), against tests/scene/seeds.txt. Where a change of the scene is meant, give it a new
// scene version (sceneversion, scene/conditions.h), rewrite that file by running this test with
// IMGGRAY_UPDATE_SEEDS=1, and say so in the changelog.
struct Stretch {
  const char* seed;  // cppcheck-suppress unusedStructMember
  int first;         // cppcheck-suppress unusedStructMember
  int last;          // cppcheck-suppress unusedStructMember
};

TEST(Seeds, ASeedsSceneIsTheSameInEveryVersion) {
  const fs::path kept = sourcepath("tests/scene/seeds.txt");
  std::string rendered =
      "# Seeds' truth at a few frames, as imggrayscene renders it: each stretch's gt.txt,\n"
      "# scene.json, known motion and every file's checksum. Written by seeds_test with\n"
      "# IMGGRAY_UPDATE_SEEDS=1; see CONTRIBUTING.md.\n";
  for (const auto& [seed, first, last] : std::vector<Stretch>{{"4", 1, 2},
                                                              {"4", 28, 29},
                                                              {"4", 60, 61},
                                                              {"4", 100, 101},
                                                              {"4", 101, 102},
                                                              {"4", 150, 151},
                                                              {"4", 200, 201},
                                                              {"4", 259, 260},
                                                              {"4", 300, 301},
                                                              {"4", 364, 365},
                                                              {"4", 399, 400},
                                                              {"14", 145, 146},
                                                              {"3", 9999, 10000}}) {
    const WrittenTree tree(imggrayscene, {"render", "--seed", seed, rangeof(first, last)});
    ASSERT_EQ(tree.outcome.status, 0) << tree.outcome.err;
    rendered += "== seed " + std::string(seed) + ", frames " + rangeof(first, last) + "\n";
    for (const char* file : {"mot/gt/gt.txt", "scene.json"}) {
      rendered += textof(tree.dir.path() / file);
    }
    // How much of the motion both ways is known: where a nearer object is taken for the wrong
    // one, known motion goes unknown.
    for (const std::string& pair : {zeropadded(first, 2) + "-" + zeropadded(last, 2),
                                    zeropadded(last, 2) + "-" + zeropadded(first, 2)}) {
      const std::vector<Motion> field = readflo(tree.dir.path() / "flow" / (pair + ".flo"));
      rendered += "flow/" + pair + ".flo: " +
                  std::to_string(std::count_if(field.begin(), field.end(),
                                               [](const Motion& m) { return m.known(); })) +
                  " known\n";
    }
    for (const std::string& file : fileswithin(tree.dir.path(), "")) {
      if (file != ".imggrayscene-render") {
        rendered += file + ": " + contentsum(tree.dir.path() / file) + "\n";
      }
    }
  }
  if (std::getenv("IMGGRAY_UPDATE_SEEDS") != nullptr) {
    std::ofstream(kept) << rendered;
    GTEST_SKIP() << "wrote " << kept;
  }
  const std::string expected = textof(kept);
  ASSERT_FALSE(expected.empty()) << kept << " is missing";
  // The first line that differs, rather than two pages of text.
  std::istringstream now(rendered);
  std::istringstream before(expected);
  std::string nowline;
  std::string beforeline;
  for (int line = 1; std::getline(before, beforeline); ++line) {
    ASSERT_TRUE(std::getline(now, nowline)) << "ends before line " << line << ": " << beforeline;
    ASSERT_EQ(nowline, beforeline) << "line " << line << " of " << kept;
  }
  EXPECT_FALSE(std::getline(now, nowline)) << "goes on past the end: " << nowline;
}

// A report of a score against a seed's render names the seed, and marks its objects coming and
// going by kind and id.
TEST(Seeds, AReportNamesTheSeedAndItsObjectsEvents) {
  const WrittenTree tree(imggrayscene, {"render", "--seed", "14", "1-40"});
  ASSERT_EQ(tree.outcome.status, 0) << tree.outcome.err;
  RunOptions options;
  options.arguments = {"score", "boxes", "--report", "page.html", "mot/gt/gt.txt"};
  const Outcome scored = runprogram(imggrayscene, tree.dir.path(), options);
  ASSERT_EQ(scored.status, 0) << scored.err;
  std::ifstream in(tree.dir.path() / "page.html");
  std::stringstream page;
  page << in.rdbuf();
  EXPECT_NE(page.str().find("<th>Seed (render --seed)</th><td>14</td>"), std::string::npos);
  // Objects come and go during the take, each named by its kind and id.
  const std::string text = page.str();
  int named = 0;
  for (const std::string kind : {"car", "van", "truck", "motorbike", "person"}) {
    for (std::size_t at = text.find(kind + " "); at != std::string::npos;
         at = text.find(kind + " ", at + 1)) {
      const std::size_t digits = at + kind.size() + 1;
      const std::size_t end = text.find_first_not_of("0123456789", digits);
      if (end > digits && end != std::string::npos &&
          (text.compare(end, 7, " enters") == 0 || text.compare(end, 9, " has left") == 0)) {
        ++named;
      }
    }
  }
  EXPECT_GT(named, 0);
  EXPECT_EQ(text.find("car enters"), std::string::npos);
}

// Past frame 60 a seed's darkening holds the light at its last: frame 100 under darkening=0.5 is
// half as bright as without.
TEST(Seeds, DarkeningHoldsItsLightPastTheFrameItReaches) {
  const WrittenTree plain(imggrayscene, {"render", "--seed", "3", "99-100"});
  const WrittenTree dark(imggrayscene,
                         {"render", "--seed", "3", "--condition", "darkening=0.5", "99-100"});
  ASSERT_EQ(plain.outcome.status, 0) << plain.outcome.err;
  ASSERT_EQ(dark.outcome.status, 0) << dark.outcome.err;
  const auto mean = [](const Png& frame) {
    return std::accumulate(frame.pixels.begin(), frame.pixels.end(), 0.0) /
           static_cast<double>(frame.pixels.size());
  };
  const double ratio = mean(readgray(dark.dir.path() / "frames" / "imggray100.png")) /
                       mean(readgray(plain.dir.path() / "frames" / "imggray100.png"));
  EXPECT_NEAR(ratio, 0.5, 0.03);
}

// Seeds draw different scenes: a dozen seeds, no two with the same first frame or scene.json.
TEST(Seeds, DifferentSeedsDrawDifferentScenes) {
  std::map<std::vector<unsigned char>, int> firstframes;
  std::map<std::string, int> scenes;
  for (int seed = 1; seed <= 12; ++seed) {
    const WrittenTree tree(imggrayscene, {"render", "--seed", std::to_string(seed), "1-2"});
    ASSERT_EQ(tree.outcome.status, 0) << tree.outcome.err;
    const auto [frame, newframe] =
        firstframes.emplace(readgray(tree.dir.path() / "frames" / "imggray01.png").pixels, seed);
    EXPECT_TRUE(newframe) << "seeds " << frame->second << " and " << seed << " draw one frame";
    std::string json = textof(tree.dir.path() / "scene.json");
    json.erase(0, json.find("\"frames\""));  // all but the seed itself
    const auto [scene, newscene] = scenes.emplace(json, seed);
    EXPECT_TRUE(newscene) << "seeds " << scene->second << " and " << seed << " draw one scene";
  }
}

// A render that names the scene version this imggrayscene draws is the render without it, and
// its record and scene.json name the version either way.
TEST(Seeds, TheSceneVersionNamedIsTheOneDrawn) {
  const WrittenTree named(imggrayscene, {"render", "--seed", "4", "--scene-version", "1", "1-3"});
  ASSERT_EQ(named.outcome.status, 0) << named.outcome.err;
  const WrittenTree plain(imggrayscene, {"render", "--seed", "4", "1-3"});
  ASSERT_EQ(plain.outcome.status, 0) << plain.outcome.err;
  EXPECT_EQ(treediffers(plain.dir.path(), named.dir.path()), "");
  EXPECT_NE(textof(plain.dir.path() / ".imggrayscene-render")
                .find("\nrender 1-3 --size 160x120 --seed 4 --scene-version 1\n"),
            std::string::npos);
  EXPECT_NE(textof(plain.dir.path() / "scene.json").find("\n  \"sceneversion\": 1,\n"),
            std::string::npos);
}

// What --seed refuses, with status 2 and the reason; a seed's range reaches to 10000.
TEST(Seeds, RefusesWhatIsNotASeedsScene) {
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"--seed", "0", "1-2"}, "--seed takes a number from 1 to 4294967295, not '0'"},
      {{"--seed", "4294967296", "1-2"}, "not '4294967296'"},
      {{"--seed", "07", "1-2"}, "not '07'"},
      {{"--seed", "x", "1-2"}, "not 'x'"},
      {{"--seed", "1", "--condition", "traffic", "1-2"},
       "condition traffic is the pass's van: a seed's scene draws its own traffic"},
      {{"--seed", "1", "--condition", "stop=3", "1-2"},
       "condition stop is the pass's car's: a seed's scene draws its own stops"},
      {{"--seed", "1", "1-10001"}, "bad range '1-10001'"},
      // The scene version: the one this imggrayscene draws, with a seed.
      {{"--seed", "1", "--scene-version", "2", "1-2"},
       "--scene-version 2: this imggrayscene draws the seeds' scenes of scene version 1"},
      {{"--seed", "1", "--scene-version", "0", "1-2"},
       "--scene-version takes a number from 1 to 99999, not '0'"},
      {{"--scene-version", "1", "1-2"}, "--scene-version goes with --seed"},
      {{"1-61"}, "bad range '1-61'"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = {"render"};
    options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
    options.arguments.emplace_back("out");
    const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
    EXPECT_EQ(outcome.status, 2) << c.said;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out")) << c.said;
  }
}

// Far into a seed's scene ids run into the thousands: instances keep them whole, and KITTI's
// 8-bit obj_map takes them round 1 to 254, never 0 (the road) nor 255 (an outline), in every
// pair of the take. Seed 1's frames 9999 and 10000, and seed 9's 630 to 633 at a tenth of the
// frame rate, where the object of id 255 itself comes into view.
struct FarCase {
  const char* name;
  std::vector<std::string> render;  // cppcheck-suppress unusedStructMember
  int first;                        // cppcheck-suppress unusedStructMember
  int last;                         // cppcheck-suppress unusedStructMember
  int mustshow;                     // cppcheck-suppress unusedStructMember
  // Whether every object in view has an id past 254.
  bool onlypast254;  // cppcheck-suppress unusedStructMember
};

void PrintTo(const FarCase& c, std::ostream* out) { *out << c.name; }

class FarFrames : public testing::TestWithParam<FarCase> {};

TEST_P(FarFrames, KeepTheirIdsInEveryLayout) {
  const FarCase& c = GetParam();
  std::vector<std::string> arguments{"render"};
  arguments.insert(arguments.end(), c.render.begin(), c.render.end());
  arguments.insert(arguments.end(), {"--layout", "kitti", rangeof(c.first, c.last)});
  const WrittenTree far(imggrayscene, arguments);
  ASSERT_EQ(far.outcome.status, 0) << far.outcome.err;
  std::set<int> shown;
  for (int frame = c.first; frame < c.last; ++frame) {
    const std::vector<std::uint16_t> ids =
        readgray16(far.dir.path() / "instances" / (zeropadded(frame, 6) + ".png"));
    const Png objects = readgray(far.dir.path() / "kitti" / "obj_map" /
                                 (zeropadded(frame - c.first, 6) + "_10.png"));
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const int id = ids[i];
      const int expected = id == 0 ? 0 : id == 65535 ? 255 : (id - 1) % 254 + 1;
      ASSERT_EQ(objects.pixels[i], expected)
          << "frame " << frame << ", pixel " << i << " of object " << id;
      shown.insert(id);
    }
  }
  EXPECT_TRUE(shown.contains(c.mustshow)) << "object " << c.mustshow << " in view";
  if (c.onlypast254) {
    for (const TrackLine& line : readtracklines(far.dir.path() / "mot" / "gt" / "gt.txt")) {
      EXPECT_GT(line.id, 254);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Far, FarFrames,
    testing::Values(FarCase{"seed_1_last_frames", {"--seed", "1"}, 9999, 10000, 362, true},
                    FarCase{"seed_9_object_255",
                            {"--seed", "9", "--condition", "low-framerate=10"},
                            630,
                            633,
                            255,
                            false}),
    [](const testing::TestParamInfo<FarCase>& param) { return std::string(param.param.name); });

}  // namespace
