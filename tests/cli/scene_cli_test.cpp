// imggrayscene's command line, end to end on the built program: help and version, wrong usage
// refused with one line and nothing written, failures to write reported with the path and the
// system's reason and leaving the output folder as it was, and a render replacing an earlier one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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
    EXPECT_EQ(outcome.out.rfind("Usage: imggrayscene render [--size WxH] [--condition "
                                "NAME[=X][,NAME...]]\n"
                                "                           [--layout NAME[,NAME]] [--seed N "
                                "[--scene-version V]]\n"
                                "                           [--threads N] FIRST-LAST OUTDIR\n",
                                0),
              0U)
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
    testing::Values(
        BadUsage{"no_command", {}}, BadUsage{"unknown_command", {"draw", "1-5", "out"}},
        BadUsage{"option_for_a_command", {"-x"}}, BadUsage{"help_with_more", {"--help", "x"}},
        BadUsage{"unknown_option", {"render", "--frames", "1-5", "out"}},
        BadUsage{"short_option", {"render", "-x"}}, BadUsage{"no_outdir", {"render", "1-5"}},
        BadUsage{"no_arguments", {"render"}}, BadUsage{"empty_outdir", {"render", "1-5", ""}},
        BadUsage{"too_many", {"render", "1-5", "out", "more"}},
        BadUsage{"threads_zero", {"render", "--threads", "0", "1-5", "out"}},
        BadUsage{"threads_not_a_number", {"render", "--threads=many", "1-5", "out"}},
        BadUsage{"threads_without_number", {"render", "1-5", "out", "--threads"}},
        BadUsage{"size_not_four_by_three", {"render", "--size", "200x100", "1-5", "out"}},
        BadUsage{"size_below_the_scenes", {"render", "--size=156x117", "1-5", "out"}},
        BadUsage{"size_past_the_largest", {"render", "--size", "3844x2883", "1-5", "out"}},
        BadUsage{"size_not_numbers", {"render", "--size", "wxh", "1-5", "out"}},
        BadUsage{"size_without_value", {"render", "1-5", "out", "--size"}},
        BadUsage{"layout_unknown", {"render", "--layout", "kitti,sintel", "1-5", "out"}},
        BadUsage{"layout_twice", {"render", "--layout=cdnet,cdnet", "1-5", "out"}},
        BadUsage{"layout_empty", {"render", "--layout", "", "1-5", "out"}},
        BadUsage{"layout_without_value", {"render", "1-5", "out", "--layout"}},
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

// A range that runs backwards is told so.
TEST(SceneCommandLine, BackwardsRangeIsToldSo) {
  ScratchDir dir;
  const Outcome outcome = runin(dir.path(), {"render", "30-20", "out"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err.rfind("imggrayscene: range 30-20 runs backwards: FIRST-LAST counts up, as "
                              "20-30 does; usage: ",
                              0),
            0U)
      << outcome.err;
}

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

// A render into a folder that holds an earlier render replaces it whole: afterwards the folder
// holds exactly what a render into a new folder holds, its manifest included; the earlier
// render's layouts go with it.
TEST(SceneCommandLine, RenderReplacesAnEarlierOne) {
  ScratchDir dir;
  const fs::path out = dir.path() / "out";
  ASSERT_EQ(runin(dir.path(), {"render", "--layout", "kitti", "1-5", "out"}).status, 0);
  ASSERT_TRUE(fs::is_directory(out / "kitti"));
  const Outcome outcome = runin(dir.path(), {"render", "3-4", "out"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  ScratchDir fresh;
  ASSERT_EQ(runin(fresh.path(), {"render", "3-4", "out"}).status, 0);
  const auto expected = snapshot(fresh.path() / "out");
  EXPECT_TRUE(snapshot(out) == expected) << "not exactly a new render";
  ASSERT_EQ(expected.count(".imggrayscene-render"), 1U) << "no manifest";
  // The manifest names every file the render wrote, and nothing else, each with its size and
  // CRC-32 (zlib's) as it lies there.
  std::set<std::string> listed;
  std::istringstream manifest(std::string(expected.at(".imggrayscene-render").begin(),
                                          expected.at(".imggrayscene-render").end()));
  std::string line;
  std::getline(manifest, line);
  std::getline(manifest, line);
  EXPECT_EQ(line, "render 3-4 --size 160x120") << "the record of what fixes its truth";
  while (std::getline(manifest, line)) {
    const std::string name = line.substr(0, line.find('\t'));
    listed.insert(name);
    const auto bytes = readbytes(out / name);
    std::ostringstream entry;
    entry << name << '\t' << bytes.size() << '\t' << std::hex << std::setw(8) << std::setfill('0')
          << crc32(0, bytes.data(), static_cast<uInt>(bytes.size()));
    EXPECT_EQ(line, entry.str());
  }
  auto written = fileswithin(out, "");
  written.erase(".imggrayscene-render");
  EXPECT_EQ(listed, written);
}

// verify: a render as written passes with one line on standard output; each file not as written
// is named on standard error with what differs, status 1; and score refuses the render as
// --truth, naming the first.
TEST(SceneCommandLine, VerifyNamesEveryDamagedFile) {
  ScratchDir dir;
  ASSERT_EQ(runshared(imggrayscene, dir.path(), {"render", "1-3"}, "out").status, 0);
  Outcome outcome = runin(dir.path(), {"verify", "out"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "out: every file as written\n");
  EXPECT_EQ(outcome.err, "");
  const std::size_t fieldsize = fs::file_size(dir.path() / "out" / "flow" / "02-03.flo");
  fs::remove(dir.path() / "out" / "flow" / "01-02.flo");
  fs::resize_file(dir.path() / "out" / "flow" / "02-03.flo", 12);
  outcome = runin(dir.path(), {"verify", "out"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "imggrayscene: out/flow/01-02.flo: missing\n"
            "imggrayscene: out/flow/02-03.flo: 12 bytes, not the " +
                std::to_string(fieldsize) +
                " written\n"
                "imggrayscene: out: 2 files are not as written\n");
  outcome = runin(dir.path(), {"score", "masks", "--truth", "out", "out/masks"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "imggrayscene: out/flow/01-02.flo: missing; the truth is not as it was written (1 more "
            "file is not either): imggrayscene verify out names every file, and rendering it "
            "again repairs it\n");
  // Wrong usage, and what is not a render.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"verify"},
                                                    {"verify", "out", "more"},
                                                    {"verify", "--bad", "out"}}) {
    outcome = runin(dir.path(), arguments);
    EXPECT_EQ(outcome.status, 2) << arguments.size();
    EXPECT_NE(outcome.err.find("usage: imggrayscene verify DIR"), std::string::npos) << outcome.err;
  }
  outcome = runin(dir.path(), {"verify", "missing"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "imggrayscene: missing: No such file or directory\n");
}

TEST(SceneCommandLine, RenderIntoAnEmptyFolder) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "empty");
  const Outcome outcome = runin(dir.path(), {"render", "1-2", "empty"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(dir.path() / "empty" / "frames" / "imggray02.png"));
}

// A folder in the way of a render: the user's own files, where a render would write or beside
// an earlier render. The render refuses, naming the first entry in the way, and changes nothing.
struct InTheWay {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::function<void(const fs::path&)> prepare;  // given the output folder
  // cppcheck-suppress unusedStructMember
  std::string message;  // after "imggrayscene: "
};

void PrintTo(const InTheWay& c, std::ostream* out) { *out << c.name; }

class RenderRefuses : public testing::TestWithParam<InTheWay> {};

TEST_P(RenderRefuses, NamingTheFirstEntryInTheWayAndChangesNothing) {
  ScratchDir dir;
  const fs::path out = dir.path() / "out";
  fs::create_directory(out);
  GetParam().prepare(out);
  const auto before = snapshot(dir.path());
  const Outcome outcome = runin(dir.path(), {"render", "21-25", "out"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  expectoneline(outcome);
  EXPECT_EQ(outcome.err, "imggrayscene: " + GetParam().message + "\n");
  EXPECT_TRUE(snapshot(dir.path()) == before) << "the folder changed";
}

void earlierrender(const fs::path& out) {
  ASSERT_EQ(runin(out.parent_path(), {"render", "1-2", out.filename().string()}).status, 0);
}

const std::string inthewaywhy =
    ": in the way: not written by an earlier render; render into a new or empty folder, or move "
    "it away";

INSTANTIATE_TEST_SUITE_P(
    Folders, RenderRefuses,
    testing::Values(
        InTheWay{"users_frames",
                 [](const fs::path& out) {
                   fs::create_directory(out / "frames");
                   std::ofstream(out / "frames" / "holiday.png") << "the user's own\n";
                 },
                 "out/frames" + inthewaywhy},
        InTheWay{"users_masks_beside_other_files",
                 [](const fs::path& out) {
                   fs::create_directory(out / "masks");
                   std::ofstream(out / "masks" / "mine.png") << "the user's own\n";
                   std::ofstream(out / "zzz.txt") << "the user's own\n";
                 },
                 "out/masks" + inthewaywhy},
        InTheWay{"file_beside_an_earlier_render",
                 [](const fs::path& out) {
                   earlierrender(out);
                   std::ofstream(out / "notes.txt") << "the user's own\n";
                 },
                 "out/notes.txt" + inthewaywhy},
        InTheWay{"file_inside_an_earlier_render",
                 [](const fs::path& out) {
                   earlierrender(out);
                   std::ofstream(out / "frames" / "extra.png") << "the user's own\n";
                 },
                 "out/frames/extra.png" + inthewaywhy},
        InTheWay{"folder_inside_an_earlier_render",
                 [](const fs::path& out) {
                   earlierrender(out);
                   fs::create_directory(out / "mot" / "mine");
                 },
                 "out/mot/mine" + inthewaywhy},
        InTheWay{"link_where_a_render_writes",
                 [](const fs::path& out) {
                   fs::create_directory(out.parent_path() / "elsewhere");
                   std::ofstream(out.parent_path() / "elsewhere" / "kept.png") << "kept\n";
                   fs::create_directory_symlink(out.parent_path() / "elsewhere", out / "frames");
                 },
                 "out/frames" + inthewaywhy},
        InTheWay{
            "manifest_that_is_not_one",
            [](const fs::path& out) { std::ofstream(out / ".imggrayscene-render") << "frames\n"; },
            "out/.imggrayscene-render: not the manifest of a render: remove it, or render "
            "into another folder"},
        InTheWay{"manifest_reaching_outside",
                 [](const fs::path& out) {
                   earlierrender(out);
                   std::ofstream(out / ".imggrayscene-render", std::ios::app) << "../victim\n";
                 },
                 "out/.imggrayscene-render: not the manifest of a render (it names "
                 "'../victim'): remove it, or render into another folder"}),
    [](const auto& test) { return std::string(test.param.name); });

// A failed render into a folder it had to create leaves no folder behind.
TEST(SceneCommandLine, FailedRenderLeavesNoFolderItCreated) {
  ScratchDir dir;
  const Outcome outcome =
      runin(dir.path(), {"render", "1-60", "new/deeper"}, {{RLIMIT_FSIZE, rlim_t{50} * 1024}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find(": File too large\n"), std::string::npos) << outcome.err;
  EXPECT_TRUE(fs::is_empty(dir.path())) << "a folder was left behind";
}

// Interrupted while it writes: the render removes its staging folder and ends by the signal,
// leaving an earlier render as it was, and no folder where there was none.
TEST(SceneCommandLine, InterruptedRenderLeavesNothingBehind) {
  for (const int signal : {SIGINT, SIGTERM}) {
    ScratchDir dir;
    const fs::path earlier = dir.path() / "earlier";
    fs::create_directory(earlier);
    earlierrender(earlier);
    const auto before = snapshot(dir.path());
    for (const char* outdir : {"earlier", "new"}) {
      SCOPED_TRACE(std::string(outdir) + ", signal " + std::to_string(signal));
      // Sent once the render is writing its files into the staging folder.
      const auto writing = [&] {
        const auto staged = [](const fs::directory_entry& entry) {
          return entry.path().string().find("/.imggrayscene-staging-") != std::string::npos &&
                 entry.path().filename() == "imggray01.png";
        };
        try {
          std::error_code error;
          const fs::recursive_directory_iterator entries(dir.path() / outdir, error);
          return std::any_of(begin(entries), end(entries), staged);
        } catch (const fs::filesystem_error&) {
          return false;  // a folder went while it was read
        }
      };
      RunOptions options;
      options.arguments = {"render", "1-60", outdir};
      options.interrupt = RunOptions::Interrupt{signal, writing};
      const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
      EXPECT_EQ(outcome.signal, signal) << outcome.err;
      EXPECT_TRUE(snapshot(dir.path()) == before) << "something was left behind";
      EXPECT_FALSE(fs::exists(dir.path() / "new"));
    }
  }
}

// A staging folder left by a render that was killed is removed by the next render there.
TEST(SceneCommandLine, KilledRendersStagingIsRemovedByTheNext) {
  ScratchDir dir;
  const fs::path out = dir.path() / "out";
  fs::create_directory(out);
  earlierrender(out);
  const pid_t gone = fork();
  if (gone == 0) {
    _exit(0);
  }
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const fs::path stale = out / (".imggrayscene-staging-" + std::to_string(gone) + "-Ab12Cd");
  fs::create_directories(stale / "frames");
  std::ofstream(stale / "frames" / "imggray01.png") << "half written";
  ASSERT_EQ(runin(dir.path(), {"render", "1-2", "out"}).status, 0);
  EXPECT_FALSE(fs::exists(stale));
}

// Two renders into one folder at once: the second, started once the first has written files
// into its staging folder, leaves that folder alone (its process still runs), and both succeed;
// the first, which ends last, leaves its render there whole.
TEST(SceneCommandLine, TwoRendersIntoOneFolderAtOnce) {
  ScratchDir dir;
  const fs::path out = dir.path() / "out";
  fs::create_directory(out);
  // The first render's staging folder, once it holds its first frame.
  const auto staging = [&] {
    std::error_code error;
    const fs::directory_iterator entries(out, error);
    return std::any_of(begin(entries), end(entries), [&](const fs::directory_entry& entry) {
      return entry.path().filename().string().starts_with(".imggrayscene-staging-") &&
             fs::exists(entry.path() / "frames" / "imggray01.png", error);
    });
  };
  Outcome first;
  std::thread firstrender([&] {
    first = runin(dir.path(), {"render", "--size", "640x480", "1-60", "out"});
  });
  for (int wait = 0; wait < 6000 && !staging(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool overlapped = staging();
  const Outcome second = runin(dir.path(), {"render", "1-2", "out"});
  firstrender.join();
  ASSERT_TRUE(overlapped) << "the first render never began to write";
  EXPECT_EQ(second.status, 0) << second.err;
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(fs::exists(out / "frames" / "imggray60.png"));
  EXPECT_EQ(runin(dir.path(), {"score", "boxes", "out/mot/gt/gt.txt"}).status, 0);
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".imggrayscene-staging-"))
        << entry.path() << " left behind";
  }
}

// Frames go to the cores, and their bytes do not depend on how many: a render on one thread
// and on several write the same files, and scores are the same.
TEST(SceneCommandLine, ThreadsChangeNoByte) {
  ScratchDir dir;
  for (const char* threads : {"1", "3", "16"}) {
    const Outcome outcome =
        runin(dir.path(), {"render", "--threads", threads, "1-20", std::string("t") + threads});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }
  const auto one = snapshot(dir.path() / "t1");
  EXPECT_EQ(one.size(), 20U * 6 + 19 * 6 + 6) << "frames 1 to 20";
  EXPECT_TRUE(snapshot(dir.path() / "t3") == one) << "3 threads";
  EXPECT_TRUE(snapshot(dir.path() / "t16") == one) << "16 threads";
  std::vector<std::string> masks{"score", "masks", "--csv"};
  const auto names = fileswithin(dir.path() / "t1" / "masks", "");
  std::transform(names.begin(), names.end(), std::back_inserter(masks),
                 [](const std::string& name) { return "t1/masks/" + name; });
  auto onethread = masks;
  onethread.insert(onethread.begin() + 2, {"--threads", "1"});
  const Outcome many = runin(dir.path(), masks);
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(runin(dir.path(), onethread).out, many.out);
}

// Progress goes to standard error where it is a terminal, frames done of all on one line (a
// batch at a time: two frames on four threads), and nowhere else.
TEST(SceneCommandLine, ProgressOnlyOnATerminal) {
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"render", "--size", "320x240", "--threads", "4", "1-6", "shown"};
  options.terminal = true;
  const Outcome shown = runprogram(imggrayscene, dir.path(), options);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "");
  EXPECT_EQ(shown.err,
            "\rimggrayscene: 2 of 6 frames\rimggrayscene: 4 of 6 frames\rimggrayscene: 6 of 6 "
            "frames\r\n");
  // A failure after some frames starts a line of its own. A file may take 400 kB: each frame's
  // files fit, the first motion field (from frame 1 to 2, 614 kB) does not.
  options.arguments = {"render", "--size", "320x240", "--threads", "1", "1-6", "failed"};
  options.limits = {{RLIMIT_FSIZE, rlim_t{400} * 1024}};
  const Outcome failed = runprogram(imggrayscene, dir.path(), options);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err.rfind("\rimggrayscene: 1 of 6 frames\r\nimggrayscene: ", 0), 0U)
      << failed.err;
  EXPECT_NE(failed.err.find("flow/01-02.flo: File too large\r\n"), std::string::npos) << failed.err;
  options.limits.clear();
  options.terminal = false;
  options.arguments = {"render", "--size", "320x240", "--threads", "2", "1-6", "quiet"};
  const Outcome quiet = runprogram(imggrayscene, dir.path(), options);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

TEST(SceneCommandLine, DoubleDashNamesAFolderStartingWithADash) {
  ScratchDir dir;
  const Outcome outcome = runin(dir.path(), {"render", "--", "1-2", "-dashed"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(dir.path() / "-dashed" / "raw" / "imggray02_uint.bin"));
}

}  // namespace
