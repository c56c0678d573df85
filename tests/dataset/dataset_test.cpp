// imggrayscene dataset, end to end on the built program: the benchmark folder's layout (as
// TrackEval reads it) with each sequence's truth scoring perfectly; shards that together write
// what one run writes; a stopped run resumed to the same bytes, complete sequences kept and a
// partial one replaced; and what it refuses. Then a dataset scored as one benchmark: a row per
// sequence and the combined row as each benchmark combines its sequences, and what it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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

Outcome run(const fs::path& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  return runprogram(imggrayscene, dir, options);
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
  // Named as its folder, as MOTChallenge's sequences are.
  EXPECT_NE(readtext(sequence / "seqinfo.ini").find("\nname=road-0000000005\n"), std::string::npos);
  EXPECT_NE(readtext(sequence / ".imggrayscene-render")
                .find("render 1-4 --size 164x123 --seed 5 --scene-version 6\n"),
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

// A dataset of one seed, and one of the largest seed alone: a range whose ends are one seed.
TEST(Dataset, OfOneSeed) {
  ScratchDir dir;
  for (const char* seeds : {"7-7", "4294967295-4294967295"}) {
    const std::string out = std::string("one-") + seeds;
    const Outcome outcome = run(dir.path(), {"dataset", "--seeds", seeds, "--frames", "1-2", out});
    ASSERT_EQ(outcome.status, 0) << seeds << ": " << outcome.err;
    const std::string last = std::string(seeds).substr(std::string(seeds).find('-') + 1);
    EXPECT_EQ(readtext(dir.path() / out / "seqmaps" / "train.txt"),
              "name\nroad-" + std::string(10 - last.size(), '0') + last + "\n");
  }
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

// A finished dataset is checked file by file against each sequence's manifest (each file's size
// and CRC-32 as written, the record its seed's under the dataset's options): `verify` names
// every damaged file (status 1), `score --truth` refuses the dataset naming one (status 2), and
// `dataset` again renders each damaged sequence anew, saying so, to the bytes of a clean run.
TEST(Dataset, DamageIsFoundAndRepaired) {
  ScratchDir dir;
  const std::vector<std::string> made{"dataset", "--seeds", "3-4", "--frames", "1-4"};
  ASSERT_EQ(runshared(imggrayscene, dir.path(), made, "whole").status, 0);
  const std::string sequence = "out/train/road-0000000003";
  const struct {
    std::string what;
    std::string file;  // under the sequence
    std::function<void(const fs::path& file)> spoil;
    std::string said;   // by verify, after the file's path
    bool scorerefuses;  // score reads gt.txt and checks the others' sizes
  } cases[] = {
      {"an emptied gt.txt", "gt/gt.txt",
       [](const fs::path& file) { std::ofstream(file, std::ios::trunc).flush(); },
       ": 0 bytes, not the ", true},
      {"a frame cut to 100 bytes", "frames/imggray02.png",
       [](const fs::path& file) { fs::resize_file(file, 100); }, ": 100 bytes, not the ", true},
      {"a field deleted", "flow/01-02.flo", [](const fs::path& file) { fs::remove(file); },
       ": missing", true},
      {"a box edited in place", "gt/gt.txt",
       [](const fs::path& file) {
         std::string text = readtext(file);
         text[0] = text[0] == '1' ? '2' : '1';
         std::ofstream(file, std::ios::binary) << text;
       },
       ": its bytes differ from those written (CRC-32)", true},
      {"a label edited in place", "masks/gt000002.png",
       [](const fs::path& file) {
         std::string bytes = readtext(file);
         bytes[60] = static_cast<char>(~bytes[60]);
         std::ofstream(file, std::ios::binary) << bytes;
       },
       ": its bytes differ from those written (CRC-32)", false},
      {"a record of another seed", ".imggrayscene-render",
       [](const fs::path& file) {
         std::string text = readtext(file);
         text.replace(text.find("--seed 3"), 8, "--seed 9");
         std::ofstream(file, std::ios::binary) << text;
       },
       ": records 'render 1-4 --size 160x120 --seed 9 --scene-version 6', not 'render 1-4 --size "
       "160x120 --seed 3 --scene-version 6'",
       true},
      {"a record of another scene version", ".imggrayscene-render",
       [](const fs::path& file) {
         std::string text = readtext(file);
         text.replace(text.find("--scene-version 6"), 17, "--scene-version 1");
         std::ofstream(file, std::ios::binary) << text;
       },
       ": records 'render 1-4 --size 160x120 --seed 3 --scene-version 1', not 'render 1-4 --size "
       "160x120 --seed 3 --scene-version 6'",
       true},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.path() / "out");
    fs::copy(dir.path() / "whole", dir.path() / "out", fs::copy_options::recursive);
    c.spoil(dir.path() / sequence / c.file);
    const Outcome verified = run(dir.path(), {"verify", "out"});
    EXPECT_EQ(verified.status, 1) << c.what;
    EXPECT_NE(verified.err.find("imggrayscene: " + sequence + "/" + c.file + c.said),
              std::string::npos)
        << c.what << ": " << verified.err;
    EXPECT_NE(verified.err.find("imggrayscene: out: 1 file is not as written\n"), std::string::npos)
        << c.what << ": " << verified.err;
    // Results that are the truth's own boxes: scored perfectly unless the truth is refused.
    fs::create_directories(dir.path() / "results");
    for (const char* name : {"road-0000000003", "road-0000000004"}) {
      fs::copy_file(dir.path() / "whole" / "train" / name / "gt" / "gt.txt",
                    dir.path() / "results" / (std::string(name) + ".txt"),
                    fs::copy_options::overwrite_existing);
    }
    const Outcome scored = run(dir.path(), {"score", "boxes", "--truth", "out", "results"});
    if (c.scorerefuses) {
      EXPECT_EQ(scored.status, 2) << c.what << ": " << scored.err;
      EXPECT_NE(scored.err.find(sequence + "/" + c.file + c.said), std::string::npos)
          << c.what << ": " << scored.err;
      EXPECT_NE(scored.err.find("; the truth is not as it was written: imggrayscene verify out"),
                std::string::npos)
          << c.what << ": " << scored.err;
    } else {
      EXPECT_EQ(scored.status, 0) << c.what << ": " << scored.err;
    }
    const Outcome repaired = run(dir.path(), with(made, {"out"}));
    EXPECT_EQ(repaired.status, 0) << c.what << ": " << repaired.err;
    EXPECT_NE(repaired.err.find("imggrayscene: " + sequence +
                                ": not as written, rendered again: " + c.file + c.said),
              std::string::npos)
        << c.what << ": " << repaired.err;
    EXPECT_EQ(treediffers(dir.path() / "whole", dir.path() / "out"), "") << c.what;
    const Outcome clean = run(dir.path(), {"verify", "out"});
    EXPECT_EQ(clean.status, 0) << c.what << ": " << clean.err;
    EXPECT_EQ(clean.out, "out: every file as written\n") << c.what;
  }
}

// A dataset an earlier imggrayscene made, whose records do not name the scene version, holds
// the first scenes (scene version 1), which this one no longer draws: verify and score name each
// record as not the dataset's of this version (naming both), score refuses its truth, and a run
// of the same options renders its sequences again, of this version.
TEST(Dataset, ADatasetRecordedBeforeSceneVersionsIsRenderedAgain) {
  ScratchDir dir;
  const std::vector<std::string> made{"dataset", "--seeds", "3-4", "--frames", "1-4"};
  ASSERT_EQ(runshared(imggrayscene, dir.path(), made, "out").status, 0);
  fs::copy(dir.path() / "out", dir.path() / "current", fs::copy_options::recursive);
  for (const char* name : {"road-0000000003", "road-0000000004"}) {
    const fs::path manifest = dir.path() / "out" / "train" / name / ".imggrayscene-render";
    std::string text = readtext(manifest);
    const std::size_t version = text.find(" --scene-version 6\n");
    ASSERT_NE(version, std::string::npos) << text;
    text.erase(version, 18);
    std::ofstream(manifest, std::ios::binary) << text;
    fs::create_directories(dir.path() / "results");
    fs::copy_file(dir.path() / "out" / "train" / name / "gt" / "gt.txt",
                  dir.path() / "results" / (std::string(name) + ".txt"));
  }
  const Outcome verified = run(dir.path(), {"verify", "out"});
  EXPECT_EQ(verified.status, 1) << verified.err;
  EXPECT_NE(verified.err.find("road-0000000004/.imggrayscene-render: records 'render 1-4 --size "
                              "160x120 --seed 4', not 'render 1-4 --size 160x120 --seed 4 "
                              "--scene-version 6'"),
            std::string::npos)
      << verified.err;
  const Outcome scored = run(dir.path(), {"score", "boxes", "--csv", "--truth", "out", "results"});
  EXPECT_EQ(scored.status, 2);
  EXPECT_NE(scored.err.find("road-0000000003/.imggrayscene-render: records 'render 1-4 --size "
                            "160x120 --seed 3', not 'render 1-4 --size 160x120 --seed 3 "
                            "--scene-version 6'"),
            std::string::npos)
      << scored.err;
  const Outcome again = run(dir.path(), with(made, {"out"}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("road-0000000003: not as written, rendered again"), std::string::npos)
      << again.err;
  EXPECT_EQ(treediffers(dir.path() / "current", dir.path() / "out"), "");
}

// The dataset's own record and list are checked too, and a folder that is neither a render nor
// a dataset is refused.
TEST(Dataset, VerifyChecksTheRecordAndTheList) {
  ScratchDir dir;
  const std::vector<std::string> made{"dataset", "--seeds", "3-4", "--frames", "1-4"};
  ASSERT_EQ(runshared(imggrayscene, dir.path(), made, "out").status, 0);
  std::ofstream(dir.path() / "out" / "seqmaps" / "train.txt") << "name\nroad-0000000003\n";
  Outcome outcome = run(dir.path(), {"verify", "out"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("imggrayscene: out/seqmaps/train.txt: missing, or not the list of "
                             "the dataset's sequences\n"),
            std::string::npos)
      << outcome.err;
  std::ofstream(dir.path() / "out" / "dataset.txt") << "dataset --seeds 3-4 --frames 1-4\n";
  outcome = run(dir.path(), {"verify", "out"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("out/dataset.txt: missing, or not the record of a dataset\n"),
            std::string::npos)
      << outcome.err;
  fs::create_directory(dir.path() / "plain");
  outcome = run(dir.path(), {"verify", "plain"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "imggrayscene: plain: neither a render's folder (it holds no .imggrayscene-render) nor "
            "a dataset's (no dataset.txt)\n");
}

// Two runs of one shard on one folder at once (a Slurm array resubmitted while it runs): the
// second is refused with one line naming the first, which ends with the bytes of a run alone and
// takes its lock away. Runs of other shardings that meet at a sequence take turns at it, and
// together write what one run writes.
TEST(Dataset, RunsAtOnceOnOneFolder) {
  ScratchDir dir;
  const std::vector<std::string> longer{"dataset", "--seeds", "3-6", "--frames", "1-25"};
  ASSERT_EQ(runshared(imggrayscene, dir.path(), longer, "whole").status, 0);
  const fs::path lock = dir.path() / "out" / ".imggrayscene-dataset-1-of-1.lock";
  Outcome first;
  std::thread firstrun([&] { first = run(dir.path(), with(longer, {"out"})); });
  for (int wait = 0; wait < 6000 && !fs::exists(lock); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool running = fs::exists(lock);
  const Outcome second = run(dir.path(), with(longer, {"out"}));
  firstrun.join();
  ASSERT_TRUE(running) << "the first run never began";
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(
      second.err.starts_with("imggrayscene: out: shard 1/1 of this dataset is being written "
                             "by another run (imggrayscene dataset, process "))
      << second.err;
  EXPECT_TRUE(second.err.ends_with("): run it again once that one has ended\n")) << second.err;
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_EQ(treediffers(dir.path() / "whole", dir.path() / "out"), "");
  // The whole dataset and its second half at once.
  Outcome whole;
  Outcome half;
  std::thread wholerun([&] { whole = run(dir.path(), with(longer, {"both"})); });
  half = run(dir.path(), with(longer, {"--shard", "2/2", "both"}));
  wholerun.join();
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(half.status, 0) << half.err;
  EXPECT_EQ(treediffers(dir.path() / "whole", dir.path() / "both"), "");
  EXPECT_EQ(run(dir.path(), {"verify", "both"}).status, 0);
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
      // A million seeds at most: the whole range, even sharded, would not fit in memory.
      {{"dataset", "--seeds", "1-4294967295", "--shard", "1/65535", "out"},
       "at most 1000000 seeds (a sequence each), not '1-4294967295'"},
      {{"dataset", "--seeds", "5-1000005", "out"}, "not '5-1000005'"},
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

// With KITTI's layout, the dataset's top is a ground-truth folder for TrackEval's Kitti2DBox as
// it is: label_02/SEQ.txt and image_02/SEQ/ of every sequence (SEQ the seed's ten digits), links
// to the sequence's own kitti/, and the seqmap KITTI's reader takes. A shard gathers its own
// sequences; a link removed is made again by the next run.
TEST(Dataset, GathersKittisLayoutAtItsTop) {
  ScratchDir dir;
  const std::vector<std::string> kitti{"dataset", "--seeds",  "3-5",   "--frames",
                                       "2-4",     "--layout", "kitti", "--shard"};
  ASSERT_EQ(run(dir.path(), with(kitti, {"2/2", "out"})).status, 0);
  const fs::path out = dir.path() / "out";
  EXPECT_TRUE(fs::exists(out / "label_02" / "0000000004.txt"));
  EXPECT_FALSE(fs::exists(out / "label_02" / "0000000003.txt")) << "another shard's sequence";
  ASSERT_EQ(run(dir.path(), with(kitti, {"1/2", "out"})).status, 0);
  EXPECT_EQ(readtext(out / "evaluate_tracking.seqmap.training"),
            "0000000003 empty 000000 000003\n0000000004 empty 000000 000003\n"
            "0000000005 empty 000000 000003\n");
  fs::remove(out / "label_02" / "0000000005.txt");
  ASSERT_EQ(run(dir.path(), with(kitti, {"1/1", "out"})).status, 0);
  for (const char* seed : {"3", "4", "5"}) {
    const std::string name = std::string("000000000") + seed;
    const fs::path own = out / "train" / ("road-" + name) / "kitti";
    ASSERT_TRUE(fs::is_symlink(out / "label_02" / (name + ".txt"))) << name;
    EXPECT_EQ(readtext(out / "label_02" / (name + ".txt")),
              readtext(own / "label_02" / "0000.txt"));
    EXPECT_EQ(fileswithin(out / "image_02" / name, ""), fileswithin(own / "image_02" / "0000", ""))
        << name;
    EXPECT_EQ(fileswithin(out / "image_02" / name, "").size(), 3U) << name;
  }
  const Outcome verified = run(dir.path(), {"verify", "out"});
  EXPECT_EQ(verified.status, 0) << verified.err;
}

// A dataset grows to more seeds of the same options: its sequences are kept, the new ones added,
// and its record and list become those of the larger range, as a run of that range writes them.
// A range that leaves out some of its seeds is another dataset.
TEST(Dataset, GrowsToMoreSeeds) {
  ScratchDir dir;
  ASSERT_EQ(run(dir.path(), {"dataset", "--seeds", "4-5", "--frames", "1-3", "grown"}).status, 0);
  const fs::path kept = dir.path() / "grown" / "train" / "road-0000000004" / "frames";
  const auto written = fs::last_write_time(kept);
  const Outcome grown = run(dir.path(), {"dataset", "--seeds", "3-6", "--frames", "1-3", "grown"});
  ASSERT_EQ(grown.status, 0) << grown.err;
  ASSERT_EQ(run(dir.path(), {"dataset", "--seeds", "3-6", "--frames", "1-3", "whole"}).status, 0);
  EXPECT_EQ(treediffers(dir.path() / "grown", dir.path() / "whole"), "");
  EXPECT_EQ(fs::last_write_time(kept), written) << "a sequence of the smaller range rendered again";
  for (const char* seeds : {"4-6", "2-5"}) {
    const Outcome other =
        run(dir.path(), {"dataset", "--seeds", seeds, "--frames", "1-3", "grown"});
    EXPECT_EQ(other.status, 1) << seeds;
    EXPECT_NE(other.err.find("holds a dataset of other options"), std::string::npos) << other.err;
  }
  const Outcome larger = run(dir.path(), {"dataset", "--seeds", "3-7", "--frames", "1-4", "grown"});
  EXPECT_EQ(larger.status, 1) << "more seeds, but more frames too";
}

// ---------------------------------------------------------------------------------------------
// A dataset scored.

// A CSV report's rows by their first cell, each a map of column to cell.
std::map<std::string, std::map<std::string, std::string>> csvtable(const std::string& csv) {
  std::istringstream lines(csv);
  std::string header;
  std::getline(lines, header);
  std::vector<std::string> columns;
  std::istringstream names(header);
  for (std::string name; std::getline(names, name, ',');) {
    columns.push_back(name);
  }
  std::map<std::string, std::map<std::string, std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    std::map<std::string, std::string> row;
    std::string cell;
    for (const std::string& column : columns) {
      std::getline(cells, cell, ',');
      row[column] = cell;
    }
    rows[row[columns.front()]] = row;
  }
  return rows;
}

double number(const std::map<std::string, std::string>& row, const std::string& column) {
  return std::stod(row.at(column));
}

const std::string firstsequence = "road-0000000003";
const std::string secondsequence = "road-0000000004";

// Two sequences of four frames, and results for each: the first's its own truth (perfect), the
// second's wrong in a way whose combined figure differs from the mean of the two and from
// figures pooled over all frames, where the benchmark does otherwise.
class DatasetScore : public testing::Test {
 protected:
  // The dataset and the results, made once for all the suite's tests (in its first test's
  // SetUp, so that a fault there fails the test).
  void SetUp() override { ASSERT_EQ(prepared(), "") << "making the dataset and its results"; }

  static const fs::path& root() {
    static const ScratchDir scratch;
    return scratch.path();
  }

  static Outcome score(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"score"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run(root(), all);
  }

 private:
  static const std::string& prepared() {
    static const std::string failure = prepare();
    return failure;
  }

  // "" once made, or what failed.
  static std::string prepare() {
    const Outcome made = run(root(), {"dataset", "--seeds", "3-4", "--frames", "1-4", "data"});
    if (made.status != 0) {
      return made.err;
    }
    const fs::path data = root() / "data" / "train";
    // Tracks: the first sequence's true boxes; none for the second.
    fs::create_directories(root() / "boxes");
    fs::copy_file(data / firstsequence / "gt" / "gt.txt",
                  root() / "boxes" / (firstsequence + ".txt"));
    std::ofstream(root() / "boxes" / (secondsequence + ".txt")).flush();
    // Tracks of every object, without a class (as trackers write -1): each sequence's true
    // boxes.
    fs::create_directories(root() / "everything");
    for (const std::string& sequence : {firstsequence, secondsequence}) {
      std::ifstream gt(data / sequence / "gt" / "gt.txt");
      std::ofstream out(root() / "everything" / (sequence + ".txt"));
      for (std::string line; std::getline(gt, line);) {
        std::size_t end = 0;  // after the sixth field, the box's height
        for (int field = 0; field < 6; ++field) {
          end = line.find(',', end) + 1;
        }
        out << line.substr(0, end) << "1,-1,-1,-1\n";
      }
    }
    // Masks: the first sequence's true masks; for the second, masks that flag nothing.
    fs::create_directories(root() / "masks" / secondsequence);
    fs::copy(data / firstsequence / "masks", root() / "masks" / firstsequence,
             fs::copy_options::recursive);
    for (int frame = 1; frame <= 4; ++frame) {
      std::ofstream(root() / "masks" / secondsequence /
                    ("nothing" + std::to_string(frame) + ".bin"))
          << std::string(std::size_t{160} * 120, '\0');
    }
    // Fields: each sequence's true fields, the first sequence's given to the second as well.
    for (const std::string& sequence : {firstsequence, secondsequence}) {
      fs::create_directories(root() / "flow" / sequence);
      for (const auto& entry : fs::directory_iterator(data / firstsequence / "flow")) {
        if (entry.path().extension() == ".flo") {
          fs::copy_file(entry.path(), root() / "flow" / sequence / entry.path().filename());
        }
      }
    }
    // Masks that flag every shadow, the first sequence's, and none, the second's.
    fs::create_directories(root() / "shadows" / firstsequence);
    fs::copy(root() / "masks" / secondsequence, root() / "shadows" / secondsequence);
    for (int frame = 1; frame <= 4; ++frame) {
      const Png labels =
          readgray(data / firstsequence / "masks" / ("gt" + zeropadded(frame, 6) + ".png"));
      std::string mask(labels.pixels.size(), '\0');
      for (std::size_t i = 0; i < mask.size(); ++i) {
        mask[i] = labels.pixels[i] == 255 || labels.pixels[i] == 50 ? '\xff' : '\0';
      }
      std::ofstream(root() / "shadows" / firstsequence /
                    ("shadow" + std::to_string(frame) + ".bin"))
          << mask;
    }
    // What an editor, a desktop or a copy from a Mac leaves beside results: hidden files, which
    // are no results (scored, or refused as frames, they would change every figure).
    for (const fs::path& hidden :
         {root() / "masks" / ".DS_Store", root() / "masks" / firstsequence / ".bin000002.png.swp",
          root() / "masks" / secondsequence / ".nothing1.bin", root() / "flow" / ".DS_Store",
          root() / "flow" / firstsequence / "._01-02.flo"}) {
      std::ofstream(hidden) << "not a result";
    }
    return "";
  }
};

// Tracks: TrackEval sums the counts. With the second sequence's boxes all missed, DetA is the
// first's share of the true boxes at every threshold and AssA 1, so HOTA is its square root
// (the mean of the two sequences' HOTA would be 0.5), and MOTA the same share.
TEST_F(DatasetScore, CombinesTracksAsTrackEval) {
  const Outcome outcome = score({"boxes", "--csv", "--truth", "data", "boxes"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = csvtable(outcome.out);
  ASSERT_EQ(rows.size(), 3U) << outcome.out;
  const double found = number(rows.at(firstsequence), "gt");
  const double missed = number(rows.at(secondsequence), "gt");
  ASSERT_GT(missed, 0) << "the second sequence has objects in view";
  EXPECT_EQ(number(rows.at(firstsequence), "hota"), 1.0);
  EXPECT_EQ(number(rows.at(secondsequence), "hota"), 0.0);
  const auto& combined = rows.at("combined");
  EXPECT_EQ(number(combined, "gt"), found + missed);
  EXPECT_EQ(number(combined, "fn"), missed);
  EXPECT_NEAR(number(combined, "hota"), std::sqrt(found / (found + missed)), 1e-6);
  EXPECT_NEAR(number(combined, "deta"), found / (found + missed), 1e-6);
  EXPECT_EQ(number(combined, "assa"), 1.0);
  EXPECT_NEAR(number(combined, "mota"), found / (found + missed), 1e-6);
  EXPECT_EQ(number(combined, "frames"), 8);
}

// Classes: each scored apart in every sequence and combined apart, as TrackEval's
// MotChallenge2DBox scores pedestrians (the vehicles false boxes of a tracker of every object)
// and, with the classes' numbers exchanged in gt.txt, cars. The figures are TrackEval's on the
// same folders.
TEST_F(DatasetScore, CombinesEachClassApart) {
  const Outcome outcome =
      score({"boxes", "--csv", "--truth", "data", "--class", "pedestrian,car", "everything"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::istringstream lines(outcome.out);
  std::string header;
  std::getline(lines, header);
  ASSERT_EQ(header.rfind("class,sequence,", 0), 0U) << header;
  std::map<std::string, std::string> figures;  // class/sequence: hota,mota,idf1
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) {
      cells.push_back(cell);
    }
    ASSERT_EQ(cells.size(), 26U) << line;  // the class, then the boxes' 25 columns
    figures[cells[0] + "/" + cells[1]] = cells[10] + "," + cells[14] + "," + cells[16];
  }
  const std::map<std::string, std::string> trackeval{
      {"pedestrian/road-0000000003", "0.301511,-9.000000,0.166667"},
      {"pedestrian/road-0000000004", "0.000000,0.000000,0.000000"},
      {"pedestrian/combined", "0.258199,-13.000000,0.125000"},
      {"car/road-0000000003", "0.953463,0.900000,0.952381"},
      {"car/road-0000000004", "1.000000,1.000000,1.000000"},
      {"car/combined", "0.966092,0.928571,0.965517"}};
  EXPECT_EQ(figures, trackeval);
}

// Results for a sequence the seqmap does not list are not scored, and a warning names them; the
// figures are those without them.
TEST_F(DatasetScore, NamesResultsOutsideTheSeqmap) {
  const fs::path extra = root() / "extra";
  fs::create_directories(extra);
  fs::copy(root() / "boxes", extra,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(root() / "boxes" / (firstsequence + ".txt"), extra / "road-0000000009.txt",
                fs::copy_options::overwrite_existing);
  std::ofstream(extra / ".road-0000000010.txt") << "hidden, an editor's";
  const Outcome warned = score({"boxes", "--csv", "--truth", "data", "extra"});
  ASSERT_EQ(warned.status, 0) << warned.err;
  EXPECT_EQ(warned.err,
            "imggrayscene: warning: extra: not scored, as the dataset's seqmaps/train.txt lists "
            "no such sequence: road-0000000009.txt\n");
  EXPECT_EQ(warned.out, score({"boxes", "--csv", "--truth", "data", "boxes"}).out);
  const Outcome classes =
      score({"boxes", "--csv", "--truth", "data", "--class", "pedestrian,car", "extra"});
  EXPECT_EQ(classes.err, warned.err) << "said once for every class alike";
}

// Masks: the change-detection benchmark averages each statistic over the videos, so a perfect
// sequence and one that finds nothing give F-measure and recall 0.5 whatever their sizes; the
// counts are summed.
TEST_F(DatasetScore, CombinesMasksAsTheChangeDetectionBenchmark) {
  const Outcome outcome = score({"masks", "--csv", "--truth", "data", "masks"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = csvtable(outcome.out);
  EXPECT_EQ(number(rows.at(firstsequence), "f_measure"), 1.0);
  EXPECT_EQ(number(rows.at(secondsequence), "f_measure"), 0.0);
  EXPECT_EQ(rows.at(secondsequence).at("file"), "masks/" + secondsequence);
  const auto& combined = rows.at("combined");
  EXPECT_EQ(number(combined, "f_measure"), 0.5);
  EXPECT_EQ(number(combined, "recall"), 0.5);
  // The second sequence flags nothing, so it has no precision, and neither has the mean (the
  // benchmark's own code stops there, dividing by zero).
  EXPECT_EQ(rows.at(secondsequence).at("precision"), "nan");
  EXPECT_EQ(combined.at("precision"), "nan");
  EXPECT_EQ(number(combined, "tp"), number(rows.at(firstsequence), "tp"));
  EXPECT_EQ(number(combined, "fn"), number(rows.at(secondsequence), "fn"));
  EXPECT_EQ(number(combined, "frames"), 8);
}

// The shadows' false positive rate: the benchmark pools a category's shadow pixels, and a
// dataset's sequences share their conditions, so they are one category: a sequence that flags its
// every shadow and one that flags none give the first's share of the shadow pixels, not 0.5.
TEST_F(DatasetScore, PoolsTheShadowsOfACategory) {
  const Outcome outcome = score({"masks", "--csv", "--truth", "data", "shadows"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = csvtable(outcome.out);
  EXPECT_EQ(number(rows.at(firstsequence), "fpr_s"), 1.0);
  EXPECT_EQ(number(rows.at(secondsequence), "fpr_s"), 0.0);
  std::map<std::string, double> shadows;
  for (const std::string& sequence : {firstsequence, secondsequence}) {
    for (int frame = 1; frame <= 4; ++frame) {
      const Png labels = readgray(root() / "data" / "train" / sequence / "masks" /
                                  ("gt" + zeropadded(frame, 6) + ".png"));
      shadows[sequence] +=
          static_cast<double>(std::count(labels.pixels.begin(), labels.pixels.end(), 50));
    }
  }
  ASSERT_NE(shadows[firstsequence], shadows[secondsequence]) << "a share that tells";
  EXPECT_NEAR(number(rows.at("combined"), "fpr_s"),
              shadows[firstsequence] / (shadows[firstsequence] + shadows[secondsequence]), 1e-6);
}

// Fields: every pair's pixels pooled, as KITTI's and Sintel's errors are, so the combined error
// of moving pixels is the second sequence's weighted by its share of the moving pixels.
TEST_F(DatasetScore, PoolsFieldsOverEveryPair) {
  const Outcome outcome = score({"flow", "--csv", "--truth", "data", "flow"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto rows = csvtable(outcome.out);
  const auto& wrong = rows.at(secondsequence);
  EXPECT_EQ(number(rows.at(firstsequence), "aee_moving"), 0.0);
  ASSERT_GT(number(wrong, "aee_moving"), 0.1);
  const double moving = number(rows.at(firstsequence), "moving") + number(wrong, "moving");
  const auto& combined = rows.at("combined");
  EXPECT_EQ(number(combined, "moving"), moving);
  EXPECT_NEAR(number(combined, "aee_moving"),
              number(wrong, "aee_moving") * number(wrong, "moving") / moving, 2e-6);
  EXPECT_EQ(number(combined, "pairs"), number(rows.at(firstsequence), "pairs") * 2);
}

// --require holds the combined row to its threshold; --json carries it as the pooled row, with
// how many sequences and the dataset as the truth.
TEST_F(DatasetScore, RequirementsAndJsonTakeTheCombinedRow) {
  const Outcome met = score({"boxes", "--truth", "data", "--require", "mota>0.1", "boxes"});
  EXPECT_EQ(met.status, 0) << met.err;
  const Outcome missed = score({"boxes", "--truth", "data", "--require", "hota>=0.99", "boxes"});
  EXPECT_EQ(missed.status, 1);
  EXPECT_NE(missed.err.find("does not meet hota>=0.99"), std::string::npos) << missed.err;
  const Outcome json = score({"masks", "--json", "--truth", "data", "masks"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find(R"("pooled": {"sequence": "combined", "tp": )"), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"("truth": "data")"), std::string::npos);
  EXPECT_NE(json.out.find(R"("sequences": 2)"), std::string::npos);
  EXPECT_NE(json.out.find(R"({"sequence": ")" + secondsequence + R"(", )"), std::string::npos);
}

// What dataset scoring refuses, naming what is missing, before it scores anything: results that
// miss a sequence, a sequence the dataset has not rendered whole, a list of sequences that would
// lead out of the folders, and results that are not one folder.
TEST_F(DatasetScore, RefusesResultsOrADatasetThatMissASequence) {
  const struct {
    std::string what;
    std::function<void(const fs::path& copy)> spoil;
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {"a sequence without results",
       [](const fs::path& copy) { fs::remove(copy / "boxes" / (secondsequence + ".txt")); },
       {"boxes", "--truth", "data", "boxes"},
       "boxes: no results for " + secondsequence + " (a dataset's results are RESULTS/SEQ.txt"},
      {"a sequence without its folder of masks",
       [](const fs::path& copy) { fs::remove_all(copy / "masks" / firstsequence); },
       {"masks", "--truth", "data", "masks"},
       "masks: no results for " + firstsequence + " (a dataset's results are a folder RESULTS/SEQ"},
      {"a sequence not rendered whole",
       [](const fs::path& copy) {
         fs::remove(copy / "data" / "train" / secondsequence / ".imggrayscene-render");
       },
       {"boxes", "--truth", "data", "boxes"},
       "data/train: the dataset has not rendered " + secondsequence + " whole"},
      {"a list that leads out",
       [](const fs::path& copy) {
         std::ofstream(copy / "data" / "seqmaps" / "train.txt") << "name\n../../boxes\n";
       },
       {"boxes", "--truth", "data", "boxes"},
       "data/seqmaps/train.txt: line 2: '../../boxes' is not a sequence's name"},
      {"a list of none",
       [](const fs::path& copy) {
         std::ofstream(copy / "data" / "seqmaps" / "train.txt") << "name\n";
       },
       {"boxes", "--truth", "data", "boxes"},
       "data/seqmaps/train.txt: lists no sequence"},
      {"a results file, not a folder",
       [](const fs::path&) {},
       {"boxes", "--truth", "data", "boxes/" + firstsequence + ".txt"},
       "is a dataset: give the one folder of its results"},
  };
  for (const auto& c : cases) {
    ScratchDir copy;
    for (const char* folder : {"data", "boxes", "masks"}) {
      fs::copy(root() / folder, copy.path() / folder, fs::copy_options::recursive);
    }
    c.spoil(copy.path());
    std::vector<std::string> arguments{"score"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = run(copy.path(), arguments);
    EXPECT_EQ(outcome.status, 2) << c.what << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << c.what << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.what;
  }
}

}  // namespace
