// End-to-end tests of imggraybin: the built program run in scratch folders, its files, messages
// and exit status compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"
#include "widevalues.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

struct OutputFile {
  const char* name;
  int frame;
  bool words;  // 32-bit little-endian words; otherwise one byte per pixel
};

// The ten files, in the order the program writes them.
constexpr std::array<OutputFile, 10> outputs{{
    {"imggray21_uint.bin", 21, true},
    {"imggray22_uint.bin", 22, true},
    {"imggray23_uint.bin", 23, true},
    {"imggray24_uint.bin", 24, true},
    {"imggray25_uint.bin", 25, true},
    {"imggray21_uchar.bin", 21, false},
    {"imggray22_uchar.bin", 22, false},
    {"imggray23_uchar.bin", 23, false},
    {"imggray24_char.bin", 24, false},
    {"imggray25_char.bin", 25, false},
}};

// What a file must hold, from the element values of its frame.
template <typename Element>
Bytes encode(const OutputFile& file, Element element) {
  Bytes bytes;
  for (std::uint32_t i = 0; i < imggraycount; ++i) {
    const std::uint32_t value = element(file.frame, i);
    bytes.push_back(static_cast<unsigned char>(value));
    if (file.words) {
      bytes.push_back(static_cast<unsigned char>(value >> 8));
      bytes.push_back(static_cast<unsigned char>(value >> 16));
      bytes.push_back(static_cast<unsigned char>(value >> 24));
    }
  }
  return bytes;
}

Bytes expected(const OutputFile& file) {
  return encode(file, [](int frame, std::uint32_t i) { return framenumbered(frame).table[i]; });
}

const fs::path imggraybin = IMGGRAYBIN_PATH;
const fs::path imggraybinwide = IMGGRAYBIN_WIDE_PATH;

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::set<std::string> allnames() {
  std::set<std::string> names;
  for (const OutputFile& file : outputs) {
    names.insert(file.name);
  }
  return names;
}

void writefile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string seedtext(const OutputFile& file) {
  return std::string("left from an earlier run: ") + file.name + "\n";
}

void expectcomplete(const fs::path& dir, const OutputFile& file) {
  EXPECT_EQ(readbytes(dir / file.name), expected(file)) << file.name << " is not complete";
}

TEST(ExportRun, CleanRunWritesTheTenFilesAndNothingElseSilently) {
  ScratchDir dir;
  const Outcome outcome = runprogram(imggraybin, dir.path());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(listing(dir.path()), allnames());
  for (const OutputFile& file : outputs) {
    EXPECT_EQ(fs::file_size(dir.path() / file.name), file.words ? 76800U : 19200U) << file.name;
    expectcomplete(dir.path(), file);
  }
}

