// imggrayscene's command line, end to end on the built program: help and version, wrong usage
// refused with one line and nothing written, failures to write reported with the path and the
// system's reason and leaving the output folder as it was, and a render replacing an earlier one.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;

Outcome runin(const fs::path& workdir, std::vector<std::string> arguments,
              std::vector<RunOptions::Limit> limits = {}, bool removeworkdir = false) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.limits = std::move(limits);
  options.removeworkdir = removeworkdir;
  return runprogram(imggrayscene, workdir, options);
}

// Every file below a folder, hidden ones too, with its contents.
std::map<std::string, std::vector<unsigned char>> snapshot(const fs::path& dir) {
  std::map<std::string, std::vector<unsigned char>> files;
  for (const std::string& name : fileswithin(dir, "")) {
    files[name] = readbytes(dir / name);
  }
  return files;
}

void expectoneline(const Outcome& outcome) {
  ASSERT_FALSE(outcome.err.empty());
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.back(), '\n');
}

TEST(SceneCommandLine, HelpGoesToStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    ScratchDir dir;
    const Outcome outcome = runin(dir.path(), {option});
    EXPECT_EQ(outcome.status, 0) << option;
    EXPECT_EQ(outcome.err, "") << option;
    EXPECT_EQ(outcome.out.rfind("Usage: imggrayscene render FIRST-LAST OUTDIR\n", 0), 0U)
        << outcome.out;
    EXPECT_NE(outcome.out.find("regenerate SOURCEDIR"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path())) << option;
  }
}

