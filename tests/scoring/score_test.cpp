// imggrayscene score, end to end on the built program: the truth itself scores perfectly, small
// fixtures whose figures are worked out by hand give exactly those figures, bad input is refused
// with one line and no table, and a threshold sets the status without changing the output.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;

Outcome score(const fs::path& workdir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = {"score"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return runprogram(imggrayscene, workdir, options);
}

// The fields of a CSV line (none of ours is quoted).
std::vector<std::string> csvfields(const std::string& line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const auto comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

// The CSV's rows by their first field.
std::map<std::string, std::vector<std::string>> csvrows(const std::string& csv) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    auto fields = csvfields(line);
    rows[fields.at(0)] = std::move(fields);
  }
  return rows;
}

// A tracking report's CSV rows by frame, true id and result id ("23/1/1", "24//7": an unmatched
// box, "25/1/": a true object unmatched), the header as "frame" and the pooled row as "all".
std::map<std::string, std::vector<std::string>> trackrows(const std::string& csv) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    auto fields = csvfields(line);
    const bool named = fields.at(0) == "frame" || fields.at(0) == "all";
    rows[named ? fields[0] : fields[0] + "/" + fields.at(1) + "/" + fields.at(2)] =
        std::move(fields);
  }
  return rows;
}

// Scores with --csv and returns the rows; the run must succeed.
std::map<std::string, std::vector<std::string>> scored(const fs::path& workdir,
                                                       std::vector<std::string> arguments) {
  arguments.insert(arguments.begin() + 1, "--csv");
  const Outcome outcome = score(workdir, arguments);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  return csvrows(outcome.out);
}

void writebytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void writepng(const fs::path& path, int w, int h, unsigned format,
              const std::vector<unsigned char>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = format;
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
}

// The labels of a built-in frame.
std::vector<unsigned char> labelsof(int frame) {
  return readgray(sourcepath("docs/masks/gt" + zeropadded(frame, 6) + ".png")).pixels;
}

// A mask of a frame's car: 255 where the labels say car, else 0.
std::vector<unsigned char> carmask(int frame) {
  auto mask = labelsof(frame);
  std::transform(mask.begin(), mask.end(), mask.begin(),
                 [](unsigned char value) { return value == 255 ? 255 : 0; });
  return mask;
}

std::vector<unsigned char> aswords(const std::vector<unsigned char>& levels) {
  std::vector<unsigned char> words;
  for (const unsigned char level : levels) {
    words.insert(words.end(), {level, 0, 0, 0});
  }
  return words;
}

void putfloat(std::vector<unsigned char>& bytes, std::size_t at, float value) {
  std::memcpy(&bytes.at(at), &value, sizeof value);
}

// A copy of a published motion field with every known pixel's motion moved by (dx, dy).
std::vector<unsigned char> shiftedflow(const std::string& pair, float dx, float dy) {
  auto bytes = readbytes(sourcepath("docs/flow/" + pair + ".flo"));
  const auto field = readflo(sourcepath("docs/flow/" + pair + ".flo"));
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i].known()) {
      putfloat(bytes, 12 + i * 8, field[i].dx + dx);
      putfloat(bytes, 12 + i * 8 + 4, field[i].dy + dy);
    }
  }
  return bytes;
}

std::string gt2125() { return sourcepath("docs/mot/gt/gt.txt").string(); }

// ---------------------------------------------------------------------------------------------
// The truth scores perfectly.

TEST(Score, LabelsAsMasksInEveryLayoutScorePerfectly) {
  ScratchDir dir;
  std::vector<std::string> arguments{"masks"};
  for (int frame = 21; frame <= 25; ++frame) {
    // One layout per frame: the published labels (PNG), raw bytes, raw words.
    const std::string number = std::to_string(frame);
    if (frame % 3 == 0) {
      arguments.push_back(sourcepath("docs/masks/gt" + zeropadded(frame, 6) + ".png").string());
    } else if (frame % 3 == 1) {
      writebytes(dir.path() / ("imggray" + number + "_mask.bin"), carmask(frame));
      arguments.push_back("imggray" + number + "_mask.bin");
    } else {
      writebytes(dir.path() / ("words" + number + ".bin"), aswords(carmask(frame)));
      arguments.push_back("words" + number + ".bin");
    }
  }
  const auto rows = scored(dir.path(), arguments);
  EXPECT_EQ(rows.at("frame"),
            (std::vector<std::string>{"frame", "tp", "fp", "fn", "tn", "recall", "specificity",
                                      "fpr", "fnr", "pwc", "precision", "f_measure", "fpr_s",
                                      "frames", "file"}));
  EXPECT_EQ(rows.at("22").back(), "imggray22_mask.bin") << "each row names its file";
  EXPECT_EQ(rows.at("21").back(), arguments[1]);
  EXPECT_EQ(rows.at("all").back(), "");
  EXPECT_EQ(rows.size(), 7U) << "header, five frames, all";
  const auto& all = rows.at("all");
  EXPECT_EQ(all[2], "0") << "fp";
  EXPECT_EQ(all[3], "0") << "fn";
  EXPECT_EQ(all[13], "5") << "frames";
  for (std::size_t column = 5; column + 2 < all.size(); ++column) {
    EXPECT_DOUBLE_EQ(std::stod(all[column]),
                     column == 5 || column == 6 || column == 10 || column == 11 ? 1.0 : 0.0)
        << rows.at("frame")[column];
  }
  EXPECT_EQ(std::stod(all[12]), 0.0) << "fpr_s";
}

// The published fields both ways score perfectly, each against the truth of its direction; and
// a backward field scored as the forward one does not.
TEST(Score, PublishedMotionFieldsScorePerfectly) {
  ScratchDir dir;
  const std::vector<std::string> pairs{"21-22", "22-23", "23-24", "24-25",
                                       "22-21", "23-22", "24-23", "25-24"};
  std::vector<std::string> arguments{"flow"};
  std::transform(pairs.begin(), pairs.end(), std::back_inserter(arguments),
                 [](const std::string& pair) { return sourcepath("docs/flow/" + pair + ".flo"); });
  const auto rows = scored(dir.path(), arguments);
  EXPECT_EQ(
      rows.at("pair"),
      (std::vector<std::string>{
          "pair",      "moving",    "still",     "aee_moving",   "aee_still",   "aae_moving",
          "aae_still", "fl",        "nonfinite", "pairs",        "file",        "fl_bg",
          "fl_fg",     "fl_bg_noc", "fl_fg_noc", "outliers_1px", "aee_matched", "aee_unmatched",
          "s0_10",     "s10_40",    "s40"}));
  ASSERT_EQ(rows.size(), 10U);
  EXPECT_EQ(rows.at("23-24")[1], "549") << "the car's wholly covered pixels in frame 23";
  EXPECT_EQ(rows.at("24-23")[1], "550") << "the car's wholly covered pixels in frame 24";
  EXPECT_EQ(rows.at("all")[9], "8");
  fs::copy_file(sourcepath("docs/flow/23-22.flo"), dir.path() / "22-23.flo");
  const auto swapped = scored(dir.path(), {"flow", "22-23.flo"});
  EXPECT_GT(std::stod(swapped.at("22-23")[3]), 5.0) << "the car's motion both ways apart";
  for (const auto& [name, row] : rows) {
    if (name != "pair") {
      for (const std::size_t column : {3U, 4U, 5U, 6U, 7U, 11U, 12U, 13U, 14U, 15U, 16U, 18U}) {
        EXPECT_EQ(std::stod(row[column]), 0.0) << name << " " << rows.at("pair")[column];
      }
      EXPECT_EQ(row[8], "0") << name;
    }
  }
}

// KITTI's Fl on the vehicles and on the background, over all known pixels and over those not
// occluded, and Spring's 1 px outliers, against hand-worked counts: a field that moves every
// pixel 3.5 px down is an outlier everywhere KITTI looks (the car moves 2.75 px: 5 % of it is
// far below 3.5 px); one that leaves the car standing misses by 2.75 px, below KITTI's 3 px, yet
// above Spring's 1 px, on the car's pixels alone.
TEST(Score, FlApartOnTheVehiclesAndTheBackground) {
  ScratchDir dir;
  const auto truth = readflo(sourcepath("docs/flow/22-23.flo"));
  std::vector<unsigned char> down = readbytes(sourcepath("docs/flow/22-23.flo"));
  std::vector<unsigned char> standing = down;
  long moving = 0;
  long known = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const std::size_t at = 12 + 8 * i;
    putfloat(down, at, truth[i].known() ? truth[i].dx : 0.0F);
    putfloat(down, at + 4, (truth[i].known() ? truth[i].dy : 0.0F) + 3.5F);
    putfloat(standing, at, 0.0F);
    putfloat(standing, at + 4, 0.0F);
    known += truth[i].known() ? 1 : 0;
    moving += truth[i].known() && !truth[i].still() ? 1 : 0;
  }
  writebytes(dir.path() / "down22-23.flo", down);
  writebytes(dir.path() / "standing22-23.flo", standing);
  const auto shifted = pooled(score(dir.path(), {"flow", "--csv", "down22-23.flo"}).out);
  for (const char* column : {"fl", "fl_bg", "fl_fg", "fl_bg_noc", "fl_fg_noc", "outliers_1px"}) {
    EXPECT_EQ(shifted.at(column), "100.000000") << column;
  }
  const auto still = pooled(score(dir.path(), {"flow", "--csv", "standing22-23.flo"}).out);
  for (const char* column : {"fl", "fl_bg", "fl_fg", "fl_bg_noc", "fl_fg_noc"}) {
    EXPECT_EQ(still.at(column), "0.000000") << column;
  }
  EXPECT_NEAR(std::stod(still.at("outliers_1px")),
              100.0 * static_cast<double>(moving) / static_cast<double>(known), 1e-6);
  // Every known pixel 3.5 px off: so on average on the matched ones and in the slow bin, which
  // holds them all at this size; no pixel is fast enough for the others, nor occluded while known.
  for (const char* column : {"aee_matched", "s0_10"}) {
    EXPECT_NEAR(std::stod(shifted.at(column)), 3.5, 1e-6) << column;
  }
  for (const char* column : {"aee_unmatched", "s10_40", "s40"}) {
    EXPECT_EQ(shifted.at(column), "nan") << column;
  }
}

// The cells of a tracking row: those given, then the pooled figures' empty cells.
std::vector<std::string> trackrow(std::vector<std::string> cells) {
  cells.resize(25);
  return cells;
}