// One write call per file, each the whole file, as the design has it: the byte files gather
// their one-byte writes in a buffer of a whole file. strace counts every call that writes.
TEST(ExportRun, WritesEachFileInOneCall) {
  const fs::path strace = STRACE_PATH;
  if (strace.empty()) {
    GTEST_SKIP() << "strace was not found when configuring (Debian package strace)";
  }
  ScratchDir dir;
  ScratchDir logdir;
  const fs::path log = logdir.path() / "writes";
  RunOptions options;
  // Under AddressSanitizer, its leak check cannot run under ptrace: leave it to the other tests.
  options.arguments = {"-f",
                       "-E",
                       "ASAN_OPTIONS=detect_leaks=0",
                       "-qq",
                       "-e",
                       "trace=write,writev,pwrite64,pwritev,pwritev2",
                       "-e",
                       "signal=none",
                       "-o",
                       log.string(),
                       imggraybin.string()};
  const Outcome outcome = runprogram(strace, dir.path(), options);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::ifstream calls(log);
  std::vector<std::string> sizes;
  for (std::string line; std::getline(calls, line);) {
    sizes.push_back(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_EQ(sizes, (std::vector<std::string>{"76800", "76800", "76800", "76800", "76800", "19200",
                                             "19200", "19200", "19200", "19200"}))
      << "the sizes of the write calls, in order";
}

TEST(ExportRun, ByteFileIsTheLowByteOfEachWordOfItsWordFile) {
  ScratchDir dir;
  ASSERT_EQ(runprogram(imggraybin, dir.path()).status, 0);
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(outputs[k + 5].name);
    const Bytes words = readbytes(dir.path() / outputs[k].name);
    const Bytes bytes = readbytes(dir.path() / outputs[k + 5].name);
    ASSERT_EQ(words.size(), 4 * bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      ASSERT_EQ(bytes[i], words[4 * i]) << "pixel " << i;
      ASSERT_EQ(words[4 * i + 1] | words[4 * i + 2] | words[4 * i + 3], 0) << "pixel " << i;
    }
  }
}

// A build over tables whose elements use all 32 bits: the word files keep every bit, least
// significant byte first; the byte files keep the value modulo 256.
TEST(ExportRun, ElementsAbove255AreWrittenWholeAndAsTheirLowByte) {
  ScratchDir dir;
  ASSERT_EQ(runprogram(imggraybinwide, dir.path()).status, 0);
  for (const OutputFile& file : outputs) {
    EXPECT_EQ(readbytes(dir.path() / file.name), encode(file,
                                                        [](int frame, std::uint32_t i) {
                                                          return widevalue(
                                                              static_cast<std::uint32_t>(frame), i);
                                                        }))
        << file.name;
  }
}

TEST(ExportRun, ArgumentsChangeNothing) {
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"--help", "-o", "/", "", "imggray21_uint.bin", "--version"};
  const Outcome outcome = runprogram(imggraybin, dir.path(), options);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(listing(dir.path()), allnames());
  for (const OutputFile& file : outputs) {
    expectcomplete(dir.path(), file);
  }
}

TEST(ExportRun, LongerFilesOfTheSameNamesAreTruncated) {
  ScratchDir dir;
  for (const OutputFile& file : outputs) {
    writefile(dir.path() / file.name, std::string(200000, '\xAA'));
  }
  ASSERT_EQ(runprogram(imggraybin, dir.path()).status, 0);
  for (const OutputFile& file : outputs) {
    expectcomplete(dir.path(), file);
  }
}

TEST(ExportRun, TwoRunsWriteIdenticalFiles) {
  ScratchDir first;
  ScratchDir second;
  ASSERT_EQ(runprogram(imggraybin, first.path()).status, 0);
  ASSERT_EQ(runprogram(imggraybin, second.path()).status, 0);
  for (const OutputFile& file : outputs) {
    EXPECT_EQ(readbytes(first.path() / file.name), readbytes(second.path() / file.name))
        << file.name;
  }
}

TEST(ExportRun, NoFileCanBeCreatedEndsAtTheFirstOpen) {
  ScratchDir parent;
  const fs::path gone = parent.path() / "removed";
  fs::create_directory(gone);
  RunOptions options;
  options.removeworkdir = true;
  const Outcome outcome = runprogram(imggraybin, gone, options);
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "imggray21_uint.bin open failed\n");
  EXPECT_EQ(outcome.err.size(), 31U);
  EXPECT_TRUE(listing(parent.path()).empty()) << "nothing may be created anywhere else";
}

// ---------------------------------------------------------------------------------------------
// A failure at one file: the message names it, earlier files are complete, later files keep what
// they held from an earlier run, and no other file appears.

enum class Fault { open, write };

const char* describe(Fault fault) { return fault == Fault::open ? "open" : "write"; }

// Fills the files after `failing` with text from an earlier run, to see that they are not touched.
void seedafter(const fs::path& dir, std::size_t failing) {
  for (std::size_t k = failing + 1; k < outputs.size(); ++k) {
    writefile(dir / outputs[k].name, seedtext(outputs[k]));
  }
}

