// Reruns the scene generator into a scratch folder, once for the suite, and compares everything
// it writes with what is checked in: tables, CSV, motion fields and text byte for byte; pictures
// pixel for pixel, since their bytes depend on the libpng and zlib at hand, and byte for byte too
// where those are the encoders the checked-in pictures were written with, so that regenerating
// leaves a clean clone clean. A stale file, a missing one or one the generator no longer writes
// fails here.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

// Everything the generator writes, relative to its output folder.
std::vector<std::string> generatedfiles() {
  std::vector<std::string> names;
  for (int frame = 21; frame <= 25; ++frame) {
    const std::string number = std::to_string(frame);
    names.push_back("src/imggray" + number + ".cpp");
    names.push_back("docs/frames/imggray" + number + ".png");
    names.push_back("docs/masks/gt" + zeropadded(frame, 6) + ".png");
    names.push_back("docs/instances/" + zeropadded(frame, 6) + ".png");
    names.push_back("docs/mot/img1/" + zeropadded(frame - 20, 6) + ".png");
    if (frame < 25) {
      // Each pair both ways: the motion, and the pixels each frame shows and the other hides.
      const std::string next = std::to_string(frame + 1);
      for (const auto& [from, to] : {std::pair{number, next}, std::pair{next, number}}) {
        std::string pair = from;
        pair.append("-").append(to);
        names.push_back("docs/flow/" + pair + ".flo");
        names.push_back("docs/flow/" + pair + ".png");
        names.push_back("docs/occlusion/" + pair + ".png");
      }
    }
  }
  const std::vector<std::string> once{
      "docs/frames/sheet.png", "docs/flow/key.png",  "docs/ground-truth.csv", "docs/background.png",
      "docs/mot/seqinfo.ini",  "docs/mot/gt/gt.txt", "docs/sizes.png",        "docs/layouts.png"};
  names.insert(names.end(), once.begin(), once.end());
  const std::vector<std::string> conditions{
      "noise",         "darkening",  "light-switch", "jitter",      "traffic",
      "low-framerate", "camouflage", "weather",      "compression", "vignetting",
      "pan",           "night",      "blur",         "wind",        "stop"};
  std::transform(conditions.begin(), conditions.end(), std::back_inserter(names),
                 [](const std::string& name) { return "docs/conditions/" + name + ".png"; });
  std::sort(names.begin(), names.end());
  return names;
}

// A page of the guide, written by hand, that regenerating keeps.
constexpr const char* guidepage = "docs/guide/own.md";
constexpr const char* guidetext = "# A page written by hand\n";

// The generator's output, written once per test run into a scratch folder removed at exit. The
// folder holds what marks a source tree, the header the tables are written for, and a page of
// the guide.
const fs::path& freshoutput() {
  static const ScratchDir tree;
  static const Outcome outcome = [] {
    fs::create_directory(tree.path() / "src");
    fs::copy_file(sourcepath("src/imggray.h"), tree.path() / "src" / "imggray.h");
    fs::create_directories(tree.path() / "docs" / "guide");
    std::ofstream(tree.path() / guidepage) << guidetext;
    RunOptions options;
    options.arguments = {"regenerate", tree.path().string()};
    return runprogram(IMGGRAYSCENE_PATH, tree.path(), options);
  }();
  EXPECT_EQ(outcome.status, 0) << "imggrayscene regenerate failed: " << outcome.err;
  return tree.path();
}

TEST(Regenerate, WritesTheListedFilesAndDocsHoldsNoOther) {
  const auto expected = generatedfiles();
  const std::set<std::string> listed(expected.begin(), expected.end());
  std::set<std::string> written = fileswithin(freshoutput(), "docs");
  written.merge(fileswithin(freshoutput(), "src"));
  written.erase("src/imggray.h");
  written.erase(guidepage);
  EXPECT_EQ(written, listed);
  std::set<std::string> docs;
  std::copy_if(listed.begin(), listed.end(), std::inserter(docs, docs.end()),
               [](const std::string& name) { return name.rfind("docs/", 0) == 0; });
  // Pictures no render draws: a report taken in a browser by scripts/report-picture.sh, methods'
  // figures plotted by methods/strengthsweep.py, seeds' scenes by methods/contactsheet.py, and
  // the conditions at three strengths by methods/conditionsheet.py.
  docs.insert("docs/report.png");
  docs.insert("docs/sweeps.png");
  docs.insert("docs/seeds.png");
  docs.insert("docs/strengths.png");
  // docs/guide/ holds the pages written by hand, of text alone.
  std::set<std::string> checkedin = fileswithin(sourcepath(""), "docs");
  std::erase_if(checkedin, [](const std::string& name) { return name.starts_with("docs/guide/"); });
  EXPECT_EQ(checkedin, docs) << "docs/ holds a file nobody generates";
}

// docs/ is written anew, but the guide's pages, which no render writes, stay as they were.
TEST(Regenerate, KeepsTheGuidesPages) { EXPECT_EQ(readtext(freshoutput() / guidepage), guidetext); }

class Regenerated : public testing::TestWithParam<std::string> {};

TEST_P(Regenerated, MatchesTheCheckedInFile) {
  const std::string& name = GetParam();
  EXPECT_EQ(whatdiffers(freshoutput() / name, sourcepath(name)), "")
      << "stale, missing or not checked in (run the regenerate target)";
}

// The encoders docs/'s pictures were written with: Debian 12's, those of the project's machines
// and of CI.
constexpr const char* checkedinlibpng = "1.6.39";
constexpr const char* checkedinzlib = "1.2.13";
constexpr const char* checkedinlibdeflate = "1.14";

TEST_P(Regenerated, IsTheCheckedInFileByteForByteWithItsEncoders) {
  const std::string& name = GetParam();
  if (std::strcmp(PNG_LIBPNG_VER_STRING, checkedinlibpng) != 0 ||
      std::strcmp(ZLIB_VERSION, checkedinzlib) != 0 ||
      std::strcmp(LIBDEFLATE_VERSION_STRING, checkedinlibdeflate) != 0) {
    GTEST_SKIP() << "docs/ was written by libpng " << checkedinlibpng << ", zlib " << checkedinzlib
                 << " and libdeflate " << checkedinlibdeflate << "; these are "
                 << PNG_LIBPNG_VER_STRING << ", " << ZLIB_VERSION << " and "
                 << LIBDEFLATE_VERSION_STRING;
  }
  EXPECT_EQ(readbytes(freshoutput() / name), readbytes(sourcepath(name)))
      << name << ": other bytes than the checked-in file (run the regenerate target)";
}

INSTANTIATE_TEST_SUITE_P(
    EveryFile, Regenerated, testing::ValuesIn(generatedfiles()), [](const auto& test) {
      std::string name = test.param;
      std::replace_if(
          name.begin(), name.end(),
          [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
      return name;
    });

}  // namespace