TEST(SceneCommandLine, VersionIsTheProjects) {
  ScratchDir dir;
  const Outcome outcome = runin(dir.path(), {"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, std::string("imggrayscene ") + PROJECT_VERSION + "\n");
  EXPECT_EQ(outcome.err, "");
}

// ---------------------------------------------------------------------------------------------
// Wrong usage: the usage line on standard error, status 2, nothing written.

struct BadUsage {
  const char* name;
  // cppcheck misses the read through GetParam().
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> arguments;
};

void PrintTo(const BadUsage& usage, std::ostream* out) { *out << usage.name; }

class Refused : public testing::TestWithParam<BadUsage> {};

TEST_P(Refused, WithTheUsageLineAndWritesNothing) {
  ScratchDir dir;
  const Outcome outcome = runin(dir.path(), GetParam().arguments);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  expectoneline(outcome);
  EXPECT_EQ(outcome.err.rfind("imggrayscene: ", 0), 0U) << outcome.err;
  EXPECT_NE(outcome.err.find("; usage: imggrayscene "), std::string::npos) << outcome.err;
  EXPECT_TRUE(fs::is_empty(dir.path())) << "something was written";
}

INSTANTIATE_TEST_SUITE_P(
    Usage, Refused,
    testing::Values(BadUsage{"no_command", {}}, BadUsage{"unknown_command", {"draw", "1-5", "out"}},
                    BadUsage{"option_for_a_command", {"-x"}},
                    BadUsage{"help_with_more", {"--help", "x"}},
                    BadUsage{"unknown_option", {"render", "--frames", "1-5", "out"}},
                    BadUsage{"short_option", {"render", "-h"}},
                    BadUsage{"no_outdir", {"render", "1-5"}}, BadUsage{"no_arguments", {"render"}},
                    BadUsage{"empty_outdir", {"render", "1-5", ""}},
                    BadUsage{"too_many", {"render", "1-5", "out", "more"}},
                    BadUsage{"regenerate_alone", {"regenerate"}},
                    BadUsage{"regenerate_empty", {"regenerate", ""}}),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(Ranges, Refused,
                         testing::Values(BadUsage{"frame_0", {"render", "0-5", "out"}},
                                         BadUsage{"frame_61", {"render", "1-61", "out"}},
                                         BadUsage{"reversed", {"render", "30-20", "out"}},
                                         BadUsage{"one_frame", {"render", "5-5", "out"}},
                                         BadUsage{"no_dash", {"render", "5", "out"}},
                                         BadUsage{"no_last", {"render", "5-", "out"}},
                                         BadUsage{"three_parts", {"render", "1-2-3", "out"}},
                                         BadUsage{"letters", {"render", "a-b", "out"}},
                                         BadUsage{"sign", {"render", "+1-5", "out"}},
                                         BadUsage{"space", {"render", " 1-5", "out"}},
                                         BadUsage{"three_digits", {"render", "001-5", "out"}},
                                         BadUsage{"empty", {"render", "", "out"}}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Failures to create or write: one line with the path and the system's reason, status 1, and
// the working folder as it was. Each fixture fails for root too.

struct WriteFailure {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<std::string> arguments;
  // cppcheck-suppress unusedStructMember
  std::string message;
};

void PrintTo(const WriteFailure& failure, std::ostream* out) { *out << failure.name; }

class Unwritable : public testing::TestWithParam<WriteFailure> {};

// The working folder holds a file named "taken" and an earlier render in "earlier".
TEST_P(Unwritable, ReportsThePathAndTheReasonAndChangesNothing) {
  ScratchDir dir;
  std::ofstream(dir.path() / "taken") << "a file, not a folder\n";
  ASSERT_EQ(runin(dir.path(), {"render", "1-2", "earlier"}).status, 0);
  const auto before = snapshot(dir.path());
  const Outcome outcome = runin(dir.path(), GetParam().arguments);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  expectoneline(outcome);
  EXPECT_EQ(outcome.err, GetParam().message);
  EXPECT_TRUE(snapshot(dir.path()) == before) << "the working folder changed";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Unwritable,
    testing::Values(WriteFailure{"outdir_is_a_file",
                                 {"render", "1-2", "taken"},
                                 "imggrayscene: taken: Not a directory\n"},
                    WriteFailure{"parent_is_a_file",
                                 {"render", "1-2", "taken/out"},
                                 "imggrayscene: taken/out: Not a directory\n"},
                    WriteFailure{
                        "name_too_long",
                        {"render", "1-2", std::string(300, 'n')},
                        "imggrayscene: " + std::string(300, 'n') + ": File name too long\n"},
                    WriteFailure{"not_a_source_tree",
                                 {"regenerate", "earlier"},
                                 "imggrayscene: earlier: not imggraybin's source tree (it has no "
                                 "src/imggray.h)\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// A full disk, as root meets it too: a file-size limit smaller than the frames' word files. The
// earlier render survives whole, and no staging folder is left behind.
TEST(SceneCommandLine, FileSizeLimitLeavesTheEarlierRenderWhole) {
  ScratchDir dir;
  ASSERT_EQ(runin(dir.path(), {"render", "1-2", "out"}).status, 0);
  const auto before = snapshot(dir.path());
  const Outcome outcome =
      runin(dir.path(), {"render", "1-60", "out"}, {{RLIMIT_FSIZE, rlim_t{50} * 1024}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.signal, 0);
  expectoneline(outcome);
  EXPECT_EQ(outcome.err.rfind("imggrayscene: out/", 0), 0U) << outcome.err;
  EXPECT_NE(outcome.err.find(": File too large\n"), std::string::npos) << outcome.err;
  EXPECT_TRUE(snapshot(dir.path()) == before) << "the earlier render changed";
}

// A working folder that is gone: nothing can be created in it, not even by root.
TEST(SceneCommandLine, GoneWorkingFolderIsReported) {
  ScratchDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);
  const Outcome outcome = runin(work, {"render", "1-2", "out"}, {}, true);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "imggrayscene: out: No such file or directory\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// ---------------------------------------------------------------------------------------------
// What a render leaves behind.

TEST(SceneCommandLine, RenderReplacesAnEarlierOneAndLeavesOtherFilesAlone) {
  ScratchDir dir;
  const fs::path out = dir.path() / "out";
  ASSERT_EQ(runin(dir.path(), {"render", "1-5", "out"}).status, 0);
  std::ofstream(out / "notes.txt") << "the user's own\n";
  std::ofstream(out / "frames" / "extra.png") << "in a folder the render owns\n";
  const Outcome outcome = runin(dir.path(), {"render", "3-4", "out"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");

  ScratchDir fresh;
  ASSERT_EQ(runin(fresh.path(), {"render", "3-4", "out"}).status, 0);
  auto expected = snapshot(fresh.path() / "out");
  expected["notes.txt"] = readbytes(out / "notes.txt");
  EXPECT_EQ(fileswithin(out, "").size(), expected.size());
  EXPECT_TRUE(snapshot(out) == expected) << "not exactly the new render and the user's file";
  EXPECT_EQ(readbytes(out / "notes.txt").size(), 15U);
}

TEST(SceneCommandLine, DoubleDashNamesAFolderStartingWithADash) {
  ScratchDir dir;
  const Outcome outcome = runin(dir.path(), {"render", "--", "1-2", "-dashed"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(dir.path() / "-dashed" / "raw" / "imggray02_uint.bin"));
}

}  // namespace