void expectstoppedat(const fs::path& dir, const Outcome& outcome, std::size_t failing,
                     Fault fault) {
  EXPECT_EQ(outcome.signal, 0) << "killed by a signal";
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, std::string(outputs[failing].name) + " " + describe(fault) + " failed\n");
  for (std::size_t k = 0; k < failing; ++k) {
    expectcomplete(dir, outputs[k]);
  }
  for (std::size_t k = failing + 1; k < outputs.size(); ++k) {
    const std::string seed = seedtext(outputs[k]);
    EXPECT_EQ(readbytes(dir / outputs[k].name), Bytes(seed.begin(), seed.end()))
        << outputs[k].name << " was touched";
  }
  const std::set<std::string> names = listing(dir);
  const std::set<std::string> ours = allnames();
  EXPECT_TRUE(std::includes(ours.begin(), ours.end(), names.begin(), names.end()))
      << "no other file may appear";
}

struct FailureCase {
  Fault fault;
  std::size_t failing;  // index into outputs
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << outputs[c.failing].name << ' ' << describe(c.fault);
}

class FailureAtOneFile : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureAtOneFile, ReportsItStopsAndLeavesTheRestAlone) {
  const FailureCase& c = GetParam();
  ScratchDir dir;
  const fs::path blocker = dir.path() / outputs[c.failing].name;
  if (c.fault == Fault::open) {
    fs::create_directory(blocker);  // no one, not even root, opens a folder for writing
  } else {
    fs::create_symlink("/dev/full", blocker);  // opens, but every write fails: no space
  }
  seedafter(dir.path(), c.failing);

  const Outcome outcome = runprogram(imggraybin, dir.path());

  expectstoppedat(dir.path(), outcome, c.failing, c.fault);
  EXPECT_TRUE(fs::exists(fs::symlink_status(blocker))) << "the blocker is gone";
}

std::vector<FailureCase> everyfileandfault() {
  std::vector<FailureCase> cases;
  for (const Fault fault : {Fault::open, Fault::write}) {
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      cases.push_back({fault, k});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FailureAtOneFile, testing::ValuesIn(everyfileandfault()),
                         [](const auto& test) {
                           std::string name = std::string(describe(test.param.fault)) + "_" +
                                              outputs[test.param.failing].name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// ---------------------------------------------------------------------------------------------
// Limits a user's shell sets with ulimit. A file-size limit below a file's size is a full disk
// by another name: the write fails and is reported, it does not kill the run. One descriptor
// beyond the standard three is enough, since each file is closed before the next is opened.
// (The limits hold for the captured standard error too, a file here: keep room for the message.)

constexpr std::size_t nofailure = outputs.size();

struct LimitCase {
  const char* name;
  RunOptions::Limit limit;
  std::size_t failing;  // index into outputs, or nofailure
  Fault fault;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class UnderLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(UnderLimit, EndsAsTheLimitAllows) {
  const LimitCase& c = GetParam();
  ScratchDir dir;
  if (c.failing != nofailure) {
    seedafter(dir.path(), c.failing);
  }
  RunOptions options;
  options.limits = {c.limit};

  const Outcome outcome = runprogram(imggraybin, dir.path(), options);

  if (c.failing == nofailure) {
    EXPECT_EQ(outcome.signal, 0) << "killed by a signal";
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(listing(dir.path()), allnames());
    for (const OutputFile& file : outputs) {
      expectcomplete(dir.path(), file);
    }
  } else {
    expectstoppedat(dir.path(), outcome, c.failing, c.fault);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ulimit, UnderLimit,
    testing::Values(
        // ulimit -f 50: 51,200 bytes, less than a word file
        LimitCase{"filesize_50KiB", {RLIMIT_FSIZE, rlim_t{50} * 1024}, 0, Fault::write},
        // one byte short of a word file, and exactly one: reaching the limit is not passing it
        LimitCase{"filesize_76799", {RLIMIT_FSIZE, 76799}, 0, Fault::write},
        LimitCase{"filesize_76800", {RLIMIT_FSIZE, 76800}, nofailure, Fault::write},
        // ulimit -n 4: standard input, output, error and one file
        LimitCase{"descriptors_4", {RLIMIT_NOFILE, 4}, nofailure, Fault::open}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