TEST(Score, PublishedTracksScorePerfectly) {
  ScratchDir dir;
  const Outcome outcome = score(dir.path(), {"boxes", "--csv", "--sequence", "21-25",
                                             sourcepath("docs/mot/gt/gt.txt").string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = trackrows(outcome.out);
  EXPECT_EQ(rows.at("frame"),
            (std::vector<std::string>{
                "frame", "gt_id", "id",     "iou",   "gt",    "matches", "fp",   "fn",   "idsw",
                "hota",  "deta",  "assa",   "loca",  "mota",  "motp",    "idf1", "idtp", "idfp",
                "idfn",  "boxes", "frames", "detre", "detpr", "assre",   "asspr"}));
  EXPECT_EQ(rows.size(), 7U) << "one row per frame: the car matched, no other box";
  EXPECT_EQ(rows.at("23/1/1"), trackrow({"23", "1", "1", "1.000000", "1", "1", "0", "0", "0"}));
  EXPECT_EQ(rows.at("all"),
            (std::vector<std::string>{"all",      "",         "",         "",         "5",
                                      "5",        "0",        "0",        "0",        "1.000000",
                                      "1.000000", "1.000000", "1.000000", "1.000000", "1.000000",
                                      "1.000000", "5",        "0",        "0",        "5",
                                      "5",        "1.000000", "1.000000", "1.000000", "1.000000"}));
}

// ---------------------------------------------------------------------------------------------
// Fixtures worked out by hand.

// Frame 23's car with one of its pixels missed, one still pixel and one shadow pixel flagged,
// and the outline (170, left out) flagged everywhere.
// A seed's render reaches past frame 60: its own masks and fields there, named by the render's
// frame numbers, are scored against it, not refused as outside the pass's 60 frames.
TEST(Score, ASeedsRenderPastFrameSixtyScoresItsOwnFiles) {
  const WrittenTree render(imggrayscene, {"render", "--seed", "4", "98-102"});
  ASSERT_EQ(render.outcome.status, 0) << render.outcome.err;
  const fs::path& dir = render.dir.path();
  const auto masks =
      scored(dir, {"masks", "masks/gt000098.png", "masks/gt000099.png", "masks/gt000100.png",
                   "masks/gt000101.png", "masks/gt000102.png"});
  ASSERT_EQ(masks.count("all"), 1U);
  EXPECT_EQ(masks.at("100").at(2), "0") << "fp";
  EXPECT_EQ(masks.at("all").at(3), "0") << "fn";
  EXPECT_EQ(masks.at("all").at(13), "5") << "frames";
  const auto fields =
      scored(dir, {"flow", "--frames", "99-101", "flow/99-100.flo", "flow/100-101.flo"});
  ASSERT_EQ(fields.count("all"), 1U);
  EXPECT_EQ(fields.at("99-100").at(3), "0.000000") << "aee_moving";
  EXPECT_EQ(fields.at("all").at(9), "2") << "pairs";
  // A frame outside the render is refused, naming its frames.
  writebytes(dir / "mask000097.bin", std::vector<unsigned char>(std::size_t{160} * 120));
  const Outcome outside =
      score(dir, {"masks", "--frames", "97-98", "mask000097.bin", "masks/gt000098.png"});
  EXPECT_EQ(outside.status, 2);
  EXPECT_NE(outside.err.find("of frames 98 to 102"), std::string::npos) << outside.err;
}

TEST(Score, MaskOnePixelOffGivesThoseCounts) {
  const auto labels = labelsof(23);
  auto mask = carmask(23);
  long car = 0;
  long counted = 0;
  long shadow = 0;
  bool missed = false;
  bool stillflagged = false;
  bool shadowflagged = false;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    car += labels[i] == 255 ? 1 : 0;
    counted += labels[i] != 170 ? 1 : 0;
    shadow += labels[i] == 50 ? 1 : 0;
    if (labels[i] == 170) {
      mask[i] = 255;
    } else if (labels[i] == 255 && !missed) {
      mask[i] = 0;
      missed = true;
    } else if (labels[i] == 0 && !stillflagged) {
      mask[i] = 255;
      stillflagged = true;
    } else if (labels[i] == 50 && !shadowflagged) {
      mask[i] = 255;
      shadowflagged = true;
    }
  }
  ASSERT_TRUE(missed && stillflagged && shadowflagged);
  ScratchDir dir;
  writebytes(dir.path() / "mask23.bin", mask);
  const auto row = scored(dir.path(), {"masks", "mask23.bin"}).at("23");
  EXPECT_EQ(row[1], std::to_string(car - 1)) << "tp";
  EXPECT_EQ(row[2], "2") << "fp";
  EXPECT_EQ(row[3], "1") << "fn";
  EXPECT_EQ(row[4], std::to_string(counted - car - 2)) << "tn";
  const auto c = static_cast<double>(car);
  EXPECT_NEAR(std::stod(row[5]), (c - 1) / c, 1e-6) << "recall";
  EXPECT_NEAR(std::stod(row[9]), 100.0 * 3 / static_cast<double>(counted), 1e-6) << "pwc";
  EXPECT_NEAR(std::stod(row[10]), (c - 1) / (c + 1), 1e-6) << "precision";
  EXPECT_NEAR(std::stod(row[11]), 2 * (c - 1) / (2 * (c - 1) + 3), 1e-6) << "f_measure";
  EXPECT_NEAR(std::stod(row[12]), 1.0 / static_cast<double>(shadow), 1e-6) << "fpr_s";
}

// A detector that writes 255 for change and 127 for shadow: by default only 255 is change.
TEST(Score, OnlyTwoFiftyFiveIsChangeUnlessToldOtherwise) {
  auto mask = labelsof(22);
  std::transform(mask.begin(), mask.end(), mask.begin(),
                 [](unsigned char value) { return value == 255 ? 255 : (value == 50 ? 127 : 0); });
  ScratchDir dir;
  writepng(dir.path() / "bin000022.png", framewidth, frameheight, PNG_FORMAT_GRAY, mask);
  const auto strict = scored(dir.path(), {"masks", "bin000022.png"}).at("22");
  EXPECT_EQ(strict[2], "0") << "fp: shadow at 127 is background";
  EXPECT_EQ(strict[12], "0.000000") << "fpr_s";
  const auto nonzero = scored(dir.path(), {"masks", "--nonzero", "bin000022.png"}).at("22");
  EXPECT_EQ(nonzero[3], "0") << "fn";
  EXPECT_EQ(std::stod(nonzero[12]), 1.0) << "fpr_s: every shadow pixel flagged";
}

// Masks that mark change with another value than 255 (1, or a grey such as 128 or 254): refused
// by default (they would score as finding nothing), and scored with --nonzero. One 255 in any
// mask given makes them plain masks that found little.
class MasksWithoutAny255 : public testing::TestWithParam<int> {};

TEST_P(MasksWithoutAny255, NeedNonzero) {
  const auto marked = static_cast<unsigned char>(GetParam());
  const std::string value = std::to_string(GetParam());
  auto ones = carmask(22);
  std::transform(ones.begin(), ones.end(), ones.begin(),
                 [&](unsigned char level) { return level == 255 ? marked : 0; });
  ScratchDir dir;
  writebytes(dir.path() / "ones22.bin", ones);
  writebytes(dir.path() / "zero23.bin", std::vector<unsigned char>(19200));
  const Outcome refused = score(dir.path(), {"masks", "zero23.bin", "ones22.bin"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "imggrayscene: ones22.bin: holds " + value +
                             " where no mask given holds 255, the value of "
                             "change: for masks that mark change otherwise (0 and 1), score "
                             "with --nonzero\n");
  const auto nonzero = scored(dir.path(), {"masks", "--nonzero", "ones22.bin"}).at("22");
  EXPECT_EQ(nonzero[2], "0");
  EXPECT_EQ(nonzero[3], "0");
  writebytes(dir.path() / "car23.bin", carmask(23));
  const auto mixed = scored(dir.path(), {"masks", "ones22.bin", "car23.bin"});
  EXPECT_EQ(mixed.at("22")[1], "0") << value << " is not change where 255 is";
  EXPECT_EQ(mixed.at("23")[3], "0");
  // The same with the 255 in the earlier frame: any mask of the set, not the last one read.
  auto ones23 = carmask(23);
  std::replace(ones23.begin(), ones23.end(), static_cast<unsigned char>(255), marked);
  writebytes(dir.path() / "ones23.bin", ones23);
  writebytes(dir.path() / "car22.bin", carmask(22));
  const auto earlier = scored(dir.path(), {"masks", "car22.bin", "ones23.bin"});
  EXPECT_EQ(earlier.at("22")[3], "0");
  EXPECT_EQ(earlier.at("23")[1], "0") << value << " is not change where 255 is";
}

INSTANTIATE_TEST_SUITE_P(Score, MasksWithoutAny255, testing::Values(1, 128, 254));

// cppcheck misses the reads through GetParam().
struct FlowCase {
  const char* name;
  float dx;         // cppcheck-suppress unusedStructMember
  float dy;         // cppcheck-suppress unusedStructMember
  const char* aee;  // cppcheck-suppress unusedStructMember
  const char* fl;   // cppcheck-suppress unusedStructMember
};

// The angle in degrees between (u, v, 1) and (tu, tv, 1).
double degreesbetween(double u, double v, double tu, double tv) {
  const double cosine = (u * tu + v * tv + 1.0) /
                        (std::sqrt(u * u + v * v + 1.0) * std::sqrt(tu * tu + tv * tv + 1.0));
  return std::acos(std::min(cosine, 1.0)) * 180.0 / std::numbers::pi;
}

void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.name; }

class ShiftedFlow : public testing::TestWithParam<FlowCase> {};

// Every known pixel off by (dx, dy): its endpoint error is their length, and it is an outlier
// where that exceeds 3 pixels (and 5 % of the car's 2.755 pixels). Its angular error: for a
// still pixel, the angle whose tangent is that length; for the car's, the angle from its motion
// (2.75, 0.171875).
TEST_P(ShiftedFlow, ScoresTheShiftsLength) {
  ScratchDir dir;
  writebytes(dir.path() / "22-23.flo", shiftedflow("22-23", GetParam().dx, GetParam().dy));
  const auto rows = scored(dir.path(), {"flow", "22-23.flo"});
  const float carx = 2.75F;
  const float cary = 0.171875F;
  const double moving = degreesbetween(carx + GetParam().dx, cary + GetParam().dy, carx, cary);
  const double still = degreesbetween(GetParam().dx, GetParam().dy, 0.0, 0.0);
  for (const char* name : {"22-23", "all"}) {
    const auto& row = rows.at(name);
    EXPECT_EQ(row[3], GetParam().aee) << name << " aee_moving";
    EXPECT_EQ(row[4], GetParam().aee) << name << " aee_still";
    EXPECT_NEAR(std::stod(row[5]), moving, 2e-6) << name << " aae_moving";
    EXPECT_NEAR(std::stod(row[6]), still, 2e-6) << name << " aae_still";
    EXPECT_EQ(row[7], GetParam().fl) << name << " fl";
    EXPECT_EQ(row[8], "0") << name << " nonfinite";
  }
}

INSTANTIATE_TEST_SUITE_P(Offsets, ShiftedFlow,
                         testing::Values(FlowCase{"by_3_4", 3.0F, 4.0F, "5.000000", "100.000000"},
                                         FlowCase{"by_0_3_0_4", 0.3F, -0.4F, "0.500000",
                                                  "0.000000"},
                                         FlowCase{"by_2_0", 2.0F, 0.0F, "2.000000", "0.000000"},
                                         FlowCase{"by_0", 0.0F, 0.0F, "0.000000", "0.000000"}),
                         [](const auto& test) { return std::string(test.param.name); });

// Vectors without a value are filled as KITTI's development kit fills them, then scored like
// any other: a field whose only value is (5, 0), at its top left pixel, is (5, 0) everywhere.
// Before, the missing vectors were left out of the averages, so that "don't know" improved them.
TEST(Score, MissingMotionIsFilledAndScored) {
  const auto truth = readflo(sourcepath("docs/flow/21-22.flo"));
  std::vector<unsigned char> bytes = readbytes(sourcepath("docs/flow/21-22.flo"));
  const std::vector<float> holes{std::nanf(""), INFINITY, -INFINITY, 1e10F};
  for (std::size_t i = 0; i < truth.size(); ++i) {
    putfloat(bytes, 12 + i * 8, i == 0 ? 5.0F : holes[i % holes.size()]);
    putfloat(bytes, 12 + i * 8 + 4, i == 0 ? 0.0F : holes[(i + 1) % holes.size()]);
  }
  double movingerror = 0.0;
  long moving = 0;
  long known = 0;
  long outliers = 0;
  for (const auto& t : truth) {
    if (t.known()) {
      const double error = std::hypot(5.0 - t.dx, static_cast<double>(t.dy));
      ++known;
      outliers += error > 3.0 && error > 0.05 * std::hypot(t.dx, t.dy) ? 1 : 0;
      if (!t.still()) {
        ++moving;
        movingerror += error;
      }
    }
  }
  ASSERT_TRUE(truth.front().known() && truth.front().still());
  ScratchDir dir;
  writebytes(dir.path() / "flow_21.flo", bytes);
  const auto row = scored(dir.path(), {"flow", "flow_21.flo"}).at("21-22");
  EXPECT_NEAR(std::stod(row[3]), movingerror / static_cast<double>(moving), 1e-6) << "aee_moving";
  EXPECT_EQ(row[4], "5.000000") << "aee_still";
  EXPECT_NEAR(std::stod(row[7]), 100.0 * static_cast<double>(outliers) / static_cast<double>(known),
              1e-6)
      << "fl";
  EXPECT_EQ(row[8], std::to_string(known - 1)) << "nonfinite: the known pixels without a value";
}

// Tracks over frames 21 to 25 (the sequence's 1 to 5), in the published boxes: id 1, then id 2
// from frame 3 (one switch), and a false box in frame 4.
TEST(Score, TrackWithOneSwitchAndOneFalseBox) {
  const auto truth = readgroundtruth();
  std::ostringstream results;
  for (int k = 1; k <= 5; ++k) {
    const Box& box = truth.at(static_cast<std::size_t>(k - 1)).box;
    results << k << ',' << (k < 3 ? 1 : 2) << ',' << box.left + 1 << ',' << box.top + 1 << ','
            << box.right - box.left << ',' << box.bottom - box.top << ",0.9,-1,-1,-1\n";
    if (k == 4) {
      results << "4,7,1,1,20,20,0.5,-1,-1,-1\n";
    }
  }
  ScratchDir dir;
  std::ofstream(dir.path() / "results.txt") << results.str();
  const Outcome outcome =
      score(dir.path(), {"boxes", "--csv", "--sequence", "21-25", "results.txt"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = trackrows(outcome.out);
  // MOTA 1 - (0 + 1 + 1) / 5; IDF1 2 * 3 / (5 + 6): id 2 matches in three frames. HOTA: DetA
  // 5 / 6, AssA (2 x 2/5 + 3 x 3/5) / 5 = 0.52, HOTA the square root of their product; DetRe 1,
  // DetPr 5 / 6, AssRe as AssA, AssPr (2 x 2/2 + 3 x 3/3) / 5 = 1.
  EXPECT_EQ(rows.at("all"),
            (std::vector<std::string>{"all",      "",         "",         "",         "5",
                                      "5",        "1",        "0",        "1",        "0.658281",
                                      "0.833333", "0.520000", "1.000000", "0.600000", "1.000000",
                                      "0.545455", "3",        "3",        "2",        "6",
                                      "5",        "1.000000", "0.833333", "0.520000", "1.000000"}));
  EXPECT_EQ(rows.at("22/1/1"), trackrow({"22", "1", "1", "1.000000", "1", "1", "0", "0", "0"}));
  EXPECT_EQ(rows.at("23/1/2"), trackrow({"23", "1", "2", "1.000000", "1", "1", "0", "0", "1"}))
      << "id 2 matched from frame 3: the switch";
  EXPECT_EQ(rows.at("24//7"), trackrow({"24", "", "7", "", "0", "0", "1", "0", "0"}))
      << "the false box";
  EXPECT_EQ(rows.size(), 8U);
}

// A match is kept while it holds, even where another box overlaps the car more; a box that
// overlaps by less than half is no match.
TEST(Score, TrackKeepsItsMatchWhileItHolds) {
  const auto truth = readgroundtruth();
  std::ostringstream results;
  for (int k = 1; k <= 3; ++k) {
    const Box& box = truth.at(static_cast<std::size_t>(k - 1)).box;
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    // id 1 shifted by a tenth of its width: IoU 0.82, still a match.
    results << k << ",1," << box.left + 1 + w / 10 << ',' << box.top + 1 << ',' << w << ',' << h
            << '\n';
    if (k >= 2) {  // id 2 exactly on the car from the second frame
      results << k << ",2," << box.left + 1 << ',' << box.top + 1 << ',' << w << ',' << h << '\n';
    }
    if (k == 3) {  // id 3 shifted by half its width: IoU 1/3, no match
      results << k << ",3," << box.left + 1 + w / 2 << ',' << box.top + 1 << ',' << w << ',' << h
              << '\n';
    }
  }
  ScratchDir dir;
  std::ofstream(dir.path() / "results.txt") << results.str();
  const auto row = scored(dir.path(), {"boxes", "--sequence", "21-23", "results.txt"}).at("all");
  EXPECT_EQ(row[5], "3") << "matches";
  EXPECT_EQ(row[6], "3") << "fp: id 2 twice, id 3 once";
  EXPECT_EQ(row[8], "0") << "idsw";
  EXPECT_LT(std::stod(row[14]), 0.9) << "motp: id 1's overlaps, not id 2's";
}

// A range of the pass, numbered from 1, with a frame the tracker left empty.
TEST(Score, FramesWithoutABoxAreMissed) {
  ScratchDir dir;
  std::ofstream(dir.path() / "empty.txt") << "\n";
  const Outcome outcome = score(dir.path(), {"boxes", "--csv", "--sequence", "1-60", "empty.txt"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = trackrows(outcome.out);
  // As TrackEval gives them: MOTP and IDF1 divide by at least 1, LocA is 1 with nothing found.
  EXPECT_EQ(rows.at("all"),
            (std::vector<std::string>{"all",      "",         "",         "",         "60",
                                      "0",        "0",        "60",       "0",        "0.000000",
                                      "0.000000", "0.000000", "1.000000", "0.000000", "0.000000",
                                      "0.000000", "0",        "0",        "60",       "0",
                                      "60",       "0.000000", "0.000000", "0.000000", "0.000000"}));
  EXPECT_EQ(rows.at("60/1/"), trackrow({"60", "1", "", "", "1", "0", "0", "1", "0"}));
}

// Tracks worked out by hand, or by TrackEval itself on the same input, each checked in the
// pooled row's columns it is about. The results are built from the pass's own gt.txt.
struct TrackCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> sequence;  // the --sequence option, if any
  // Writes the results from the truth's lines.
  // cppcheck-suppress unusedStructMember
  std::function<std::string(const std::vector<TrackLine>&)> results;
  // cppcheck-suppress unusedStructMember
  std::map<std::string, std::string> expected;  // pooled column name -> text
};

void PrintTo(const TrackCase& c, std::ostream* out) { *out << c.name; }

class Tracks : public testing::TestWithParam<TrackCase> {
 protected:
  // The pass's truth, rendered once for the suite.
  static void SetUpTestSuite() {
    pass = std::make_unique<WrittenTree>(IMGGRAYSCENE_PATH,
                                         std::vector<std::string>{"render", "1-60"});
    ASSERT_EQ(pass->outcome.status, 0) << pass->outcome.err;
  }
  static void TearDownTestSuite() { pass.reset(); }
  static std::unique_ptr<WrittenTree> pass;
};

std::unique_ptr<WrittenTree> Tracks::pass;

// frame,id,x,y,w,h for the box of a truth line moved right by dx, with conf and three -1.
std::string resultline(int frame, int id, const TrackLine& truth, double dx = 0.0,
                       double width = -1.0) {
  std::ostringstream line;
  line.precision(17);
  line << frame << ',' << id << ',' << truth.left + dx << ',' << truth.top << ','
       << (width < 0 ? truth.width : width) << ',' << truth.height << ",1,-1,-1,-1\n";
  return line.str();
}

TEST_P(Tracks, GiveTrackEvalsFigures) {
  const auto truth = readtracklines(pass->dir.path() / "mot" / "gt" / "gt.txt");
  ASSERT_EQ(truth.size(), 60U);
  ScratchDir dir;
  std::ofstream(dir.path() / "results.txt") << GetParam().results(truth);
  std::vector<std::string> arguments{"boxes"};
  arguments.insert(arguments.end(), GetParam().sequence.begin(), GetParam().sequence.end());
  arguments.emplace_back("results.txt");
  const auto rows = scored(dir.path(), arguments);
  const auto& header = rows.at("frame");
  const auto& all = rows.at("all");
  for (const auto& [column, value] : GetParam().expected) {
    const auto at = std::find(header.begin(), header.end(), column);
    ASSERT_NE(at, header.end()) << column;
    EXPECT_EQ(all.at(static_cast<std::size_t>(at - header.begin())), value) << column;
  }
}

// Ids 1 and 2 in every frame but 31, which has no line: before it id 1 on the car and id 2
// 4 pixels right of it, after it the other way round. With a far-off box in frame 31 instead
// of nothing, the match is forgotten there.
std::string swappedpair(const std::vector<TrackLine>& truth, bool farbox) {
  std::string results;
  for (const TrackLine& line : truth) {
    if (line.frame == 31) {
      results += farbox ? "31,9,500,500,10,10,1,-1,-1,-1\n" : "";
      continue;
    }
    const bool before = line.frame < 31;
    results += resultline(line.frame, 1, line, before ? 0.0 : 4.0);
    results += resultline(line.frame, 2, line, before ? 4.0 : 0.0);
  }
  return results;
}

INSTANTIATE_TEST_SUITE_P(
    TrackEval, Tracks,
    testing::Values(
        // The car's box reaches beyond the picture in frames 1 to 10 and 56 to 60: the truth
        // is the whole box, not the part in view.
        TrackCase{"pass_truth_over_1_to_60",
                  {},
                  [](const std::vector<TrackLine>& truth) {
                    std::string results;
                    for (const TrackLine& line : truth) {
                      results += resultline(line.frame, 1, line);
                    }
                    return results;
                  },
                  {{"matches", "60"}, {"fp", "0"}, {"mota", "1.000000"}, {"idf1", "1.000000"}}},
        TrackCase{"frame_without_boxes_keeps_the_match",
                  {},
                  [](const std::vector<TrackLine>& truth) { return swappedpair(truth, false); },
                  {{"matches", "59"}, {"idsw", "0"}, {"mota", "0.000000"}, {"motp", "0.909127"}}},
        TrackCase{"far_box_ends_the_match",
                  {},
                  [](const std::vector<TrackLine>& truth) { return swappedpair(truth, true); },
                  {{"idsw", "1"}, {"mota", "-0.033333"}}},
        // Fields separated as TrackEval's reader separates them, told from the first line.
        TrackCase{"separated_by_spaces",
                  {},
                  [](const std::vector<TrackLine>& truth) {
                    std::string results;
                    for (const TrackLine& line : truth) {
                      results += resultline(line.frame, 1, line);
                    }
                    std::replace(results.begin(), results.end(), ',', ' ');
                    return "  " + results;
                  },
                  {{"matches", "60"}, {"mota", "1.000000"}}},
        TrackCase{"separated_by_tabs_and_spaces",
                  {},
                  [](const std::vector<TrackLine>& truth) {
                    std::string results;
                    for (const TrackLine& line : truth) {
                      std::string text = resultline(line.frame, 1, line);
                      for (std::size_t at = text.find(','); at != std::string::npos;
                           at = text.find(',', at)) {
                        text.replace(at, 1, "\t ");
                      }
                      results += text;
                    }
                    return results;
                  },
                  {{"matches", "60"}, {"mota", "1.000000"}}},
        // Twice the car's width at its left and top: IoU exactly 0.5, a match for both.
        TrackCase{"iou_exactly_half",
                  {"--sequence", "21-25"},
                  [](const std::vector<TrackLine>& truth) {
                    return resultline(3, 1, truth.at(22), 0.0, 2.0 * truth.at(22).width);
                  },
                  {{"matches", "1"}, {"idtp", "1"}, {"idfp", "0"}}},
        // Two doubles wider: IoU 0.49999999999999983, within CLEAR's tolerance but not the
        // identity measures' exact 0.5.
        TrackCase{"iou_just_below_half",
                  {"--sequence", "21-25"},
                  [](const std::vector<TrackLine>& truth) {
                    const double twice = 2.0 * truth.at(22).width;
                    return resultline(3, 1, truth.at(22), 0.0,
                                      std::nextafter(std::nextafter(twice, 100.0), 100.0));
                  },
                  {{"matches", "1"}, {"idtp", "0"}, {"idfp", "1"}, {"idf1", "0.000000"}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Memory grows with the boxes, not with the ids: a new id for every box, 60 frames of 1,000
// boxes around the car, is scored in a few hundred megabytes.
TEST(Score, ANewIdForEveryBoxIsAnOrdinaryInput) {
  ScratchDir dir;
  std::ofstream results(dir.path() / "results.txt");
  int id = 1;
  for (int frame = 1; frame <= 60; ++frame) {
    for (int k = 0; k < 1000; ++k) {
      results << frame << ',' << id++ << ',' << 3 * (k % 60) - 40 << ',' << k / 60 * 7 + 1
              << ",39,19,1\n";
    }
  }
  results.close();
  const Outcome outcome = score(dir.path(), {"boxes", "--csv", "results.txt"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto all = csvrows(outcome.out).at("all");
  EXPECT_EQ(all[19], "60000") << "boxes";
  EXPECT_EQ(all[5], "60") << "matches: the car in every frame";
  // One result id is assigned to the car, and it matches in its one frame.
  EXPECT_EQ((std::vector<std::string>{all[16], all[17], all[18]}),
            (std::vector<std::string>{"1", "59999", "59"}))
      << "idtp, idfp, idfn";
  EXPECT_LT(outcome.peakkilobytes, 400 * 1024);
}

// A results file larger than the memory the program may take is refused in one line, status 1.
TEST(Score, TooLargeForTheMemoryAtHandIsSaidSo) {
  if (addresssanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
  }
  ScratchDir dir;
  std::ofstream results(dir.path() / "results.txt");
  for (int box = 0; box < 600000; ++box) {
    results << 1 + box % 60 << ',' << box + 1 << ",10,10,20,15,1\n";
  }
  results.close();
  RunOptions options;
  options.arguments = {"score", "boxes", "results.txt"};
  options.limits = {{RLIMIT_AS, rlim_t{300} << 20U}};
  const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "imggrayscene: results.txt: too large to score in the memory this machine allows\n");
}

// "-" reads the results from standard input.
TEST(Score, ResultsFromStandardInput) {
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"score", "boxes", "--csv", "--sequence", "21-25", "-"};
  options.input = sourcepath("docs/mot/gt/gt.txt");
  const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(csvrows(outcome.out).at("all")[13], "1.000000") << "mota";
  options.input = dir.path() / "bad.txt";
  std::ofstream(options.input) << "1,1,2,2,3\n";
  const Outcome bad = runprogram(imggrayscene, dir.path(), options);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(
      bad.err,
      "imggrayscene: -: line 1: 5 fields, not frame,id,bb_left,bb_top,bb_width,bb_height,...\n");
}

// A file numbered from 1 for frames 21 to 25 scored without --sequence: the boxes match the
// car in no frame, and a warning names the numbering under which they would.
// --frames F-L scores the files of frames F to L of the render alone, by the render's own numbers
// (the frames after those a background model learns on, as CDnet's temporal ROI leaves them
// out), and every one of them must be there; files of other frames given beside them are left
// out. Fields: the pairs from F to L - 1. Tracks: frames F to L of the sequence.
TEST(Score, FramesNameTheStretchScored) {
  ScratchDir dir;
  ASSERT_EQ(runshared(imggrayscene, dir.path(), {"render", "1-60"}, "pass").status, 0);
  // The render's masks of frames first to last.
  const auto masksof = [](int first, int last) {
    std::vector<std::string> files;
    for (int frame = first; frame <= last; ++frame) {
      std::string name = "pass/masks/gt";
      name += zeropadded(frame, 6);
      name += ".png";
      files.push_back(name);
    }
    return files;
  };
  const auto scoring = [&](std::vector<std::string> arguments,
                           const std::vector<std::string>& files) {
    arguments.insert(arguments.end(), files.begin(), files.end());
    return score(dir.path(), arguments);
  };
  // The frames of the rows, and the pooled row's frame count.
  const auto framesof = [](const Outcome& outcome) {
    std::vector<std::string> frames;
    for (const auto& [first, row] : csvrows(outcome.out)) {
      if (first != "frame" && first != "pair" && first != "all") {
        frames.push_back(first);
      }
    }
    return frames;
  };
  const std::vector<std::string> masks{"masks", "--csv", "--truth", "pass", "--frames", "21-60"};
  const Outcome all = scoring(masks, masksof(1, 60));
  ASSERT_EQ(all.status, 0) << all.err;
  const Outcome asked = scoring(masks, masksof(21, 60));
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(all.out, asked.out) << "the frames outside are left out";
  EXPECT_EQ(framesof(asked).size(), 40U);
  EXPECT_EQ(framesof(asked).front(), "21");
  EXPECT_EQ(pooled(asked.out).at("f_measure"), "1.000000");
  // Without --frames, the stretch is a gap in the render's frames.
  EXPECT_EQ(score(dir.path(), {"masks", "--truth", "pass", "pass/masks/gt000021.png"}).status, 2);
  // Tracks: the frames' rows, and as many frames in the pooled row.
  const Outcome tracks =
      score(dir.path(), {"boxes", "--csv", "--frames", "21-60", "pass/mot/gt/gt.txt"});
  ASSERT_EQ(tracks.status, 0) << tracks.err;
  EXPECT_EQ(pooled(tracks.out).at("frames"), "40");
  EXPECT_EQ(pooled(tracks.out).at("mota"), "1.000000");
  const struct {
    std::string what;
    std::vector<std::string> arguments;
    std::vector<std::string> files;
    int status;
    std::string said;
  } refused[] = {
      {"a frame asked for and missing", masks, masksof(22, 60), 2,
       "imggrayscene: no file is a mask for frame 21: --frames 21-60 asks for every one; score a "
       "set without gaps, or name the frames to score with --frames F-L\n"},
      {"outside the render",
       {"masks", "--truth", "pass", "--frames", "50-61"},
       masksof(50, 60),
       2,
       "imggrayscene: --frames 50-61 reaches outside the render in pass, of frames 1 to 60\n"},
      {"no file of the frames", masks, masksof(1, 20), 2,
       "imggrayscene: no file given is of --frames 21-60\n"},
      {"a pair asked for and missing",
       {"flow", "--truth", "pass", "--frames", "21-30"},
       {"pass/flow/21-22.flo", "pass/flow/23-24.flo"},
       2,
       "imggrayscene: no file is a field for the pair 22-23: --frames 21-30 asks for every one"},
  };
  for (const auto& c : refused) {
    const Outcome outcome = scoring(c.arguments, c.files);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(outcome.err.substr(0, c.said.size()), c.said) << c.what;
    EXPECT_EQ(outcome.out, "") << c.what;
  }
  for (const std::string value : {"5", "0-3", "30-20", "1-10001", "a-b", ""}) {
    const Outcome outcome =
        score(dir.path(), {"masks", "--frames", value, "pass/masks/gt000001.png"});
    EXPECT_EQ(outcome.status, 2) << value;
    EXPECT_NE(outcome.err.find("--frames takes F-L, 1 <= F <= L <= 10000"), std::string::npos)
        << value << ": " << outcome.err;
  }
}

// A folder given where files of the scene's own names are scored is refused as a folder: its
// name is no frame's, though it may hold a number (res7 was read as frame 7).
TEST(Score, AFolderIsNoFrame) {
  ScratchDir dir;
  ASSERT_EQ(runshared(imggrayscene, dir.path(), {"render", "1-60"}, "pass").status, 0);
  fs::create_directory(dir.path() / "res7");
  fs::copy_file(dir.path() / "pass" / "masks" / "gt000007.png", dir.path() / "res7" / "m7.png");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"masks", "--truth", "pass", "res7"},
        {"masks", "res7"},
        {"flow", "--truth", "pass", "res7"}}) {
    const Outcome outcome = score(dir.path(), arguments);
    EXPECT_EQ(outcome.status, 2) << arguments.front();
    EXPECT_EQ(outcome.err,
              "imggrayscene: res7: is a folder: give the files in it (res7/*), or name a "
              "benchmark's layout with --layout\n");
  }
}

TEST(Score, TracksNumberedForAnotherSequenceAreWarnedOf) {
  ScratchDir dir;
  const Outcome outcome = score(dir.path(), {"boxes", gt2125()});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "imggrayscene: warning: " + gt2125() +
                             ": no box matches the car as the file is numbered, but 5 would if "
                             "its frame 1 were frame 21: if it is numbered from 1 for a sequence "
                             "from frame 21, score it with --sequence 21[-LAST]\n");
  EXPECT_NE(outcome.out.find("\nall "), std::string::npos) << "scored all the same";
  const Outcome right = score(dir.path(), {"boxes", "--sequence", "21-25", gt2125()});
  EXPECT_EQ(right.err, "");
}

// ---------------------------------------------------------------------------------------------
// Which frame a file is: told from its name only where that is sure. Each case names the files
// given (all written as masks, or copies of the truth's fields), and the frame each must be, or
// the refusal.

struct NamingCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> arguments;  // the kind, options and files
  // cppcheck-suppress unusedStructMember
  std::map<std::string, std::string> frames;  // file -> the row it must be
  // cppcheck-suppress unusedStructMember
  std::string refusal;  // where refused: standard error
};

void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.name; }

class Naming : public testing::TestWithParam<NamingCase> {};

TEST_P(Naming, TellsTheFrameOrRefuses) {
  ScratchDir dir;
  const bool flow = GetParam().arguments.front() == "flow";
  for (std::size_t k = 1; k < GetParam().arguments.size(); ++k) {
    const std::string& file = GetParam().arguments[k];
    if (file.front() != '-' && std::isdigit(static_cast<unsigned char>(file.front())) == 0) {
      writebytes(dir.path() / file,
                 flow ? readbytes(sourcepath("docs/flow/21-22.flo")) : carmask(23));
    } else if (file.find(".flo") != std::string::npos) {
      writebytes(dir.path() / file, readbytes(sourcepath("docs/flow/21-22.flo")));
    }
  }
  auto arguments = GetParam().arguments;
  arguments.insert(arguments.begin() + 1, "--csv");
  const Outcome outcome = score(dir.path(), arguments);
  if (!GetParam().refusal.empty()) {
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "imggrayscene: " + GetParam().refusal + "\n");
    return;
  }
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = csvrows(outcome.out);
  EXPECT_EQ(rows.size(), GetParam().frames.size() + 2) << outcome.out;
  for (const auto& [file, row] : GetParam().frames) {
    ASSERT_EQ(rows.count(row), 1U) << row;
    const auto& header = rows.at(flow ? "pair" : "frame");
    const auto column = std::find(header.begin(), header.end(), "file") - header.begin();
    EXPECT_EQ(rows.at(row).at(static_cast<std::size_t>(column)), file) << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, Naming,
    testing::Values(
        NamingCase{"one_number", {"masks", "bin000023.png"}, {{"bin000023.png", "23"}}, ""},
        NamingCase{"number_and_version",
                   {"masks", "frame_30_v2.png"},
                   {},
                   "frame_30_v2.png: its name holds the numbers 30, 2: say which is the frame "
                   "with --frame-number K (the K-th number)"},
        NamingCase{"number_and_threshold",
                   {"masks", "bin000023_thr20.png"},
                   {},
                   "bin000023_thr20.png: its name holds the numbers 000023, 20: say which is the "
                   "frame with --frame-number K (the K-th number)"},
        NamingCase{"number_chosen",
                   {"masks", "--frame-number", "1", "bin000023_thr20.png"},
                   {{"bin000023_thr20.png", "23"}},
                   ""},
        NamingCase{"number_chosen_not_there",
                   {"masks", "--frame-number", "3", "bin000023_thr20.png"},
                   {},
                   "bin000023_thr20.png: its name holds 2 numbers, not the --frame-number 3"},
        NamingCase{
            "the_number_the_files_differ_in",
            {"masks", "mog2_000021.png", "mog2_000022.png", "mog2_000023.png"},
            {{"mog2_000021.png", "21"}, {"mog2_000022.png", "22"}, {"mog2_000023.png", "23"}},
            ""},
        NamingCase{"files_differing_in_two_numbers",
                   {"masks", "run1_000021.png", "run2_000022.png"},
                   {},
                   "run1_000021.png: its name holds the numbers 1, 000021: say which is the "
                   "frame with --frame-number K (the K-th number)"},
        // A threshold sweep on one frame: the files differ in one number, but not as frames do.
        NamingCase{"threshold_sweep_on_one_frame",
                   {"masks", "thr20_000023.png", "thr30_000023.png"},
                   {},
                   "thr20_000023.png: its name holds the numbers 20, 000023: say which is the "
                   "frame with --frame-number K (the K-th number)"},
        // Names that do not share their text are not one sequence's, whatever their numbers.
        NamingCase{"names_of_other_texts",
                   {"masks", "a1_22.bin", "b1_23.bin"},
                   {},
                   "a1_22.bin: its name holds the numbers 1, 22: say which is the frame with "
                   "--frame-number K (the K-th number)"},
        NamingCase{"names_of_other_texts_and_counts",
                   {"masks", "b1_2_22.bin", "a1_23.bin"},
                   {},
                   "b1_2_22.bin: its name holds the numbers 1, 2, 22: say which is the frame with "
                   "--frame-number K (the K-th number)"},
        NamingCase{"threshold_sweep_numbered",
                   {"masks", "--frame-number", "2", "thr20_000023.png", "thr30_000023.png"},
                   {},
                   "thr30_000023.png: a second file for frame 23 (the first is "
                   "thr20_000023.png)"},
        // Sets with a frame missing.
        NamingCase{"gap",
                   {"masks", "bin000021.png", "bin000023.png", "bin000024.png"},
                   {},
                   "no file is a mask for frame 22: the files given run from frame 21 to frame 24; "
                   "score a set without gaps, or name the frames to score with --frames F-L"},
        NamingCase{
            "sequence_not_covered",
            {"masks", "--sequence", "21-24", "bin000001.png", "bin000002.png"},
            {},
            "no file is a mask for frame 23 (the sequence's 3): --sequence 21-24 asks for "
            "every one; score a set without gaps, or name the frames to score with --frames F-L"},
        NamingCase{"sequence_covered",
                   {"masks", "--sequence", "21-22", "bin000001.png", "bin000002.png"},
                   {{"bin000001.png", "21"}, {"bin000002.png", "22"}},
                   ""},
        NamingCase{"pairs_with_a_gap",
                   {"flow", "21-22.flo", "23-24.flo"},
                   {},
                   "no file is a field for the pair 22-23: the files given run from the pair 21-22 "
                   "to the pair 23-24; score a set without gaps, or name the frames to score with "
                   "--frames F-L"},
        NamingCase{"sequence_of_pairs_not_covered",
                   {"flow", "--sequence", "1-60", "21-22.flo"},
                   {},
                   "no file is a field for the pair 1-2: --sequence 1-60 asks for every one; "
                   "score a set without gaps, or name the frames to score with --frames F-L"},
        NamingCase{"pair", {"flow", "21-22.flo"}, {{"21-22.flo", "21-22"}}, ""},
        NamingCase{
            "pairs_first_frame", {"flow", "flow_000021.flo"}, {{"flow_000021.flo", "21-22"}}, ""},
        NamingCase{"pair_skipping_a_frame",
                   {"flow", "21-23.flo"},
                   {},
                   "21-23.flo: names the pair by 21 and 23, which are not consecutive frames (a "
                   "pair is NN-MM, MM = NN + 1 or NN - 1)"},
        // The motion back from frame 30 to 29, and both directions of pairs together, each
        // direction without gaps.
        NamingCase{"pair_backwards", {"flow", "30-29.flo"}, {{"30-29.flo", "30-29"}}, ""},
        NamingCase{"pairs_both_ways",
                   {"flow", "21-22.flo", "22-21.flo", "22-23.flo"},
                   {{"21-22.flo", "21-22"}, {"22-21.flo", "22-21"}, {"22-23.flo", "22-23"}},
                   ""},
        NamingCase{"pairs_backwards_with_a_gap",
                   {"flow", "22-21.flo", "24-23.flo", "22-23.flo"},
                   {},
                   "no file is a field for the pair 23-22: the files given run from the pair 22-21 "
                   "to the pair 24-23; score a set without gaps, or name the frames to score with "
                   "--frames F-L"},
        NamingCase{"pair_twice_backwards",
                   {"flow", "22-21.flo", "x22-21.flo"},
                   {},
                   "x22-21.flo: a second file for the pair 22-21 (the first is 22-21.flo)"},
        NamingCase{"pairs_the_files_differ_in",
                   {"flow", "dis2_21-22.flo", "dis2_22-23.flo"},
                   {{"dis2_21-22.flo", "21-22"}, {"dis2_22-23.flo", "22-23"}},
                   ""}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// PNG masks are read as stored, whatever their ancillary chunks say, as the benchmark's
// comparator reads them.

struct PngChunks {
  bool gamma = false;        // gAMA 1.0
  bool transparent = false;  // tRNS: grey 255 is transparent
  bool interlaced = false;   // Adam7
};

// An 8-bit grey PNG of the frames' size with those chunks, written with libpng's own writer.
void writepngwith(const fs::path& path, const std::vector<unsigned char>& pixels,
                  const PngChunks& chunks) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<std::size_t>(frameheight));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = const_cast<png_bytep>(pixels.data()) + row * framewidth;  // NOLINT
  }
  if (setjmp(png_jmpbuf(png)) != 0) {  // NOLINT(cert-err52-cpp): libpng's way to fail
    png_destroy_write_struct(&png, &info);
    (void)std::fclose(file);
    FAIL() << "libpng could not write " << path;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, framewidth, frameheight, 8, PNG_COLOR_TYPE_GRAY,
               chunks.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (chunks.gamma) {
    png_set_gAMA(png, info, 1.0);
  }
  png_color_16 transparent{};
  transparent.gray = 255;
  if (chunks.transparent) {
    png_set_tRNS(png, info, nullptr, 0, &transparent);
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  (void)std::fclose(file);
}

TEST(Score, PngMasksAreReadAsStored) {
  // Frame 23's car at 255; everywhere else 254, which is not change.
  auto mask = carmask(23);
  std::transform(mask.begin(), mask.end(), mask.begin(),
                 [](unsigned char value) { return value == 255 ? 255 : 254; });
  const auto plain = [&] {
    ScratchDir dir;
    writebytes(dir.path() / "mask23.bin", mask);
    return scored(dir.path(), {"masks", "mask23.bin"}).at("23");
  }();
  ASSERT_EQ(plain[2], "0") << "fp";
  ASSERT_EQ(plain[3], "0") << "fn";
  for (const auto& [name, chunks] :
       std::vector<std::pair<std::string, PngChunks>>{{"gamma", {true, false, false}},
                                                      {"transparent", {false, true, false}},
                                                      {"interlaced", {false, false, true}},
                                                      {"all", {true, true, true}}}) {
    ScratchDir dir;
    writepngwith(dir.path() / (name + "23.png"), mask, chunks);
    auto row = scored(dir.path(), {"masks", name + "23.png"}).at("23");
    row.back() = plain.back();
    EXPECT_EQ(row, plain) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// The truth a file was made for: a render records its frames, size and conditions, and files in
// its folder, or scored with --truth, are scored against them.

struct RenderTruthCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> arguments;  // RENDER stands for the render's folder
  // cppcheck-suppress unusedStructMember
  std::string column;  // a pooled figure, and what it must be; or
  // cppcheck-suppress unusedStructMember
  std::string figure;
  // cppcheck-suppress unusedStructMember
  std::string refusal;  // the start of standard error, status 2
};

void PrintTo(const RenderTruthCase& c, std::ostream* out) { *out << c.name; }

class RenderTruth : public testing::TestWithParam<RenderTruthCase> {
 protected:
  // Frames 21 to 25 with the van, copies of some of its files outside it, a second render, a
  // render of an earlier version (its manifest without a record), a plain folder, and a seed's
  // render as recorded before scene versions were and as a later scene version records it.
  static void SetUpTestSuite() {
    work = std::make_unique<ScratchDir>();
    const fs::path& dir = work->path();
    for (const auto& [range, folder] : {std::pair{"21-25", "traffic"}, {"21-22", "other"}}) {
      ASSERT_EQ(
          runshared(imggrayscene, dir, {"render", "--condition", "traffic", range}, folder).status,
          0);
    }
    fs::copy_file(dir / "traffic" / "mot" / "gt" / "gt.txt", dir / "gt.txt");
    // Frames 22 to 25 numbered from 1.
    std::ifstream whole(dir / "gt.txt");
    std::ofstream part(dir / "gt2225.txt");
    for (std::string line; std::getline(whole, line);) {
      const int frame = std::stoi(line.substr(0, line.find(',')));
      if (frame > 1) {
        part << frame - 1 << line.substr(line.find(',')) << '\n';
      }
    }
    fs::copy_file(dir / "traffic" / "masks" / "gt000023.png", dir / "gt000023.png");
    fs::create_directories(dir / "earlier" / "masks");
    fs::copy_file(dir / "gt000023.png", dir / "earlier" / "masks" / "gt000023.png");
    std::ofstream(dir / "earlier" / ".imggrayscene-render")
        << "imggrayscene render: the files it wrote here\nmasks/gt000023.png\n";
    fs::create_directory(dir / "plain");
    ASSERT_EQ(runshared(imggrayscene, dir, {"render", "--seed", "4", "1-3"}, "seeded").status, 0);
    for (const auto& [folder, version] :
         {std::pair{"seededearlier", "\n"}, {"seedednext", " --scene-version 7\n"}}) {
      fs::copy(dir / "seeded", dir / folder, fs::copy_options::recursive);
      const fs::path manifest = dir / folder / ".imggrayscene-render";
      std::string text = readtext(manifest);
      text.replace(text.find(" --scene-version 6\n"), 19, version);
      std::ofstream(manifest, std::ios::binary) << text;
    }
    fs::create_directories(dir / "traffic" / "out");
    fs::copy_file(dir / "gt000023.png", dir / "traffic" / "out" / "mine000023.png");
  }
  static void TearDownTestSuite() { work.reset(); }
  static std::unique_ptr<ScratchDir> work;
};

std::unique_ptr<ScratchDir> RenderTruth::work;

TEST_P(RenderTruth, ScoresAgainstItOrRefuses) {
  std::vector<std::string> arguments{GetParam().arguments.front(), "--csv"};
  arguments.insert(arguments.end(), GetParam().arguments.begin() + 1, GetParam().arguments.end());
  const Outcome outcome = score(work->path(), arguments);
  if (!GetParam().refusal.empty()) {
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("imggrayscene: " + GetParam().refusal, 0), 0U) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    return;
  }
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = csvrows(outcome.out);
  const auto& header = rows.at("frame");
  const auto at = std::find(header.begin(), header.end(), GetParam().column);
  ASSERT_NE(at, header.end());
  EXPECT_EQ(rows.at("all").at(static_cast<std::size_t>(at - header.begin())), GetParam().figure);
}

const std::vector<std::string> trafficmasks{
    "traffic/masks/gt000021.png", "traffic/masks/gt000022.png", "traffic/masks/gt000023.png",
    "traffic/masks/gt000024.png", "traffic/masks/gt000025.png"};

std::vector<std::string> withmasks(std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), trafficmasks.begin(), trafficmasks.end());
  return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Renders, RenderTruth,
    testing::Values(
        // The render's own files, with no option: its conditions and frames.
        RenderTruthCase{"labels_in_the_render", withmasks({"masks"}), "f_measure", "1.000000", ""},
        RenderTruthCase{
            "tracks_in_the_render", {"boxes", "traffic/mot/gt/gt.txt"}, "mota", "1.000000", ""},
        RenderTruthCase{"options_that_agree",
                        withmasks({"masks", "--condition", "traffic", "--size", "160x120"}),
                        "f_measure", "1.000000", ""},
        RenderTruthCase{"a_folder_inside_the_render",
                        {"masks", "--nonzero", "traffic/out/mine000023.png"},
                        "",
                        "",
                        "no file is a mask for frame 21: the render in traffic holds frames 21 to "
                        "25, and every one is scored; score a set without gaps, or name the frames "
                        "to score with --frames F-L\n"},
        // A copy outside the render: the default truth, unless --truth names the render.
        RenderTruthCase{"copy_without_truth", {"boxes", "gt.txt"}, "matches", "0", ""},
        RenderTruthCase{
            "copy_with_truth", {"boxes", "--truth", "traffic", "gt.txt"}, "hota", "1.000000", ""},
        RenderTruthCase{"copy_of_one_frame_with_truth",
                        {"masks", "--truth", "traffic", "gt000023.png"},
                        "",
                        "",
                        "no file is a mask for frame 21: the render in traffic holds frames 21 to "
                        "25, and every one is scored"},
        // Options that contradict the render.
        RenderTruthCase{"condition_contradicts", withmasks({"masks", "--condition", "noise"}), "",
                        "",
                        "--condition noise contradicts the render in traffic, rendered under "
                        "traffic\n"},
        RenderTruthCase{"size_contradicts",
                        {"boxes", "--size", "640x480", "traffic/mot/gt/gt.txt"},
                        "",
                        "",
                        "--size 640x480 contradicts the render in traffic, rendered at "
                        "160x120\n"},
        RenderTruthCase{"sequence_outside_the_render",
                        {"boxes", "--sequence", "1-5", "traffic/mot/gt/gt.txt"},
                        "",
                        "",
                        "--sequence 1-5 reaches outside the render in traffic, of frames 21 to "
                        "25\n"},
        RenderTruthCase{"sequence_inside_the_render",
                        {"boxes", "--truth", "traffic", "--sequence", "22-25", "gt2225.txt"},
                        "mota",
                        "1.000000",
                        ""},
        RenderTruthCase{
            "frame_outside_the_render",
            {"masks", "--truth", "other", "gt000023.png"},
            "",
            "",
            "gt000023.png: frame 23 is outside the render in other, of frames 21 to 22"},
        // Renders that cannot give a truth, and files of two renders.
        RenderTruthCase{
            "two_renders",
            {"masks", "traffic/masks/gt000021.png", "other/masks/gt000022.png"},
            "",
            "",
            "other/masks/gt000022.png: lies in the render in other, not the one in traffic "
            "the other files lie in: score each render's files against it apart\n"},
        RenderTruthCase{"render_of_an_earlier_version",
                        {"masks", "earlier/masks/gt000023.png"},
                        "",
                        "",
                        "earlier: rendered by an earlier imggrayscene, which did not record the "
                        "frames, size and conditions of its truth: render it again to score "
                        "against it\n"},
        // A seed's render of another scene version is refused, naming both: one recorded before
        // scene versions were (the first scenes, version 1), and one of a later version.
        RenderTruthCase{"seed_recorded_before_scene_versions",
                        {"boxes", "--truth", "seededearlier", "seededearlier/mot/gt/gt.txt"},
                        "",
                        "",
                        "seededearlier: seed 4's scene as scene version 1 draws it; this "
                        "imggrayscene draws scene version 6: score it with the imggrayscene that "
                        "rendered it, or render it again\n"},
        RenderTruthCase{"seed_of_another_scene_version",
                        {"boxes", "--truth", "seedednext", "seedednext/mot/gt/gt.txt"},
                        "",
                        "",
                        "seedednext: seed 4's scene as scene version 7 draws it; this imggrayscene "
                        "draws scene version 6: score it with the imggrayscene that rendered it, "
                        "or render it again\n"},
        RenderTruthCase{"truth_not_a_render",
                        {"boxes", "--truth", "plain", "gt.txt"},
                        "",
                        "",
                        "plain: not a render's folder (it holds no .imggrayscene-render)\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Results in the benchmarks' own layouts (--layout): KITTI's 16-bit PNG flow and CDnet's results
// folder, numbered as those layouts number the take of a render.

// KITTI's flow samples of a field: 2^15 + 64 x (u, v), and a third sample 1, or all three 0
// where `valid` says no.
std::vector<std::uint16_t> kittisamples(const std::vector<Motion>& field,
                                        const std::function<bool(std::size_t)>& valid) {
  std::vector<std::uint16_t> samples(field.size() * 3, 0);
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (valid(i)) {
      samples[3 * i] = static_cast<std::uint16_t>(std::lround(32768.0 + 64.0 * field[i].dx));
      samples[3 * i + 1] = static_cast<std::uint16_t>(std::lround(32768.0 + 64.0 * field[i].dy));
      samples[3 * i + 2] = 1;
    }
  }
  return samples;
}

// A .flo holding the motion KITTI's samples decode to, the unknown where they are not valid.
void writekittiasflo(const fs::path& path, const std::vector<std::uint16_t>& samples) {
  std::vector<unsigned char> bytes{'P', 'I', 'E', 'H', 160, 0, 0, 0, 120, 0, 0, 0};
  bytes.resize(12 + samples.size() / 3 * 8);
  for (std::size_t i = 0; i < samples.size() / 3; ++i) {
    const bool valid = samples[3 * i + 2] != 0;
    for (std::size_t c = 0; c < 2; ++c) {
      putfloat(bytes, 12 + 8 * i + 4 * c,
               valid ? (static_cast<float>(samples[3 * i + c]) - 32768.0F) / 64.0F : 1e10F);
    }
  }
  writebytes(path, bytes);
}

// The pooled row of a CSV report by column.
std::map<std::string, std::string> pooledof(const Outcome& outcome) {
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return pooled(outcome.out);
}

class LayoutResults : public testing::Test {
 protected:
  // Frames 21 to 25 with the van, in both layouts.
  static void SetUpTestSuite() {
    work = std::make_unique<ScratchDir>();
    ASSERT_EQ(
        runshared(imggrayscene, work->path(),
                  {"render", "--condition", "traffic", "--layout", "kitti,cdnet", "21-25"}, "r")
            .status,
        0);
  }
  static void TearDownTestSuite() { work.reset(); }
  static const fs::path& dir() { return work->path(); }
  static std::unique_ptr<ScratchDir> work;
};

std::unique_ptr<ScratchDir> LayoutResults::work;

const std::vector<std::string> layoutpairs{"21-22", "22-23", "23-24", "24-25"};
constexpr std::size_t layoutpixels = std::size_t{160} * 120;

// The render's own KITTI flow scores perfectly. A field written as KITTI's PNG scores exactly
// as the same vectors in a .flo named for the pair, pair for pair: KITTI's pair P is the pair
// from the take's frame 21 + P, and its invalid pixels are missing, filled as the kit fills
// them. Every vector off by (0.5, -0.25) is off by their length, 0.559017, on every pixel.
// The render's fields off by (0.5, -0.25), as KITTI's PNG in `kitti` and as the vectors they
// decode to in .flo files in `flo`; with a stripe, columns 40 to 49 hold no valid vector. Returns
// the known pixels of the first pair without one.
long writeoffsetfields(const fs::path& render, const fs::path& kitti, const fs::path& flo,
                       bool stripe) {
  fs::create_directories(kitti);
  fs::create_directories(flo);
  long striped = 0;
  for (std::size_t p = 0; p < layoutpairs.size(); ++p) {
    auto field = readflo(render / "flow" / (layoutpairs[p] + ".flo"));
    std::transform(field.begin(), field.end(), field.begin(), [](Motion motion) {
      return motion.known() ? Motion{motion.dx + 0.5F, motion.dy - 0.25F} : motion;
    });
    const auto samples = kittisamples(field, [&](std::size_t i) {
      return field[i].known() && !(stripe && i % 160 >= 40 && i % 160 < 50);
    });
    writepng16(kitti / (zeropadded(static_cast<int>(p), 6) + "_10.png"), 3, 160, 120, samples);
    writekittiasflo(flo / (layoutpairs[p] + ".flo"), samples);
    for (std::size_t i = 0; p == 0 && i < field.size(); ++i) {
      striped += field[i].known() && samples[3 * i + 2] == 0 ? 1 : 0;
    }
  }
  return striped;
}

TEST_F(LayoutResults, KittiFlowIsTheFieldItsPngHolds) {
  const auto own =
      pooledof(score(dir(), {"flow", "--csv", "--layout", "kitti", "r/kitti/flow_occ"}));
  EXPECT_EQ(own.at("pairs"), "4");
  for (const char* column : {"aee_moving", "aee_still", "fl", "fl_fg"}) {
    EXPECT_EQ(own.at(column), "0.000000") << column;
  }
  for (const bool stripe : {false, true}) {
    const fs::path kitti = dir() / (stripe ? "kittistripe" : "kitti");
    const fs::path flo = dir() / (stripe ? "flostripe" : "flo");
    const long striped = writeoffsetfields(dir() / "r", kitti, flo, stripe);
    std::vector<std::string> floarguments{"flow", "--csv", "--truth", "r"};
    std::transform(layoutpairs.begin(), layoutpairs.end(), std::back_inserter(floarguments),
                   [&](const std::string& pair) { return (flo / (pair + ".flo")).string(); });
    const Outcome askitti =
        score(dir(), {"flow", "--csv", "--truth", "r", "--layout", "kitti", kitti.string()});
    const Outcome asflo = score(dir(), floarguments);
    ASSERT_EQ(askitti.status, 0) << askitti.err;
    ASSERT_EQ(asflo.status, 0) << asflo.err;
    auto kittirows = csvrows(askitti.out);
    auto florows = csvrows(asflo.out);
    ASSERT_EQ(kittirows.size(), 6U);
    for (const char* name : {"21-22", "22-23", "23-24", "24-25", "all"}) {
      auto kittirow = kittirows.at(name);
      auto florow = florows.at(name);
      kittirow.at(10) = florow.at(10) = "";  // the file
      EXPECT_EQ(kittirow, florow) << name << (stripe ? " with a stripe" : "");
    }
    if (stripe) {
      EXPECT_GT(striped, 1000) << "most of 10 columns of 120 pixels";
      EXPECT_EQ(kittirows.at("21-22").at(8), std::to_string(striped));
    } else {
      EXPECT_EQ(kittirows.at("all").at(3), "0.559017");
      EXPECT_EQ(kittirows.at("all").at(4), "0.559017");
    }
  }
}

// CDnet's results folder scores as the same masks named as the scene names them, and by counts
// worked out from the labels: a mask of the car and its shadow finds every car pixel and flags
// every shadow pixel, each a false positive. Its lead-in, bin000001 to bin000100, is not scored.
TEST_F(LayoutResults, CdnetResultsScoreAsTheirFrames) {
  const fs::path results = dir() / "cdnetrun" / "results";
  const fs::path own = dir() / "ownrun";
  fs::create_directories(results);
  fs::create_directories(own);
  const std::vector<unsigned char> nothing(layoutpixels, 0);
  for (int index = 1; index <= 100; ++index) {
    writepng(results / ("bin" + zeropadded(index, 6) + ".png"), 160, 120, PNG_FORMAT_GRAY,
             index % 2 == 0 ? nothing : std::vector<unsigned char>(layoutpixels, 255));
  }
  long car = 0;
  long shadow = 0;
  for (int frame = 21; frame <= 25; ++frame) {
    auto mask = readgray(dir() / "r" / "masks" / ("gt" + zeropadded(frame, 6) + ".png")).pixels;
    car += std::count(mask.begin(), mask.end(), 255);
    shadow += std::count(mask.begin(), mask.end(), 50);
    std::transform(mask.begin(), mask.end(), mask.begin(),
                   [](unsigned char label) { return label == 255 || label == 50 ? 255 : 0; });
    writepng(results / ("bin" + zeropadded(frame - 21 + 101, 6) + ".png"), 160, 120,
             PNG_FORMAT_GRAY, mask);
    writepng(own / ("mine" + zeropadded(frame, 6) + ".png"), 160, 120, PNG_FORMAT_GRAY, mask);
  }
  ASSERT_GT(shadow, 0);
  const auto ascdnet =
      pooledof(score(dir(), {"masks", "--csv", "--truth", "r", "--layout", "cdnet", results}));
  std::vector<std::string> ownarguments{"masks", "--csv", "--truth", "r"};
  for (int frame = 21; frame <= 25; ++frame) {
    ownarguments.push_back((own / ("mine" + zeropadded(frame, 6) + ".png")).string());
  }
  const auto asown = pooledof(score(dir(), ownarguments));
  EXPECT_EQ(ascdnet.at("frames"), "5");
  EXPECT_EQ(ascdnet.at("tp"), std::to_string(car));
  EXPECT_EQ(ascdnet.at("fn"), "0");
  EXPECT_EQ(ascdnet.at("fp"), std::to_string(shadow));
  EXPECT_EQ(ascdnet.at("fpr_s"), "1.000000");
  EXPECT_EQ(ascdnet, asown);
}

// KITTI tracking results, scored as TrackEval's Kitti2DBox scores them, by hand. Frames 0 to 4
// are 21 to 25. 0: the car's box, and a "Car" on the van, the van's (a distractor: dropped).
// 1: the car's, and a false car, 40 high. 2: the car's under another id (a switch), and a false
// car 20 high (25 or less: dropped). 3: no car, a pedestrian on it (not a car: dropped). 4: the
// car's, its type in lower case, and a false car of a negative id (dropped as the reader drops
// it). So 5 true boxes, 4 matched, one false, one missed, one switch; ids 1 and 3 match 2 frames
// each: IDTP 2, IDFP 3, IDFN 3; DetA 4 / 6, AssA 2 / 5.
TEST_F(LayoutResults, KittiTracksScoreAsKitti2DBox) {
  const auto own =
      pooledof(score(dir(), {"boxes", "--csv", "--layout", "kitti", "r/kitti/label_02/0000.txt"}));
  EXPECT_EQ(own.at("gt"), "5") << "the car, never truncated in frames 21 to 25; the van is not";
  EXPECT_EQ(own.at("hota"), "1.000000");
  const std::string unset = " -1 -1 -1 -1000 -1000 -1000 -10\n";
  std::ofstream(dir() / "tracks.txt")
      << "0 1 Car 0 0 -10 27 74 66 93" << unset << "0 7 Car 0 0 -10 81 59 128 87" << unset
      << "1 1 Car 0 0 -10 30 74 69 93" << unset << "1 9 Car 0 0 -10 100 0 140 40" << unset
      << "2 3 Car 0 0 -10 33 74 72 93" << unset << "2 9 Car 0 0 -10 100 0 140 20" << unset
      << "3 4 Pedestrian 0 0 -10 35 74 75 93" << unset << "4 3 car 0 0 -10 38 75 77 93" << unset
      << "4 -1 Car 0 0 -10 100 0 140 40" << unset;
  const auto scoredtracks =
      pooledof(score(dir(), {"boxes", "--csv", "--truth", "r", "--layout", "kitti", "tracks.txt"}));
  const std::map<std::string, std::string> expected{
      {"gt", "5"},          {"matches", "4"},     {"fp", "1"},          {"fn", "1"},
      {"idsw", "1"},        {"boxes", "5"},       {"mota", "0.400000"}, {"idf1", "0.400000"},
      {"idtp", "2"},        {"idfp", "3"},        {"idfn", "3"},        {"deta", "0.666667"},
      {"assa", "0.400000"}, {"hota", "0.516398"}, {"frames", "5"}};
  for (const auto& [column, figure] : expected) {
    EXPECT_EQ(scoredtracks.at(column), figure) << column;
  }
}

// KITTI results with boxes of no area, as TrackEval's Kitti2DBox scores them: such a box overlaps
// nothing, so it is a false car where it is more than 25 high (a line 40 high in frame 1, 50 in
// frame 4) and dropped where it is not (20 high in frame 2; a line of no height in frame 3). The
// figures are TrackEval's on the same files.
TEST_F(LayoutResults, KittiBoxesOfNoAreaAsKitti2DBox) {
  const std::string unset = " -1 -1 -1 -1000 -1000 -1000 -10\n";
  std::ofstream(dir() / "noarea.txt")
      << "0 1 Car 0 0 -10 27 74 66 93" << unset << "1 1 Car 0 0 -10 30 74 69 93" << unset
      << "1 9 Car 0 0 -10 100 0 100 40" << unset << "2 1 Car 0 0 -10 33 74 72 93" << unset
      << "2 9 Car 0 0 -10 100 0 100 20" << unset << "3 1 Car 0 0 -10 35 74 75 93" << unset
      << "3 9 Car 0 0 -10 100 40 140 40" << unset << "4 1 Car 0 0 -10 38 75 77 93" << unset
      << "4 8 Car 0 0 -10 20 10 20 60" << unset;
  const auto noarea =
      pooledof(score(dir(), {"boxes", "--csv", "--truth", "r", "--layout", "kitti", "noarea.txt"}));
  const std::map<std::string, std::string> trackeval{
      {"gt", "5"},          {"matches", "5"},     {"fp", "2"},          {"fn", "0"},
      {"idsw", "0"},        {"mota", "0.600000"}, {"idf1", "0.833333"}, {"idfp", "2"},
      {"deta", "0.714286"}, {"assa", "1.000000"}, {"hota", "0.845154"}};
  for (const auto& [column, figure] : trackeval) {
    EXPECT_EQ(noarea.at(column), figure) << column;
  }
}

// ---------------------------------------------------------------------------------------------
// Tracks scored per class as TrackEval scores each: on seed 6's frames 1 to 20, a bending road
// seen from an overpass, which hold people (MOTChallenge class 1, KITTI's Pedestrian), cars and
// vans (class 3) and a cyclist (class 4, KITTI's Cyclist), and no motorbike (class 5). The figures
// are TrackEval's on the same files (its MotChallenge2DBox for pedestrians; for cars the same on a
// gt.txt whose cars are class 1 and people class 3; its Kitti2DBox for car and pedestrian;
// bench/trackeval_classes.py).

class ClassResults : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    work = std::make_unique<ScratchDir>();
    ASSERT_EQ(
        runshared(imggrayscene, dir(), {"render", "--seed", "6", "--layout", "kitti", "1-20"}, "s4")
            .status,
        0);
    // From the true lines: every box without a class (-1, as trackers write), the people's
    // alone, every box with its class, every box shifted right by 2 (id % 5) pixels, and every
    // box twice as wide.
    std::ifstream gt(dir() / "s4" / "mot" / "gt" / "gt.txt");
    std::ofstream all(dir() / "all.txt");
    std::ofstream people(dir() / "people.txt");
    std::ofstream classed(dir() / "classed.txt");
    std::ofstream shifted(dir() / "shifted.txt");
    std::ofstream halved(dir() / "halved.txt");
    for (std::string line; std::getline(gt, line);) {
      const auto fields = csvfields(line);
      const std::string box = fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] +
                              "," + fields[4] + "," + fields[5] + ",1,";
      all << box << "-1,-1,-1\n";
      if (fields[7] == "1") {
        people << box << "-1,-1,-1\n";
      }
      classed << box << fields[7] << ",-1,-1\n";
      shifted << fields[0] << "," << fields[1] << ","
              << std::stod(fields[2]) + 2.0 * (std::stoi(fields[1]) % 5) << "," << fields[3] << ","
              << fields[4] << "," << fields[5] << ",1,-1,-1,-1\n";
      // Twice as wide from the same left: an IoU of exactly 0.5, CLEAR's threshold.
      halved << fields[0] << "," << fields[1] << "," << fields[2] << "," << fields[3] << ","
             << 2.0 * std::stod(fields[4]) << "," << fields[5] << ",1,-1,-1,-1\n";
    }
    // KITTI: the labels as results, shifted right by 1.5 (id % 5) pixels, and twice as wide.
    std::ifstream labels(dir() / "s4" / "kitti" / "label_02" / "0000.txt");
    std::ofstream kittishifted(dir() / "kittishifted.txt");
    std::ofstream kittihalved(dir() / "kittihalved.txt");
    for (std::string line; std::getline(labels, line);) {
      std::istringstream words(line);
      std::vector<std::string> fields;
      for (std::string word; words >> word;) {
        fields.push_back(word);
      }
      std::vector<std::string> wide = fields;
      wide[8] = std::to_string(2.0 * std::stod(fields[8]) - std::stod(fields[6]));
      for (const std::string& field : wide) {
        kittihalved << field << ' ';
      }
      kittihalved << "1\n";
      const double shift = 1.5 * (std::stoi(fields[1]) % 5);
      fields[6] = std::to_string(std::stod(fields[6]) + shift);
      fields[8] = std::to_string(std::stod(fields[8]) + shift);
      for (const std::string& field : fields) {
        kittishifted << field << ' ';
      }
      kittishifted << "1\n";
    }
  }
  static void TearDownTestSuite() { work.reset(); }
  static const fs::path& dir() { return work->path(); }
  static std::unique_ptr<ScratchDir> work;
};

