// imggrayscene dataset, end to end on the built program: the benchmark folder's layout (as
// TrackEval reads it) with each sequence's truth scoring perfectly; shards that together write
// what one run writes; a stopped run resumed to the same bytes, complete sequences kept and a
// partial one replaced; and what it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;

Outcome run(const fs::path& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  return runprogram(imggrayscene, dir, options);
}

std::string readtext(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file under `sub` of `a` equals the same file of `b` (pictures pixel for pixel, the rest
// byte for byte); "" or the first that differs.
std::string treediffers(const fs::path& a, const fs::path& b, const fs::path& sub = "") {
  const std::set<std::string> files = fileswithin(a, sub);
  if (files != fileswithin(b, sub)) {
    return "the files differ under " + sub.string();
  }
  for (const std::string& file : files) {
    const std::string why = whatdiffers(a / file, b / file);
    if (!why.empty()) {
      std::string said = file;
      said += ": ";
      said += why;
      return said;
    }
  }
  return "";
}

const std::vector<std::string> small{"dataset", "--seeds", "3-7", "--frames", "1-4"};

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The benchmark folder: the record, the seqmap of every sequence, and each sequence a render with
// the tracking sequence at its top, whose own files score perfectly against it.
TEST(Dataset, LaysOutABenchmarkFolderOfScoredSequences) {
  ScratchDir dir;
  const Outcome outcome = run(dir.path(), with(small, {"--size", "164x123", "out"}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const fs::path out = dir.path() / "out";
  EXPECT_EQ(readtext(out / "dataset.txt"), "dataset --seeds 3-7 --frames 1-4 --size 164x123\n");
  EXPECT_EQ(readtext(out / "seqmaps" / "train.txt"),
            "name\nroad-0000000003\nroad-0000000004\nroad-0000000005\nroad-0000000006\n"
            "road-0000000007\n");
  std::set<std::string> sequences;
  for (const auto& entry : fs::directory_iterator(out / "train")) {
    sequences.insert(entry.path().filename().string());
  }
  EXPECT_EQ(sequences,
            (std::set<std::string>{"road-0000000003", "road-0000000004", "road-0000000005",
                                   "road-0000000006", "road-0000000007"}));
  const fs::path sequence = out / "train" / "road-0000000005";
  for (const char* file : {"seqinfo.ini", "gt/gt.txt", "img1/000001.png", "img1/000004.png",
                           "masks/gt000004.png", "flow/03-04.flo", "scene.json"}) {
    EXPECT_TRUE(fs::is_regular_file(sequence / file)) << file;
  }
  EXPECT_FALSE(fs::exists(sequence / "mot"));
  EXPECT_NE(readtext(sequence / "seqinfo.ini").find("seqLength=4\n"), std::string::npos);
  EXPECT_NE(
      readtext(sequence / ".imggrayscene-render").find("render 1-4 --size 164x123 --seed 5\n"),
      std::string::npos);
  const Outcome boxes = run(dir.path(), {"score", "boxes", "--csv", "--truth", sequence.string(),
                                         (sequence / "gt" / "gt.txt").string()});
  ASSERT_EQ(boxes.status, 0) << boxes.err;
  EXPECT_EQ(pooled(boxes.out)["hota"], "1.000000");
  const Outcome masks = run(dir.path(), {"score", "masks", "--csv", "--truth", sequence.string(),
                                         (sequence / "masks").string() + "/gt000001.png",
                                         (sequence / "masks").string() + "/gt000002.png",
                                         (sequence / "masks").string() + "/gt000003.png",
                                         (sequence / "masks").string() + "/gt000004.png"});
  ASSERT_EQ(masks.status, 0) << masks.err;
  EXPECT_EQ(pooled(masks.out)["fn"], "0");
  // Each sequence is its seed's render, byte for byte.
  const Outcome render =
      run(dir.path(), {"render", "--seed", "5", "--size", "164x123", "1-4", "single"});
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(treediffers(dir.path() / "single", sequence, "masks"), "");
  EXPECT_EQ(whatdiffers(dir.path() / "single" / "mot" / "gt" / "gt.txt", sequence / "gt/gt.txt"),
            "");
}

// Shards, whether they share a folder or each writes its own, together write the dataset one run
// writes, byte for byte.
TEST(Dataset, ShardsTogetherWriteTheWholeDataset) {
  ScratchDir dir;
  ASSERT_EQ(run(dir.path(), with(small, {"whole"})).status, 0);
  for (const char* shard : {"2/2", "1/2"}) {
    const Outcome outcome = run(dir.path(), with(small, {"--shard", shard, "shared"}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }
  EXPECT_EQ(treediffers(dir.path() / "whole", dir.path() / "shared"), "");
  // Three machines, three folders: each holds its own seeds (3 and 6; 4 and 7; 5) and the same
  // record and seqmap.
  const std::vector<std::set<std::string>> seeds{{"road-0000000003", "road-0000000006"},
                                                 {"road-0000000004", "road-0000000007"},
                                                 {"road-0000000005"}};
  for (int k = 1; k <= 3; ++k) {
    const std::string name = "machine" + std::to_string(k);
    const Outcome outcome =
        run(dir.path(), with(small, {"--shard=" + std::to_string(k) + "/3", name}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir.path() / name / "train")) {
      written.insert(entry.path().filename().string());
      EXPECT_EQ(treediffers(entry.path(), dir.path() / "whole" / "train" / entry.path().filename()),
                "");
    }
    EXPECT_EQ(written, seeds[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(treediffers(dir.path() / name, dir.path() / "whole", "seqmaps"), "");
    EXPECT_EQ(whatdiffers(dir.path() / name / "dataset.txt", dir.path() / "whole" / "dataset.txt"),
              "");
  }
}

// A run stopped by a signal leaves complete sequences and nothing partial; run again, it keeps
// them (the same files, not written again), replaces a partial folder a killed run left, and ends
// with the bytes of an unbroken run.
TEST(Dataset, AStoppedRunResumesToTheSameBytes) {
  ScratchDir dir;
  // Long enough that the signal comes while a later sequence is being written.
  const std::vector<std::string> longer{"dataset", "--seeds", "3-7", "--frames", "1-25"};
  ASSERT_EQ(run(dir.path(), with(longer, {"whole"})).status, 0);
  const fs::path first = dir.path() / "out" / "train" / "road-0000000003";
  RunOptions stopped;
  stopped.arguments = with(longer, {"out"});
  stopped.interrupt = RunOptions::Interrupt{SIGINT, [&] { return fs::exists(first); }};
  const Outcome outcome = runprogram(imggrayscene, dir.path(), stopped);
  ASSERT_EQ(outcome.signal, SIGINT) << outcome.status << outcome.err;
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path() / "out" / "train")) {
    left.insert(entry.path().filename().string());
  }
  ASSERT_TRUE(left.contains("road-0000000003"));
  EXPECT_LT(left.size(), 5U);
  for (const std::string& name : left) {
    EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
  }
  // A killed run's partial folder, and the inode of a complete sequence's file.
  const fs::path partial = dir.path() / "out" / "train" / ".road-0000000007.partial";
  fs::create_directories(partial / "frames");
  std::ofstream(partial / "frames" / "junk.png") << "not a picture";
  struct stat before {};
  ASSERT_EQ(stat((first / "gt" / "gt.txt").c_str(), &before), 0);
  const Outcome resumed = run(dir.path(), with(longer, {"out"}));
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  struct stat after {};
  ASSERT_EQ(stat((first / "gt" / "gt.txt").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "a complete sequence was written again";
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_EQ(treediffers(dir.path() / "whole", dir.path() / "out"), "");
}

// On a terminal, progress: the shard's sequences done of all, and how many a second, on one line
// ended when all are done; elsewhere nothing.
TEST(Dataset, ShowsItsProgressOnATerminal) {
  ScratchDir dir;
  RunOptions options;
  options.arguments = with(small, {"--shard", "1/2", "shown"});
  options.terminal = true;
  const Outcome shown = runprogram(imggrayscene, dir.path(), options);
  ASSERT_EQ(shown.status, 0) << shown.err;
  for (const char* step :
       {"\rimggrayscene: 1 of 3 sequences, ", "\rimggrayscene: 2 of 3 sequences, ",
        "\rimggrayscene: 3 of 3 sequences, "}) {
    EXPECT_NE(shown.err.find(step), std::string::npos) << shown.err;
  }
  EXPECT_NE(shown.err.find(" a second"), std::string::npos) << shown.err;
  EXPECT_TRUE(shown.err.ends_with(" a second\r\n")) << shown.err;
  const Outcome quiet = run(dir.path(), with(small, {"--shard", "1/2", "quiet"}));
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

// What dataset refuses: with status 2 and the reason, nothing written; a folder holding a dataset
// of other options with status 1, naming its record.
TEST(Dataset, RefusesWhatIsNotADataset) {
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"dataset", "out"}, "dataset needs --seeds A-B"},
      {{"dataset", "--seeds", "0-3", "out"}, "--seeds takes A-B, 1 <= A <= B <= 4294967295"},
      {{"dataset", "--seeds", "5-2", "out"}, "not '5-2'"},
      {{"dataset", "--seeds", "1-4294967296", "out"}, "not '1-4294967296'"},
      {{"dataset", "--seeds", "1-3", "--shard", "0/2", "out"}, "--shard takes K/N, 1 <= K <= N"},
      {{"dataset", "--seeds", "1-3", "--shard", "3/2", "out"}, "not '3/2'"},
      {{"dataset", "--seeds", "1-3", "--seed", "4", "out"}, "not --seed"},
      {{"dataset", "--seeds", "1-3", "--condition", "traffic", "out"},
       "condition traffic is the pass's van"},
      {{"dataset", "--seeds", "1-3", "--frames", "1-10001", "out"}, "bad --frames '1-10001'"},
      {{"dataset", "--seeds", "1-3"}, "missing argument"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const Outcome outcome = run(dir.path(), c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.said << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out")) << c.said;
  }
  ScratchDir dir;
  ASSERT_EQ(run(dir.path(), with(small, {"out"})).status, 0);
  const Outcome other = run(dir.path(), {"dataset", "--seeds", "3-7", "--frames", "1-5", "out"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err,
            "imggrayscene: out/dataset.txt: holds a dataset of other options, "
            "'dataset --seeds 3-7 --frames 1-4 --size 160x120'\n");
}

}  // namespace
