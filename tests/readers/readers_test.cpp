// The readers of other programs' files, on small fixtures: masks in every kind of PNG read as
// OpenCV's grayscale load reads them, a motion field's missing vectors filled as KITTI's
// development kit fills them before it scores a field, and a benchmark folder's list of
// sequences.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "readers/inputs.h"
#include "readers/manifest.h"
#include "readers/record.h"

namespace {

using scene::Flow;

// ---------------------------------------------------------------------------------------------
// PNG masks of every colour type and bit depth.

struct PngCase {
  const char* name;
  int bitdepth;
  int colourtype;
  // cppcheck-suppress unusedStructMember
  std::vector<int> samples;  // of the first pixels of the top row, their channels in turn
  // cppcheck-suppress unusedStructMember
  std::vector<png_color> palette;
  // cppcheck-suppress unusedStructMember
  std::vector<png_byte> transparency;  // tRNS of a palette, or of grey 255 where not empty
  double gamma;                        // gAMA, where not 0
  // cppcheck-suppress unusedStructMember
  std::vector<int> expected;  // the first pixels' grey, as OpenCV 4.6's grayscale load gives it
};

void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

void appendbytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// A 160 x 120 PNG of the case's kind, the given samples at the start of the top row, the rest 0.
std::string writepng(const PngCase& c) {
  constexpr int width = 160;
  constexpr int height = 120;
  const int channels = c.colourtype == PNG_COLOR_TYPE_RGB          ? 3
                       : c.colourtype == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : c.colourtype == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
  const int bits = c.bitdepth * channels;
  std::vector<std::vector<png_byte>> rows(
      height, std::vector<png_byte>(static_cast<std::size_t>((width * bits + 7) / 8), 0));
  for (std::size_t k = 0; k < c.samples.size(); ++k) {
    const auto value = static_cast<unsigned>(c.samples[k]);
    if (c.bitdepth == 16) {
      rows[0][2 * k] = static_cast<png_byte>(value >> 8U);
      rows[0][2 * k + 1] = static_cast<png_byte>(value & 0xffU);
    } else {
      const std::size_t bit = k * static_cast<std::size_t>(c.bitdepth);
      const unsigned shift = 8U - static_cast<unsigned>(c.bitdepth) - bit % 8;
      rows[0][bit / 8] = static_cast<png_byte>(rows[0][bit / 8] | value << shift);
    }
  }
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {  // NOLINT(cert-err52-cpp)
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the fixture";
    return {};
  }
  png_set_write_fn(png, &bytes, appendbytes, nullptr);
  png_set_IHDR(png, info, width, height, c.bitdepth, c.colourtype, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!c.palette.empty()) {
    png_set_PLTE(png, info, c.palette.data(), static_cast<int>(c.palette.size()));
  }
  if (!c.transparency.empty()) {
    png_color_16 grey{0, 0, 0, 0, 255};
    png_set_tRNS(png, info, c.transparency.data(), static_cast<int>(c.transparency.size()), &grey);
  }
  if (c.gamma != 0.0) {
    png_set_gAMA(png, info, c.gamma);
  }
  std::vector<png_bytep> pointers(rows.size());
  std::transform(rows.begin(), rows.end(), pointers.begin(),
                 [](std::vector<png_byte>& row) { return row.data(); });
  png_write_info(png, info);
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

class PngMask : public testing::TestWithParam<PngCase> {};

TEST_P(PngMask, ReadsAsOpenCvsGrayscaleLoad) {
  const std::string bytes = writepng(GetParam());
  const std::vector<std::uint8_t> levels = scene::readmask(bytes);
  ASSERT_EQ(levels.size(), 19200U);
  const auto& expected = GetParam().expected;
  EXPECT_EQ(std::vector<int>(levels.begin(), levels.begin() + static_cast<long>(expected.size())),
            expected);
}

// Red, green, blue, white, and four mixtures.
const std::vector<int> colours{255, 0,   0,  0,   255, 0,   0, 0, 255, 255, 255, 255,
                               10,  200, 30, 128, 128, 128, 1, 2, 3,   200, 100, 50};
const std::vector<int> coloursgrey{76, 149, 29, 255, 123, 128, 1, 124};

std::vector<int> withalpha(const std::vector<int>& rgb) {
  std::vector<int> rgba;
  for (std::size_t k = 0; k < rgb.size(); k += 3) {
    rgba.insert(rgba.end(), {rgb[k], rgb[k + 1], rgb[k + 2], static_cast<int>(k * 40 % 256)});
  }
  return rgba;
}

std::vector<png_color> palette() {
  std::vector<png_color> entries;
  for (std::size_t k = 0; k < colours.size(); k += 3) {
    entries.push_back({static_cast<png_byte>(colours[k]), static_cast<png_byte>(colours[k + 1]),
                       static_cast<png_byte>(colours[k + 2])});
  }
  return entries;
}

// The expected greys are what cv2.imread(file, cv2.IMREAD_GRAYSCALE) of OpenCV 4.6 (Debian 12's)
// gave for the same files.
INSTANTIATE_TEST_SUITE_P(
    Readers, PngMask,
    testing::Values(
        PngCase{"grey_8_bit_as_stored",
                8,
                PNG_COLOR_TYPE_GRAY,
                {0, 50, 170, 255},
                {},
                {},
                0.0,
                {0, 50, 170, 255}},
        // gAMA and tRNS change nothing in grey.
        PngCase{"grey_with_gamma_and_transparency",
                8,
                PNG_COLOR_TYPE_GRAY,
                {0, 50, 170, 255},
                {},
                {1},
                1 / 2.2,
                {0, 50, 170, 255}},
        PngCase{"grey_1_bit", 1, PNG_COLOR_TYPE_GRAY, {0, 1, 1, 0}, {}, {}, 0.0, {0, 255, 255, 0}},
        PngCase{"grey_2_bit", 2, PNG_COLOR_TYPE_GRAY, {0, 1, 2, 3}, {}, {}, 0.0, {0, 85, 170, 255}},
        PngCase{
            "grey_4_bit", 4, PNG_COLOR_TYPE_GRAY, {0, 1, 7, 15}, {}, {}, 0.0, {0, 17, 119, 255}},
        // The high byte: 0x00ff is 0, 0xfeff 254.
        PngCase{"grey_16_bit",
                16,
                PNG_COLOR_TYPE_GRAY,
                {0, 0xff, 0x100, 0x7fff, 0x8080, 0xfeff, 0xff00, 0xffff},
                {},
                {},
                0.0,
                {0, 0, 1, 127, 128, 254, 255, 255}},
        PngCase{"grey_with_alpha",
                8,
                PNG_COLOR_TYPE_GRAY_ALPHA,
                {0, 255, 255, 0, 170, 128, 50, 3},
                {},
                {},
                0.0,
                {0, 255, 170, 50}},
        PngCase{"rgb", 8, PNG_COLOR_TYPE_RGB, colours, {}, {}, 0.0, coloursgrey},
        PngCase{"rgb_with_alpha",
                8,
                PNG_COLOR_TYPE_RGB_ALPHA,
                withalpha(colours),
                {},
                {},
                0.0,
                coloursgrey},
        PngCase{
            "rgb_16_bit",
            16,
            PNG_COLOR_TYPE_RGB,
            {65535, 0, 0, 0x1234, 0x5678, 0x9abc, 0xffff, 0xffff, 0xffff, 0x80ff, 0x80ff, 0x80ff},
            {},
            {},
            0.0,
            {76, 73, 255, 128}},
        // In colour, libpng (which OpenCV asks) converts in linear light where gAMA says how.
        PngCase{"rgb_with_gamma",
                8,
                PNG_COLOR_TYPE_RGB,
                colours,
                {},
                {},
                0.45455,
                {147, 200, 95, 255, 157, 128, 0, 137}},
        PngCase{"palette",
                8,
                PNG_COLOR_TYPE_PALETTE,
                {0, 1, 2, 3, 4, 5, 6, 7},
                palette(),
                {0, 128, 255},
                0.0,
                coloursgrey},
        PngCase{"palette_4_bit",
                4,
                PNG_COLOR_TYPE_PALETTE,
                {0, 1, 2, 3, 4, 5, 6, 7},
                palette(),
                {},
                0.0,
                coloursgrey}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Motion fields.

constexpr float none = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------------------------
// KITTI's 16-bit PNG flow.

// (sample - 2^15) / 64 for u and v, valid wherever the third sample is not 0, at the ends of the
// range too; a pixel of three 0 samples (the rest of the fixture) is invalid.
TEST(KittiFlow, DecodesAsTheKitReadsIt) {
  const PngCase c{"kitti",
                  16,
                  PNG_COLOR_TYPE_RGB,
                  {32768 + 176, 32768 - 11, 1, 0, 65535, 7, 40000, 40000, 0},
                  {},
                  {},
                  0.0,
                  {}};
  const std::vector<Flow> field = scene::readkittiflow(writepng(c));
  ASSERT_EQ(field.size(), 19200U);
  EXPECT_EQ(field[0].dx, 2.75F);
  EXPECT_EQ(field[0].dy, -0.171875F);
  EXPECT_EQ(field[1].dx, -512.0F);
  EXPECT_EQ(field[1].dy, 511.984375F);
  for (const std::size_t invalid : {2U, 3U, 19199U}) {
    EXPECT_FALSE(scene::holdsvalue(field[invalid])) << invalid;
  }
}

struct KittiRefusal {
  const char* name;
  int bitdepth;
  int colourtype;
  scene::PictureSize size;
  std::size_t keep;  // bytes of the file kept; all where 0
  // cppcheck-suppress unusedStructMember
  std::string message;
};

void PrintTo(const KittiRefusal& c, std::ostream* out) { *out << c.name; }

class KittiFlowRefuses : public testing::TestWithParam<KittiRefusal> {};

TEST_P(KittiFlowRefuses, WhatIsNotItsLayout) {
  const KittiRefusal& c = GetParam();
  std::string bytes = writepng({c.name, c.bitdepth, c.colourtype, {}, {}, {}, 0.0, {}});
  if (c.keep != 0) {
    bytes.resize(c.keep);
  }
  try {
    (void)scene::readkittiflow(bytes, c.size);
    ADD_FAILURE() << "read";
  } catch (const scene::BadInput& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KittiFlowRefuses,
    testing::Values(
        KittiRefusal{"eight_bit",
                     8,
                     PNG_COLOR_TYPE_RGB,
                     {},
                     0,
                     "PNG (RGB, 8-bit), not KITTI's flow, which is 16-bit RGB"},
        KittiRefusal{"grey",
                     16,
                     PNG_COLOR_TYPE_GRAY,
                     {},
                     0,
                     "PNG (grey, 16-bit), not KITTI's flow, which is 16-bit RGB"},
        KittiRefusal{"with_alpha",
                     16,
                     PNG_COLOR_TYPE_RGB_ALPHA,
                     {},
                     0,
                     "PNG (RGB with alpha, 16-bit), not KITTI's flow, which is 16-bit RGB"},
        KittiRefusal{"other_size",
                     16,
                     PNG_COLOR_TYPE_RGB,
                     {164, 123},
                     0,
                     "PNG (RGB, 16-bit) of 160 x 120 pixels, not 164 x 123 (score it with "
                     "--size 160x120)"},
        KittiRefusal{"cut_short",
                     16,
                     PNG_COLOR_TYPE_RGB,
                     {},
                     100,
                     "bad PNG (RGB, 16-bit): the file ends too soon"},
        KittiRefusal{
            "header_alone", 16, PNG_COLOR_TYPE_RGB, {}, 8, "not a PNG file (no header chunk)"}),
    [](const auto& test) { return std::string(test.param.name); });

// KITTI tracking's results: types in any case, the 3D fields and a score after the box or not,
// blank lines and Windows line ends passed over, tabs as separators where the first line has
// them.
TEST(KittiResults, ReadsTheLabelsLayout) {
  const auto boxes = scene::readkittiresults(
      "0 1 Car 0 0 -10 27.5 74 66 93 -1 -1 -1 -1000 -1000 -1000 -10 0.9\r\n"
      "\n"
      "3 -1 DONTCARE -1 -1 -10 0 0 10 10\n");
  ASSERT_EQ(boxes.size(), 2U);
  EXPECT_EQ(boxes[0].line, 1);
  EXPECT_EQ(boxes[0].type, "car");
  EXPECT_EQ(boxes[0].left, 27.5);
  EXPECT_EQ(boxes[0].bottom, 93.0);
  EXPECT_EQ(boxes[1].line, 3);
  EXPECT_EQ(boxes[1].frame, 3);
  EXPECT_EQ(boxes[1].id, -1);
  EXPECT_EQ(boxes[1].type, "dontcare");
  const auto tabbed = scene::readkittiresults("2\t4\tCar_2\t0\t0\t-10\t1\t2\t3\t4\n");
  ASSERT_EQ(tabbed.size(), 1U);
  EXPECT_EQ(tabbed[0].type, "car_2");
  EXPECT_EQ(tabbed[0].right, 3.0);
  EXPECT_THROW((void)scene::readkittiresults("0 1 Car 0 0 -10 1 2 x 4\n"), scene::BadInput);
  EXPECT_THROW((void)scene::readkittiresults("0.5 1 Car 0 0 -10 1 2 3 4\n"), scene::BadInput);
}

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

// A render's record reads back as it was written, its conditions and layouts in their places;
// anything else is no record.
TEST(RenderRecord, ReadsBackWhatARenderWrote) {
  for (const char* line :
       {"render 1-60 --size 160x120", "render 3-4 --size 640x480 --condition traffic",
        "render 1-30 --size 320x240 --condition jitter,traffic --layout kitti",
        "render 2-9 --size 160x120 --layout kitti,cdnet",
        "render 2-9 --size 160x120 --layout cdnet",
        "render 1-600 --size 160x120 --seed 7 --scene-version 1",
        "render 1-600 --size 160x120 --seed 7 --scene-version 2",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one record, split to fit the line
        "render 9990-10000 --size 1280x720 --seed 4294967295 --scene-version 1 --condition "
        "weather --layout kitti"}) {
    const auto record = scene::parserecord(line);
    ASSERT_TRUE(record.has_value()) << line;
    EXPECT_EQ(scene::recordline(*record), line);
    EXPECT_EQ(scene::currentrecordline(line), line);
  }
  EXPECT_EQ(
      scene::parserecord("render 1-600 --size 160x120 --seed 7 --scene-version 1")->conditions.seed,
      7U);
  EXPECT_EQ(scene::parserecord("render 1-600 --size 160x120 --seed 7 --scene-version 2")->version,
            2);
  // A seed's record from before renders recorded the scene version: the first scenes', and the
  // same record as today's line of it.
  for (const auto& [earlier, today] : std::vector<std::pair<std::string, std::string>>{
           {"render 1-600 --size 160x120 --seed 7",
            "render 1-600 --size 160x120 --seed 7 --scene-version 1"},
           {"render 3-9 --size 320x240 --seed 9 --condition noise=3 --layout kitti",
            "render 3-9 --size 320x240 --seed 9 --scene-version 1 --condition noise=3 --layout "
            "kitti"}}) {
    const auto record = scene::parserecord(earlier);
    ASSERT_TRUE(record.has_value()) << earlier;
    EXPECT_EQ(record->version, 1) << earlier;
    EXPECT_EQ(scene::currentrecordline(earlier), today);
  }
  EXPECT_EQ(scene::currentrecordline("not a record"), "not a record");
  EXPECT_EQ(scene::parserecord("render 1-60 --size 160x120")->conditions.seed, 0U);
  const auto both = scene::parserecord("render 2-9 --size 160x120 --layout cdnet,kitti");
  ASSERT_TRUE(both.has_value());
  EXPECT_TRUE(both->layouts.kitti && both->layouts.cdnet);
  for (const char* line :
       {"render 1-60 --size 160x120 --layout", "render 1-60 --size 160x120 --layout kitti,kitti",
        "render 1-60 --size 160x120 --layout sintel",
        "render 1-60 --size 160x120 --layout kitti --condition noise",
        "render 1-60 --size 160x120 --layout kitti --layout cdnet",
        "render 1-60 --size 160x120 --condition noise --condition noise",
        // Frames past the pass without a seed, past 10000 with one; a seed out of its bounds,
        // out of its place, or with the pass's own conditions.
        "render 1-61 --size 160x120", "render 1-10001 --size 160x120 --seed 7",
        "render 1-60 --size 160x120 --seed 0", "render 1-60 --size 160x120 --seed 4294967296",
        "render 1-60 --size 160x120 --seed 07", "render 1-60 --size 160x120 --seed",
        "render 1-60 --size 160x120 --condition noise --seed 7",
        "render 1-60 --size 160x120 --seed 7 --condition traffic",
        "render 1-60 --size 160x120 --seed 7 --condition stop=4",
        // A scene version out of its bounds or its place, or without a seed.
        "render 1-60 --size 160x120 --seed 7 --scene-version 0",
        "render 1-60 --size 160x120 --seed 7 --scene-version 01",
        "render 1-60 --size 160x120 --seed 7 --scene-version 100000",
        "render 1-60 --size 160x120 --seed 7 --scene-version one",
        "render 1-60 --size 160x120 --seed 7 --condition noise --scene-version 1",
        "render 1-60 --size 160x120 --scene-version 1"}) {
    EXPECT_FALSE(scene::parserecord(line).has_value()) << line;
  }
}

// A render's manifest: each file with its size and CRC-32 as written, or (an earlier version's)
// the path alone; written back the same; a size or checksum not written as the render writes it
// refused, naming the file.
TEST(Manifest, ReadsEachFilesSizeAndChecksum) {
  const std::string text =
      "imggrayscene render: the files it wrote here\n"
      "render 1-2 --size 160x120\n"
      "flow/01-02.flo\t153612\t0a1b2c3d\n"
      "frames/imggray01.png\t0\t00000000\n"
      "huge.bin\t18446744073709551615\tffffffff\n"
      "old.png\n";
  const scene::Manifest contents = scene::parsemanifest(text);
  EXPECT_EQ(contents.record, "render 1-2 --size 160x120");
  EXPECT_EQ(contents.files.size(), 4U);
  const std::map<std::filesystem::path, scene::FileSum> sums{
      {"flow/01-02.flo", {153612, 0x0a1b2c3dU}},
      {"frames/imggray01.png", {0, 0}},
      {"huge.bin", {18446744073709551615ULL, 0xffffffffU}}};
  EXPECT_EQ(contents.sums, sums);
  EXPECT_EQ(scene::manifest(contents), text);
  // A seed's 10,000 frames in both layouts list some 160,000 files: their manifest is read.
  std::string large =
      "imggrayscene render: the files it wrote here\nrender 1-10000 --size "
      "160x120 --seed 1 --layout kitti,cdnet\n";
  for (int k = 0; k < 160000; ++k) {
    large += "kitti/training/flow_occ/" + std::to_string(k) + "_10.png\t123456\t0a1b2c3d\n";
  }
  EXPECT_EQ(scene::parsemanifest(large).files.size(), 160000U);
  for (const std::string sum :
       {"\t01\t00000000", "\t-1\t00000000", "\t\t00000000", "\t18446744073709551616\t00000000",
        "\t1\t0000000", "\t1\t000000000", "\t1\tABCDEF01", "\t1\tabcdefg1", "\t1",
        "\t1\t00000000\t", "\t 1\t00000000"}) {
    const std::string line = "a.png" + sum;
    try {
      (void)scene::parsemanifest("imggrayscene render: the files it wrote here\n" + line + "\n");
      ADD_FAILURE() << "accepted " << testing::PrintToString(line);
    } catch (const scene::BadManifest& error) {
      EXPECT_EQ(std::string(error.what()),
                "not the manifest of a render (the size and checksum of 'a.png' are not a size "
                "and a CRC-32)")
          << testing::PrintToString(line);
    }
  }
}

// A benchmark folder's list of sequences: read as TrackEval reads it (a header, then a name a
// line; blank lines and \r\n line ends taken in their stride), and refused where a name could
// lead a path elsewhere, repeats, or none is listed, saying which line.
TEST(Seqmap, ReadsTheNamesAndRefusesWhatCouldMislead) {
  EXPECT_EQ(scene::parseseqmap("name\nroad-0000000001\nroad-0000000002\n"),
            (std::vector<std::string>{"road-0000000001", "road-0000000002"}));
  EXPECT_EQ(scene::parseseqmap("name\r\nMOT17-02-DPM\r\n\r\nMOT17_04.b"),
            (std::vector<std::string>{"MOT17-02-DPM", "MOT17_04.b"}));
  const struct {
    const char* text;
    const char* said;
  } refused[] = {
      {"name\n../x\n", "line 2: '../x' is not a sequence's name"},
      {"name\na\n.hidden\n", "line 3: '.hidden' is not a sequence's name"},
      {"name\na/b\n", "line 2: 'a/b' is not a sequence's name"},
      {"name\na b\n", "line 2: 'a b' is not a sequence's name"},
      {"name\na\nb\na\n", "line 4: a is listed twice"},
      {"name\n\n\n", "lists no sequence"},
      {"", "lists no sequence"},
  };
  for (const auto& c : refused) {
    try {
      (void)scene::parseseqmap(c.text);
      ADD_FAILURE() << "accepted " << testing::PrintToString(c.text);
    } catch (const scene::BadManifest& error) {
      EXPECT_EQ(std::string(error.what()), c.said);
    }
  }
}

}  // namespace