std::unique_ptr<ScratchDir> ClassResults::work;

// The CSV of several classes: each class's pooled row by column.
std::map<std::string, std::map<std::string, std::string>> pooledbyclass(const std::string& csv) {
  std::map<std::string, std::map<std::string, std::string>> rows;
  std::istringstream lines(csv);
  std::string header;
  std::getline(lines, header);
  const auto columns = csvfields(header);
  for (std::string line; std::getline(lines, line);) {
    const auto fields = csvfields(line);
    if (fields.at(1) == "all") {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        rows[fields[0]][columns[c]] = fields.at(c);
      }
    }
  }
  return rows;
}

struct ClassCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> options;  // before the results file
  // cppcheck-suppress unusedStructMember
  std::string file;
  // cppcheck-suppress unusedStructMember
  std::map<std::string, std::array<const char*, 3>> figures;  // class: hota, mota, idf1
};

void PrintTo(const ClassCase& c, std::ostream* out) { *out << c.name; }

class ClassFigures : public ClassResults, public testing::WithParamInterface<ClassCase> {};

TEST_P(ClassFigures, AreTrackEvals) {
  std::vector<std::string> arguments{"boxes", "--csv", "--truth", "s4"};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  arguments.push_back(GetParam().file);
  const Outcome outcome = score(dir(), arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto byclass = pooledbyclass(outcome.out);
  ASSERT_EQ(byclass.size(), GetParam().figures.size()) << outcome.out;
  for (const auto& [name, figures] : GetParam().figures) {
    ASSERT_EQ(byclass.count(name), 1U) << name;
    const auto& row = byclass.at(name);
    EXPECT_EQ(row.at("hota"), figures[0]) << name;
    EXPECT_EQ(row.at("mota"), figures[1]) << name;
    EXPECT_EQ(row.at("idf1"), figures[2]) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    TrackEval, ClassFigures,
    testing::Values(
        // A perfect tracker of every object: TrackEval's default run holds the vehicles against
        // it, as false pedestrians; scoring every object as one, it is perfect.
        ClassCase{"every_object",
                  {"--class", "pedestrian,car,all"},
                  "all.txt",
                  {{"pedestrian", {"0.342997", "-6.500000", "0.210526"}},
                   {"car", {"0.907485", "0.785714", "0.903226"}},
                   {"all", {"1.000000", "1.000000", "1.000000"}}}},
        ClassCase{"people_alone",
                  {"--class", "pedestrian,car"},
                  "people.txt",
                  {{"pedestrian", {"1.000000", "1.000000", "1.000000"}},
                   {"car", {"0.000000", "-0.142857", "0.000000"}}}},
        ClassCase{"shifted_onto_the_thresholds",
                  {"--class", "pedestrian,car"},
                  "shifted.txt",
                  {{"pedestrian", {"0.235702", "-7.500000", "0.105263"}},
                   {"car", {"0.423131", "-0.500000", "0.322581"}}}},
        // Lines that name their class count for it alone (TrackEval refuses a file naming any
        // but pedestrians): each class then has a perfect tracker.
        ClassCase{"lines_of_their_class",
                  {"--class", "pedestrian,car,motorbike,bicycle"},
                  "classed.txt",
                  {{"pedestrian", {"1.000000", "1.000000", "1.000000"}},
                   {"car", {"1.000000", "1.000000", "1.000000"}},
                   {"motorbike", {"0.000000", "0.000000", "0.000000"}},
                   {"bicycle", {"1.000000", "1.000000", "1.000000"}}}},
        ClassCase{"kitti_labels",
                  {"--layout", "kitti", "--class", "car,pedestrian"},
                  "s4/kitti/label_02/0000.txt",
                  {{"car", {"1.000000", "1.000000", "1.000000"}},
                   {"pedestrian", {"1.000000", "1.000000", "1.000000"}}}},
        ClassCase{"twice_as_wide_at_iou_one_half",
                  {"--class", "pedestrian,car"},
                  "halved.txt",
                  {{"pedestrian", {"0.180525", "-6.500000", "0.210526"}},
                   {"car", {"0.541623", "0.642857", "0.903226"}}}},
        ClassCase{"kitti_twice_as_wide",
                  {"--layout", "kitti", "--class", "car,pedestrian"},
                  "kittihalved.txt",
                  {{"car", {"0.602185", "0.865385", "0.927835"}},
                   {"pedestrian", {"0.526316", "1.000000", "1.000000"}}}},
        ClassCase{"kitti_shifted",
                  {"--layout", "kitti", "--class", "car,pedestrian"},
                  "kittishifted.txt",
                  {{"car", {"0.592475", "0.384615", "0.555556"}},
                   {"pedestrian", {"0.707107", "0.500000", "0.666667"}}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Without --class the report is as it always was: every object in the MOT layout, cars in
// KITTI's, no class column; --class all is the same figures in a block.
TEST_F(ClassResults, WithoutClassAsBefore) {
  const Outcome plain = score(dir(), {"boxes", "--csv", "--truth", "s4", "shifted.txt"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.substr(0, plain.out.find(',')), "frame");
  const Outcome all =
      score(dir(), {"boxes", "--csv", "--truth", "s4", "--class", "all", "shifted.txt"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(pooledbyclass(all.out).at("all").at("hota"), pooled(plain.out).at("hota"));
  const Outcome kitti =
      score(dir(), {"boxes", "--csv", "--truth", "s4", "--layout", "kitti", "kittishifted.txt"});
  EXPECT_EQ(pooled(kitti.out).at("hota"), "0.592475");
}

// The table names each block's class; JSON holds a list of classes, each with its rows and
// pooled row, and says the classes in its options; a threshold holds for every class, the one
// that misses it named.
TEST_F(ClassResults, BlocksInEveryFormat) {
  const Outcome table =
      score(dir(), {"boxes", "--truth", "s4", "--class", "pedestrian,car", "people.txt"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out.rfind("class pedestrian\nframe ", 0), 0U) << table.out;
  EXPECT_NE(table.out.find("\n\nclass car\nframe "), std::string::npos) << table.out;
  const Outcome json =
      score(dir(), {"boxes", "--json", "--truth", "s4", "--class", "pedestrian,car", "people.txt"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"class\": \"pedestrian,car\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"class\": \"pedestrian\", \"rows\": ["), std::string::npos);
  EXPECT_NE(json.out.find("{\"class\": \"car\", \"rows\": ["), std::string::npos);
  EXPECT_NE(json.out.find("\"pooled\": {\"frame\": \"all\", \"gt_id\": null"), std::string::npos)
      << json.out;
  // A page draws one class, and says which.
  const Outcome page = score(
      dir(), {"boxes", "--truth", "s4", "--class", "car", "--report", "car.html", "people.txt"});
  ASSERT_EQ(page.status, 0) << page.err;
  std::ifstream html(dir() / "car.html");
  const std::string text((std::istreambuf_iterator<char>(html)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<th>Class of the tracks (--class)</th><td>car</td>"), std::string::npos);
  const Outcome required = score(dir(), {"boxes", "--truth", "s4", "--class", "pedestrian,car",
                                         "--require", "hota>=0.5", "people.txt"});
  EXPECT_EQ(required.status, 1);
  EXPECT_EQ(required.err, "imggrayscene: hota (class car) 0 does not meet hota>=0.5\n");
}

class LayoutRefusals : public LayoutResults, public testing::WithParamInterface<RenderTruthCase> {
 protected:
  static void SetUpTestSuite() {
    LayoutResults::SetUpTestSuite();
    const fs::path& work = dir();
    for (const char* folder : {"leadin", "past", "gap", "empty", "k8", "kinvalid", "kpast"}) {
      fs::create_directories(work / folder);
    }
    const auto labels = [&](int frame) {
      return readgray(work / "r" / "masks" / ("gt" + zeropadded(frame, 6) + ".png")).pixels;
    };
    writepng(work / "leadin" / "bin000100.png", 160, 120, PNG_FORMAT_GRAY, labels(21));
    for (int frame = 21; frame <= 26; ++frame) {
      const std::string name = "bin" + zeropadded(frame - 21 + 101, 6) + ".png";
      writepng(work / "past" / name, 160, 120, PNG_FORMAT_GRAY, labels(std::min(frame, 25)));
      if (frame != 23 && frame != 26) {
        writepng(work / "gap" / name, 160, 120, PNG_FORMAT_GRAY, labels(frame));
      }
    }
    // KITTI folders of the render's own fields, one of them bad.
    for (const char* folder : {"k8", "kinvalid", "kpast"}) {
      fs::copy(work / "r" / "kitti" / "flow_occ", work / folder);
    }
    writepng(work / "k8" / "000000_10.png", 160, 120, PNG_FORMAT_RGB,
             std::vector<unsigned char>(layoutpixels * 3, 128));
    std::vector<std::uint16_t> invalid(layoutpixels * 3, 32768);
    for (std::size_t i = 2; i < invalid.size(); i += 3) {
      invalid[i] = 0;  // (0, 0) everywhere, none of it valid
    }
    writepng16(work / "kinvalid" / "000002_10.png", 3, 160, 120, invalid);
    fs::copy_file(work / "kpast" / "000003_10.png", work / "kpast" / "000004_10.png");
    // KITTI tracking results, each bad in one way.
    const std::string box = " 0 0 -10 27 74 66 93 -1 -1 -1 -1000 -1000 -1000 -10\n";
    std::ofstream(work / "kframe.txt") << "5 1 Car" << box;
    std::ofstream(work / "kbus.txt") << "0 1 Car" << box << "1 1 Bus" << box;
    std::ofstream(work / "kshort.txt") << "0 1 Car 0 0 -10 27 74 66\n";
    std::ofstream(work / "ktwice.txt")
        << "0 1 Car" << box << "0 1 Car 0 0 -10 100 0 140 40 -1 -1 -1 -1000 -1000 -1000 -10\n";
    std::ofstream(work / "kinverted.txt") << "0 1 Car 0 0 -10 66 74 27 93\n";
  }
};

// A case of a refusal: the start of its one line.
RenderTruthCase refusal(const char* name, std::vector<std::string> arguments, std::string message) {
  return {name, std::move(arguments), "", "", std::move(message)};
}

TEST_P(LayoutRefusals, WithOneLine) {
  std::vector<std::string> arguments{GetParam().arguments.front(), "--csv", "--truth", "r"};
  arguments.insert(arguments.end(), GetParam().arguments.begin() + 1, GetParam().arguments.end());
  const Outcome outcome = score(dir(), arguments);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind("imggrayscene: " + GetParam().refusal, 0), 0U) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutRefusals,
    testing::Values(
        refusal("cdnet_lead_in_alone", {"masks", "--layout", "cdnet", "leadin"},
                "every file given is of CDnet's lead-in (bin000001.png to bin000100.png), "
                "before the take: no file is of a frame scored\n"),
        refusal("cdnet_past_the_take", {"masks", "--layout", "cdnet", "past"},
                "past/bin000106.png: frame 26 is outside the render in r, of frames 21 to "
                "25\n"),
        refusal("cdnet_with_a_gap", {"masks", "--layout", "cdnet", "gap"},
                "no file is a mask for frame 23: the render in r holds frames 21 to 25, "
                "and every one is scored; score a set without gaps, or name the frames to score "
                "with --frames F-L\n"),
        refusal("cdnet_groundtruth_names",
                {"masks", "--layout", "cdnet", "r/cdnet/groundtruth/gt000101.png"},
                "r/cdnet/groundtruth/gt000101.png: not named as CDnet's binNNNNNN.png "
                "names a result\n"),
        refusal("cdnet_folder_without_results", {"masks", "--layout", "cdnet", "empty"},
                "empty: a folder that holds no file named as CDnet's binNNNNNN.png names "
                "a result\n"),
        refusal("kitti_flo_file", {"flow", "--layout", "kitti", "r/flow/21-22.flo"},
                "r/flow/21-22.flo: not named as KITTI's PPPPPP_10.png names a result\n"),
        refusal("kitti_8_bit", {"flow", "--layout", "kitti", "k8"},
                "k8/000000_10.png: PNG (RGB, 8-bit), not KITTI's flow, which is 16-bit "
                "RGB\n"),
        refusal("kitti_nothing_valid", {"flow", "--layout", "kitti", "kinvalid"},
                "kinvalid/000002_10.png: holds no valid vector (the third sample 0 "
                "everywhere)\n"),
        refusal("kitti_pair_past_the_take", {"flow", "--layout", "kitti", "kpast"},
                "kpast/000004_10.png: the pair from frame 25 has no second frame in the "
                "render in r\n"),
        refusal("kitti_frame_past_the_sequence", {"boxes", "--layout", "kitti", "kframe.txt"},
                "kframe.txt: line 1: frame 5 is outside the sequence of frames 21 to 25, "
                "which KITTI numbers 0 to 4\n"),
        refusal("kitti_type_unknown", {"boxes", "--layout", "kitti", "kbus.txt"},
                "kbus.txt: line 2: type 'Bus' is none of KITTI's (Car, Van, Truck, "
                "Pedestrian, Person, Cyclist, Tram, Misc, DontCare)\n"),
        refusal("kitti_line_short", {"boxes", "--layout", "kitti", "kshort.txt"},
                "kshort.txt: line 1: 9 fields, not KITTI's frame id type truncated "
                "occluded alpha left top right bottom ...\n"),
        refusal("kitti_id_twice", {"boxes", "--layout", "kitti", "ktwice.txt"},
                "ktwice.txt: line 2: a second box of id 1 in frame 0\n"),
        refusal("kitti_box_inverted", {"boxes", "--layout", "kitti", "kinverted.txt"},
                "kinverted.txt: line 1: a box of negative size (right below left, or "
                "bottom below top)\n"),
        refusal("layout_of_another_kind_for_boxes", {"boxes", "--layout", "cdnet", "kframe.txt"},
                "--layout for boxes takes kitti, not 'cdnet'; usage: "),
        refusal("layout_of_another_kind_for_flow",
                {"flow", "--layout", "cdnet", "r/kitti/flow_occ"},
                "--layout for flow takes kitti, not 'cdnet'; usage: "),
        refusal("layout_of_another_kind_for_masks",
                {"masks", "--layout", "kitti", "r/cdnet/groundtruth"},
                "--layout for masks takes cdnet, not 'kitti'; usage: ")),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Output for pipelines.

TEST(Score, JsonHoldsTheOptionsTheRowsAndThePooledFigures) {
  ScratchDir dir;
  writebytes(dir.path() / "empty23.bin", std::vector<unsigned char>(19200));
  const Outcome outcome =
      score(dir.path(), {"masks", "--json", "--sequence", "21-25", "empty3.bin"});
  EXPECT_EQ(outcome.status, 2) << "frame 3 of the sequence is frame 23; the file is not there";
  const Outcome json = score(dir.path(), {"masks", "--json", "empty23.bin"});
  ASSERT_EQ(json.status, 0) << json.err;
  // 549 car pixels of 19101 counted (99 unknown left out); PWC 100 x 549 / 19101 exactly.
  const std::string counts = R"("tp": 0, "fp": 0, "fn": 549, "tn": 18552, "recall": 0, )"
                             R"("specificity": 1, "fpr": 0, "fnr": 1, )"
                             R"("pwc": 2.8741950683210304, "precision": null, "f_measure": 0, )"
                             R"("fpr_s": 0, )";
  EXPECT_EQ(json.out,
            "{\n"
            "  \"kind\": \"masks\",\n"
            "  \"options\": {\"sequence\": \"1-60\", \"frames\": null, \"frame_number\": null, "
            "\"condition\": \"\", \"seed\": null, \"truth\": null, \"size\": \"160x120\", "
            "\"layout\": null, "
            "\"change\": \"255\"},\n"
            "  \"rows\": [\n"
            "    {\"frame\": 23, " +
                counts +
                "\"frames\": null, \"file\": \"empty23.bin\"}\n"
                "  ],\n"
                "  \"pooled\": {\"frame\": \"all\", " +
                counts +
                "\"frames\": 1, \"file\": null}\n"
                "}\n");
}

TEST(Score, HelpAfterScoreAndAfterAKind) {
  ScratchDir dir;
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                    {"masks", "--help"},
                                                    {"flow", "-h"},
                                                    {"boxes", "--csv", "--help"}}) {
    const Outcome outcome = score(dir.path(), arguments);
    EXPECT_EQ(outcome.status, 0) << arguments.front();
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.rfind("Usage: imggrayscene score ", 0), 0U) << outcome.out;
  }
  EXPECT_NE(
      score(dir.path(), {"boxes", "--help"}).out.find("Columns: frame,gt_id,id,iou,gt,matches"),
      std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Bad input: one line naming the file and what is wrong, status 2, no table.

struct BadInputCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> arguments;
  // cppcheck-suppress unusedStructMember
  std::string message;  // what standard error must start with
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class ScoreRefuses : public testing::TestWithParam<BadInputCase> {
 protected:
  // Fixtures in the working folder.
  void SetUp() override {
    writebytes(dir.path() / "short23.bin", std::vector<unsigned char>(19199));
    fs::create_directory(dir.path() / "dir23");
    writebytes(dir.path() / "mask23.bin", std::vector<unsigned char>(19200));
    writebytes(dir.path() / "other23.bin", std::vector<unsigned char>(19200));
    writebytes(dir.path() / "mask61.bin", std::vector<unsigned char>(19200));
    writebytes(dir.path() / "mask.bin", std::vector<unsigned char>(19200));
    writepng(dir.path() / "small23.png", 16, 16, PNG_FORMAT_GRAY, std::vector<unsigned char>(256));
    writepng(dir.path() / "rgb23.png", 640, 480, PNG_FORMAT_RGBA,
             std::vector<unsigned char>(std::size_t{640} * 480 * 4));
    auto flo = readbytes(sourcepath("docs/flow/21-22.flo"));
    writebytes(dir.path() / "21-22.flo", flo);
    flo[0] = 'X';
    writebytes(dir.path() / "tag21-22.flo", flo);
    flo = readbytes(sourcepath("docs/flow/21-22.flo"));
    flo.push_back(0);
    writebytes(dir.path() / "long21-22.flo", flo);
    flo.pop_back();
    flo.pop_back();
    writebytes(dir.path() / "cut21-22.flo", flo);
    // A field whose header says 320 x 240.
    flo = readbytes(sourcepath("docs/flow/21-22.flo"));
    flo.at(4) = 64;
    flo.at(5) = 1;
    flo.at(8) = 240;
    writebytes(dir.path() / "big21-22.flo", flo);
    // A field of NaN alone.
    flo = readbytes(sourcepath("docs/flow/21-22.flo"));
    for (std::size_t at = 12; at < flo.size(); at += 4) {
      putfloat(flo, at, std::nanf(""));
    }
    writebytes(dir.path() / "nan21-22.flo", flo);
    writepng(dir.path() / "big23.png", 640, 480, PNG_FORMAT_GRAY,
             std::vector<unsigned char>(std::size_t{640} * 480));
    std::ofstream(dir.path() / "results.txt") << "1,1,10,10,20,20\n2,1,ten,10,20,20\n";
    std::ofstream(dir.path() / "twice.txt") << "1,1,10,10,20,20\n1,1,11,10,20,20\n";
    std::ofstream(dir.path() / "late.txt") << "61,1,10,10,20,20\n";
    std::ofstream(dir.path() / "bigid.txt") << "1,99999999999,10,10,20,20\n";
    flo = readbytes(sourcepath("docs/flow/21-22.flo"));
    std::reverse(flo.begin(), flo.begin() + 4);
    writebytes(dir.path() / "be21-22.flo", flo);
    writepng(dir.path() / "low23.png", 160, 100, PNG_FORMAT_GRAY,
             std::vector<unsigned char>(16000));
    writepng(dir.path() / "wide23.png", 200, 120, PNG_FORMAT_GRAY,
             std::vector<unsigned char>(24000));
    std::vector<unsigned char> words(76800);
    words.at(4 * 165 + 1) = 1;  // 256 at column 5, row 1
    writebytes(dir.path() / "words23.bin", words);
    for (const char* name : {"zero23.bin", "zero21-22.flo", "zero.txt"}) {
      fs::create_symlink("/dev/zero", dir.path() / name);
    }
  }
  ScratchDir dir;
};

// Some inputs (/dev/zero) never end: the program must stop reading at the largest file of its
// kind. Bounded here as well, so that a program that reads on fails this test and not the
// machine: a gigabyte of address space (where the address sanitizer, which reserves terabytes,
// is not in), and half a minute of processor time.
TEST_P(ScoreRefuses, WithOneLineAndNoTable) {
  RunOptions options;
  options.arguments = {"score"};
  options.arguments.insert(options.arguments.end(), GetParam().arguments.begin(),
                           GetParam().arguments.end());
  options.limits = {{RLIMIT_CPU, 30}};
  if (!addresssanitizer) {
    options.limits.push_back({RLIMIT_AS, rlim_t{1} << 30U});
  }
  const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  ASSERT_FALSE(outcome.err.empty());
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.rfind(GetParam().message, 0), 0U) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ScoreRefuses,
    testing::Values(
        BadInputCase{"raw_of_wrong_size",
                     {"masks", "short23.bin"},
                     "imggrayscene: short23.bin: 19199 bytes: not a mask"},
        BadInputCase{"png_of_wrong_size",
                     {"masks", "small23.png"},
                     "imggrayscene: small23.png: PNG of 16 x 16 pixels, not 160 x 120\n"},
        BadInputCase{"png_too_low",
                     {"masks", "low23.png"},
                     "imggrayscene: low23.png: PNG of 160 x 100 pixels, not 160 x 120\n"},
        BadInputCase{"png_too_wide",
                     {"masks", "wide23.png"},
                     "imggrayscene: wide23.png: PNG of 200 x 120 pixels, not 160 x 120\n"},
        BadInputCase{"word_above_255",
                     {"masks", "words23.bin"},
                     "imggrayscene: words23.bin: word 165 (column 5, row 1) holds 256, not a level "
                     "from 0 to 255\n"},
        BadInputCase{"mask_without_end",
                     {"masks", "zero23.bin"},
                     "imggrayscene: zero23.bin: more than 16777216 bytes, larger than any file of "
                     "its kind\n"},
        BadInputCase{"field_without_end",
                     {"flow", "zero21-22.flo"},
                     "imggrayscene: zero21-22.flo: not a .flo file (it does not start with the "
                     "tag PIEH)\n"},
        BadInputCase{"field_too_long",
                     {"flow", "long21-22.flo"},
                     "imggrayscene: long21-22.flo: more than 153612 bytes, larger than any file "
                     "of its kind\n"},
        BadInputCase{"field_of_another_size",
                     {"flow", "big21-22.flo"},
                     "imggrayscene: big21-22.flo: .flo of 320 x 240 pixels, not 160 x 120 (score "
                     "it with --size 320x240)\n"},
        BadInputCase{"png_of_another_size",
                     {"masks", "big23.png"},
                     "imggrayscene: big23.png: PNG of 640 x 480 pixels, not 160 x 120 (score it "
                     "with --size 640x480)\n"},
        BadInputCase{"png_not_of_the_size_given",
                     {"masks", "--size", "320x240", "big23.png"},
                     "imggrayscene: big23.png: PNG of 640 x 480 pixels, not 320 x 240 (score it "
                     "with --size 640x480)\n"},
        BadInputCase{"raw_not_of_the_size_given",
                     {"masks", "--size", "320x240", "mask23.bin"},
                     "imggrayscene: mask23.bin: 19200 bytes: not a mask of 76800 bytes, of "
                     "307200 bytes (32-bit words) or a PNG\n"},
        BadInputCase{"results_without_end",
                     {"boxes", "zero.txt"},
                     "imggrayscene: zero.txt: more than 67108864 bytes, larger than any file of "
                     "its kind\n"},
        // Colour is read as OpenCV's grayscale load reads it; a refusal names the kind.
        BadInputCase{"png_in_colour_of_another_size",
                     {"masks", "rgb23.png"},
                     "imggrayscene: rgb23.png: PNG (RGB with alpha, 8-bit) of 640 x 480 pixels, "
                     "not 160 x 120 (score it with --size 640x480)\n"},
        BadInputCase{"missing_file",
                     {"masks", "gone23.png"},
                     "imggrayscene: gone23.png: No such file or directory\n"},
        BadInputCase{"folder",
                     {"masks", "dir23"},
                     "imggrayscene: dir23: is a folder: give the files in it (dir23/*), or name a "
                     "benchmark's layout with --layout\n"},
        BadInputCase{"no_frame_number",
                     {"masks", "mask.bin"},
                     "imggrayscene: mask.bin: its name carries no frame number\n"},
        BadInputCase{"frame_61",
                     {"masks", "mask61.bin"},
                     "imggrayscene: mask61.bin: frame 61 is outside frames 1 to 60\n"},
        BadInputCase{"outside_the_sequence",
                     {"masks", "--sequence", "21-25", "mask23.bin"},
                     "imggrayscene: mask23.bin: frame 23 is outside the sequence of frames 21 to "
                     "25 (numbered 1 to 5)\n"},
        BadInputCase{"two_files_for_a_frame",
                     {"masks", "mask23.bin", "other23.bin"},
                     "imggrayscene: other23.bin: a second file for frame 23 (the first is "
                     "mask23.bin)\n"},
        BadInputCase{"flo_with_wrong_tag",
                     {"flow", "tag21-22.flo"},
                     "imggrayscene: tag21-22.flo: not a .flo file"},
        BadInputCase{"flo_cut_short",
                     {"flow", "cut21-22.flo"},
                     "imggrayscene: cut21-22.flo: .flo of 153611 bytes, not 153612\n"},
        BadInputCase{"flo_without_a_value",
                     {"flow", "nan21-22.flo"},
                     "imggrayscene: nan21-22.flo: holds no vector with a value (every one NaN, "
                     "infinite or unknown)\n"},
        BadInputCase{"pair_past_the_pass",
                     {"flow", "--sequence", "21-21", "21-22.flo"},
                     "imggrayscene: 21-22.flo: frame 21 is outside"},
        BadInputCase{"malformed_line",
                     {"boxes", "results.txt"},
                     "imggrayscene: results.txt: line 2: bb_left 'ten' is not a number\n"},
        BadInputCase{"id_twice_in_a_frame",
                     {"boxes", "twice.txt"},
                     "imggrayscene: twice.txt: line 2: a second box of id 1 in frame 1\n"},
        BadInputCase{"id_too_large",
                     {"boxes", "bigid.txt"},
                     "imggrayscene: bigid.txt: line 1: id '99999999999' is beyond the ids taken "
                     "here, -2147483648 to 2147483647\n"},
        BadInputCase{"flo_big_endian",
                     {"flow", "be21-22.flo"},
                     "imggrayscene: be21-22.flo: a big-endian .flo (its tag reads HEIP, not "
                     "PIEH)"},
        BadInputCase{"result_frame_61",
                     {"boxes", "late.txt"},
                     "imggrayscene: late.txt: line 1: frame 61 is outside frames 1 to 60\n"}),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Usage, ScoreRefuses,
    testing::Values(
        BadInputCase{"no_kind", {}, "imggrayscene: score what"},
        BadInputCase{
            "unknown_kind", {"pixels", "mask23.bin"}, "imggrayscene: unknown kind 'pixels'"},
        BadInputCase{"unknown_option",
                     {"masks", "--fast", "mask23.bin"},
                     "imggrayscene: unknown option '--fast'"},
        BadInputCase{"option_of_another_kind",
                     {"flow", "--min-f-measure", "0.5", "21-22.flo"},
                     "imggrayscene: unknown option '--min-f-measure' for flow"},
        BadInputCase{"threshold_not_a_number",
                     {"masks", "--min-f-measure", "high", "mask23.bin"},
                     "imggrayscene: --min-f-measure takes a number"},
        BadInputCase{"bad_sequence",
                     {"masks", "--sequence", "0-70", "mask23.bin"},
                     "imggrayscene: bad --sequence '0-70'"},
        BadInputCase{"no_files", {"masks", "--csv"}, "imggrayscene: no files to score"},
        BadInputCase{"csv_and_json",
                     {"masks", "--csv", "--json", "mask23.bin"},
                     "imggrayscene: --csv and --json: give one of them; usage: "},
        BadInputCase{"sequence_backwards",
                     {"masks", "--sequence", "30-20", "mask23.bin"},
                     "imggrayscene: --sequence 30-20 runs backwards: FIRST-LAST counts "
                     "up, as 20-30 does; usage: "},
        BadInputCase{"require_unknown_figure",
                     {"masks", "--require", "aee_moving<=1", "mask23.bin"},
                     "imggrayscene: --require takes FIGURE>=X, <=, > or <, FIGURE one "
                     "of tp, fp, fn, tn, recall, specificity, fpr, fnr, pwc, "
                     "precision, f_measure, fpr_s, frames, not 'aee_moving<=1'"},
        // What an unquoted --require fl<3 leaves after the shell took "<3".
        BadInputCase{"require_without_comparison",
                     {"flow", "--require=fl", "21-22.flo"},
                     "imggrayscene: --require fl has no comparison: quote it, as in "
                     "--require 'fl>=X', or the shell takes > and < for redirections"},
        BadInputCase{"require_unknown_figure_without_comparison",
                     {"flow", "--require=speed", "21-22.flo"},
                     "imggrayscene: --require takes FIGURE>=X"},
        BadInputCase{"require_without_number",
                     {"boxes", "--require", "idf1>=high", "results.txt"},
                     "imggrayscene: --require idf1>= takes a number, not 'high'"},
        BadInputCase{"unknown_condition",
                     {"masks", "--condition", "fog", "mask23.bin"},
                     "imggrayscene: unknown condition 'fog' (the conditions: noise "
                     "darkening light-switch jitter traffic low-framerate camouflage "
                     "weather compression vignetting pan night blur wind stop)"},
        BadInputCase{"size_neither_four_by_three_nor_sixteen_by_nine",
                     {"masks", "--size", "200x100", "mask23.bin"},
                     "imggrayscene: --size takes WxH of 4:3 from 160x120 to "
                     "3840x2880, W a multiple of 4, or of 16:9 from 256x144 to "
                     "3840x2160, W a multiple of 16, not '200x100'"},
        BadInputCase{"size_sixteen_by_nine_too_small",
                     {"masks", "--size", "240x135", "mask23.bin"},
                     "imggrayscene: --size takes WxH"},
        BadInputCase{"size_almost_sixteen_by_nine",
                     {"masks", "--size", "1280x721", "mask23.bin"},
                     "imggrayscene: --size takes WxH"},
        BadInputCase{"size_sixteen_by_nine_too_large",
                     {"masks", "--size", "4096x2304", "mask23.bin"},
                     "imggrayscene: --size takes WxH"},
        BadInputCase{"size_too_large",
                     {"masks", "--size=4000x3000", "mask23.bin"},
                     "imggrayscene: --size takes WxH"},
        BadInputCase{"threads_zero",
                     {"masks", "--threads", "0", "mask23.bin"},
                     "imggrayscene: --threads takes a whole number from 1 to 256"},
        BadInputCase{"frame_number_zero",
                     {"masks", "--frame-number", "0", "mask23.bin"},
                     "imggrayscene: --frame-number takes a whole number from 1"},
        BadInputCase{"two_results_files",
                     {"boxes", "results.txt", "twice.txt"},
                     "imggrayscene: boxes are scored from one results file"},
        BadInputCase{"unknown_class",
                     {"boxes", "--class", "pedestrian,tram", "results.txt"},
                     "imggrayscene: --class takes NAME[,NAME...], each one of all, "
                     "pedestrian, car, van, truck, bus, motorbike, bicycle, not 'tram'"},
        BadInputCase{"class_twice",
                     {"boxes", "--class", "car,car", "results.txt"},
                     "imggrayscene: --class names car twice"},
        BadInputCase{"class_of_masks",
                     {"masks", "--class", "car", "mask23.bin"},
                     "imggrayscene: unknown option '--class' for masks"},
        // MOTChallenge numbers no vans; Kitti2DBox scores cars and pedestrians.
        BadInputCase{"van_in_mot",
                     {"boxes", "--class", "van", "results.txt"},
                     "imggrayscene: --class van: MOTChallenge's gt.txt has no such "
                     "class; it labels vans, trucks and buses as cars (class 3)"},
        BadInputCase{"motorbike_in_kitti",
                     {"boxes", "--layout", "kitti", "--class", "motorbike", "results.txt"},
                     "imggrayscene: --class motorbike: KITTI tracking results are "
                     "scored for car and pedestrian"},
        BadInputCase{"report_of_two_classes",
                     {"boxes", "--class", "car,pedestrian", "--report", "r.html", "results.txt"},
                     "imggrayscene: --report draws one class's tracks"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Thresholds set the status and change nothing else.

struct ThresholdCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> arguments;  // the files to score follow
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> threshold;
  int misses;  // cppcheck-suppress unusedStructMember
};

void PrintTo(const ThresholdCase& c, std::ostream* out) { *out << c.name; }

class Threshold : public testing::TestWithParam<ThresholdCase> {};

// Status 1 and one line per threshold missed; the output as without thresholds.
TEST_P(Threshold, SetsTheStatusAlone) {
  ScratchDir dir;
  writebytes(dir.path() / "22-23.flo", shiftedflow("22-23", 0.3F, 0.4F));
  auto without = GetParam().arguments;
  auto with = without;
  with.insert(with.begin() + 1, GetParam().threshold.begin(), GetParam().threshold.end());
  const Outcome plain = score(dir.path(), without);
  const Outcome judged = score(dir.path(), with);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(judged.status, GetParam().misses > 0 ? 1 : 0) << judged.err;
  EXPECT_EQ(judged.out, plain.out);
  EXPECT_EQ(std::count(judged.err.begin(), judged.err.end(), '\n'), GetParam().misses)
      << judged.err;
}

const std::string labels23 = sourcepath("docs/masks/gt000023.png").string();

INSTANTIATE_TEST_SUITE_P(
    Pooled, Threshold,
    testing::Values(
        ThresholdCase{"f_measure_met", {"masks", labels23}, {"--min-f-measure", "1"}, 0},
        ThresholdCase{
            "f_measure_missed", {"masks", "--nonzero", labels23}, {"--min-f-measure=0.9"}, 1},
        ThresholdCase{"aee_met", {"flow", "22-23.flo"}, {"--max-aee-moving", "0.5"}, 0},
        ThresholdCase{"aee_missed", {"flow", "22-23.flo"}, {"--max-aee-moving", "0.49"}, 1},
        ThresholdCase{
            "mota_met", {"boxes", "--sequence", "21-25", gt2125()}, {"--min-mota", "1"}, 0},
        ThresholdCase{
            "mota_missed", {"boxes", "--sequence", "21-30", gt2125()}, {"--min-mota", "0.6"}, 1},
        ThresholdCase{"require_met",
                      {"masks", labels23},
                      {"--require", "f_measure>=1", "--require=fn<=0", "--require", "fpr<0.1"},
                      0},
        ThresholdCase{
            "require_two_missed",
            {"flow", "22-23.flo"},
            {"--require", "fl<=0", "--require", "aee_still<0.5", "--require", "aee_moving>0.6"},
            2},
        ThresholdCase{"require_on_tracks",
                      {"boxes", "--sequence", "21-30", gt2125()},
                      {"--require", "idf1>=0.6", "--require", "motp>0.99", "--require", "idtp>5"},
                      1},
        // The count of frames (pairs) scored, so that a gate can ask for all of them.
        ThresholdCase{"frames_met", {"masks", labels23}, {"--require", "frames>=1"}, 0},
        ThresholdCase{"pairs_missed", {"flow", "22-23.flo"}, {"--require", "pairs>=59"}, 1},
        ThresholdCase{"frames_of_a_sequence",
                      {"boxes", "--sequence", "21-30", gt2125()},
                      {"--require", "frames>=10", "--require", "frames<=10"},
                      0},
        ThresholdCase{"require_hota",
                      {"boxes", "--sequence", "21-30", gt2125()},
                      {"--require", "hota>=0.8", "--require", "loca>=1", "--require", "deta<0.6"},
                      1}),
    [](const auto& test) { return std::string(test.param.name); });

// A mask of 32-bit words is four bytes a pixel: at the largest sizes, more than any other mask
// of the frames' size, it is read and scored, not refused as too large.
TEST(Score, WordMasksOfTheLargestSizesAreRead) {
  for (const auto& [size, width, height] :
       {std::tuple{"2400x1800", 2400, 1800}, std::tuple{"3840x2880", 3840, 2880}}) {
    ScratchDir dir;
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    writebytes(dir.path() / "words23.bin", std::vector<unsigned char>(pixels * 4, 0));
    const Outcome outcome = score(dir.path(), {"masks", "--csv", "--size", size, "words23.bin"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto all = pooled(outcome.out);
    // Every pixel but the car's outline, whose label is unknown, is counted.
    EXPECT_GT(std::stod(all.at("tn")) + std::stod(all.at("fn")), 0.99 * static_cast<double>(pixels))
        << size;
    EXPECT_NE(all.at("fn"), "0") << size;
  }
}

// A figure without a value (precision where no pixel is marked change) meets no requirement,
// whichever way the comparison is put.
TEST(Score, FigureWithoutAValueMeetsNoRequirement) {
  ScratchDir dir;
  writebytes(dir.path() / "mask23.bin", std::vector<unsigned char>(19200, 0));
  for (const std::string requirement :
       {"precision>=0.9", "precision<=0.9", "precision>0.9", "precision<0.9"}) {
    const Outcome outcome = score(dir.path(), {"masks", "--require", requirement, "mask23.bin"});
    EXPECT_EQ(outcome.status, 1) << requirement;
    EXPECT_EQ(outcome.err,
              "imggrayscene: precision nan (no value) does not meet " + requirement + "\n");
  }
}

// A figure that misses its threshold by less than the table shows is printed in full, so that a
// miss never reads as the threshold itself.
TEST(Score, MissedThresholdShowsTheFigureInFull) {
  ScratchDir dir;
  writebytes(dir.path() / "22-23.flo", shiftedflow("22-23", 0.3F, 0.4F));
  const Outcome outcome = score(dir.path(), {"flow", "--require", "aee_still<=0.5", "22-23.flo"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find(" 0.500000 "), std::string::npos) << "the table rounds it";
  const std::string prefix = "imggrayscene: aee_still ";
  const std::string suffix = " does not meet aee_still<=0.5\n";
  ASSERT_EQ(outcome.err.rfind(prefix, 0), 0U) << outcome.err;
  ASSERT_GT(outcome.err.size(), prefix.size() + suffix.size());
  ASSERT_EQ(outcome.err.substr(outcome.err.size() - suffix.size()), suffix) << outcome.err;
  const std::string figure =
      outcome.err.substr(prefix.size(), outcome.err.size() - prefix.size() - suffix.size());
  EXPECT_GT(std::stod(figure), 0.5) << figure;
}

}  // namespace
