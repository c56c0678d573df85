// The car's whole pass, frames 1 to 60, as `imggrayscene render` renders it: the same scene as the
// built-in frames, the car entering and leaving, and ground truth that agrees with itself in every
// frame. The pass is rendered once for the whole suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

constexpr int passframes = 60;
const fs::path& passdir() {
  static const WrittenTree pass(IMGGRAYSCENE_PATH, {"render", "1-60"});
  EXPECT_EQ(pass.outcome.status, 0) << "imggrayscene render 1-60 failed: " << pass.outcome.err;
  return pass.dir.path();
}

Png passframe(int frame) {
  return readgray(passdir() / "frames" / ("imggray" + zeropadded(frame, 2) + ".png"));
}
Png passlabels(int frame) {
  return readgray(passdir() / "masks" / ("gt" + zeropadded(frame, 6) + ".png"));
}
std::vector<Motion> passflow(int frame) {
  return readflo(passdir() / "flow" /
                 (zeropadded(frame, 2) + "-" + zeropadded(frame + 1, 2) + ".flo"));
}

// The name imggraybin gives a frame's word file, or its byte file.
std::string rawname(int frame, bool words) {
  const char* type = words ? "uint" : (frame == 24 || frame == 25 ? "char" : "uchar");
  return "imggray" + zeropadded(frame, 2) + "_" + type + ".bin";
}

TEST(Pass, WritesTheWholeTreeForSixtyFrames) {
  std::set<std::string> expected{"ground-truth.csv", "background.png", "flow/key.png",
                                 "mot/seqinfo.ini", "mot/gt/gt.txt"};
  for (int frame = 1; frame <= passframes; ++frame) {
    expected.insert("frames/imggray" + zeropadded(frame, 2) + ".png");
    expected.insert("masks/gt" + zeropadded(frame, 6) + ".png");
    expected.insert("instances/" + zeropadded(frame, 6) + ".png");
    expected.insert("mot/img1/" + zeropadded(frame, 6) + ".png");
    expected.insert("raw/" + rawname(frame, true));
    expected.insert("raw/" + rawname(frame, false));
    if (frame < passframes) {
      const std::string now = zeropadded(frame, 2);
      const std::string next = zeropadded(frame + 1, 2);
      for (const auto& [from, to] : {std::pair{now, next}, std::pair{next, now}}) {
        std::string pair = from;
        pair.append("-").append(to);
        expected.insert("flow/" + pair + ".flo");
        expected.insert("flow/" + pair + ".png");
        expected.insert("occlusion/" + pair + ".png");
      }
    }
  }
  std::set<std::string> written;
  for (const char* under : {"frames", "raw", "masks", "flow", "occlusion", "instances", "mot"}) {
    written.merge(fileswithin(passdir(), under));
  }
  for (const char* name : {"ground-truth.csv", "background.png"}) {
    if (fs::exists(passdir() / name)) {
      written.insert(name);
    }
  }
  EXPECT_EQ(written, expected);
  EXPECT_EQ(readgroundtruth(passdir() / "ground-truth.csv").size(), 60U);
}

// Every frame in imggraybin's two encodings, and frames 21 to 25 byte for byte the files
// imggraybin itself writes.
TEST(Pass, RawFilesAreTheFramesInTheToolsEncodings) {
  for (int frame = 1; frame <= passframes; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const Png png = passframe(frame);
    std::vector<unsigned char> words;
    for (const unsigned char level : png.pixels) {
      words.insert(words.end(), {level, 0, 0, 0});
    }
    EXPECT_EQ(readbytes(passdir() / "raw" / rawname(frame, true)), words);
    EXPECT_EQ(readbytes(passdir() / "raw" / rawname(frame, false)), png.pixels);
  }
  ScratchDir tool;
  ASSERT_EQ(runprogram(IMGGRAYBIN_PATH, tool.path()).status, 0);
  const auto toolfiles = fileswithin(tool.path(), "");
  ASSERT_EQ(toolfiles.size(), 10U);
  for (const std::string& name : toolfiles) {
    EXPECT_EQ(readbytes(passdir() / "raw" / name), readbytes(tool.path() / name)) << name;
  }
}

TEST(Pass, HoldsTheBuiltInFramesAsFrames21To25) {
  for (const Frame& frame : frames) {
    SCOPED_TRACE("frame " + std::to_string(frame.number));
    const Png png = passframe(frame.number);
    for (std::size_t i = 0; i < imggraycount; ++i) {
      ASSERT_EQ(png.pixels[i], frame.table[i]) << "pixel " << i;
    }
  }
  EXPECT_EQ(whatdiffers(passdir() / "background.png", sourcepath("docs/background.png")), "");
}

TEST(Pass, EveryFrameKeepsToTheLevelsOfTheBuiltInFrames) {
  for (int frame = 1; frame <= passframes; ++frame) {
    const Png png = passframe(frame);
    const auto [low, high] = std::minmax_element(png.pixels.begin(), png.pixels.end());
    EXPECT_GE(*low, 10) << "frame " << frame;
    EXPECT_LE(*high, 243) << "frame " << frame;
  }
}

// The car drives in from the left and out on the right: only part of it is in view in the first
// and last frames, all of it in between; the tracking box reaches beyond the picture where the
// car does, the CSV's box is the part in view.
TEST(Pass, CarEntersOnTheLeftAndLeavesOnTheRight) {
  const auto truth = readgroundtruth(passdir() / "ground-truth.csv");
  const auto tracks = readtracklines(passdir() / "mot" / "gt" / "gt.txt");
  ASSERT_EQ(truth.size(), 60U);
  ASSERT_EQ(tracks.size(), 60U);
  const Box entering = trackbox(tracks.front());
  const Box leaving = trackbox(tracks.back());
  EXPECT_EQ(truth.front().box.left, 0);
  EXPECT_LT(entering.left, 0);
  EXPECT_LT(tracks.front().visibility, 0.5);
  EXPECT_EQ(truth.back().box.right, framewidth);
  EXPECT_GT(leaving.right, framewidth);
  EXPECT_LT(tracks.back().visibility, 1.0);
  EXPECT_EQ(tracks[30].visibility, 1.0) << "frame 31 shows all of the car";
  // A pixel of the car at the right edge keeps its motion, though it leaves the picture.
  const auto field = passflow(59);
  const Motion& edge = field.at(pixelindex(framewidth - 1, truth.back().box.top + 8));
  EXPECT_TRUE(edge.known() && !edge.still()) << "right edge of pair 59-60";
}

// The tracking sequence describes the range rendered, and the fraction of the car in view that
// each line gives agrees with the labels: the car's pixels (255) and half its outline (170) over
// the mean of the same in the frames whose labels keep clear of the picture's edges.
TEST(Pass, TrackingSequenceCountsTheRangeAndWhatIsInView) {
  std::ifstream seqinfo(passdir() / "mot" / "seqinfo.ini");
  std::vector<std::string> lines;
  for (std::string line; std::getline(seqinfo, line);) {
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"[Sequence]", "name=road-01-60", "imDir=img1",
                                             "frameRate=25", "seqLength=60", "imWidth=160",
                                             "imHeight=120", "imExt=.png"}));
  EXPECT_EQ(fileswithin(passdir(), "mot/img1").size(), 60U);

  const auto inview = [](int frame) {
    const Png labels = passlabels(frame);
    const auto car = std::count(labels.pixels.begin(), labels.pixels.end(), 255);
    const auto outline = std::count(labels.pixels.begin(), labels.pixels.end(), 170);
    return static_cast<double>(car) + 0.5 * static_cast<double>(outline);
  };
  double wholesum = 0.0;
  int wholeframes = 0;
  for (int frame = 1; frame <= passframes; ++frame) {
    const Box span = labelledspan(passlabels(frame));
    if (span.left > 0 && span.right < framewidth) {
      wholesum += inview(frame);
      ++wholeframes;
    }
  }
  ASSERT_GT(wholeframes, 30);
  const double whole = wholesum / wholeframes;
  const auto tracks = readtracklines(passdir() / "mot" / "gt" / "gt.txt");
  ASSERT_EQ(tracks.size(), 60U);
  for (const TrackLine& track : tracks) {
    EXPECT_NEAR(track.visibility, inview(track.frame) / whole, 0.005) << "frame " << track.frame;
  }
}

// In every frame, the CSV, the labels, the tracking line and the motion fields describe one car.
TEST(Pass, GroundTruthAgreesInEveryFrame) {
  const auto truth = readgroundtruth(passdir() / "ground-truth.csv");
  const auto tracks = readtracklines(passdir() / "mot" / "gt" / "gt.txt");
  ASSERT_EQ(truth.size(), 60U);
  ASSERT_EQ(tracks.size(), 60U);
  for (int frame = 1; frame <= passframes; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const auto k = static_cast<std::size_t>(frame - 1);
    const CarTruth& car = truth[k];
    const TrackLine& track = tracks[k];
    EXPECT_EQ(car.frame, frame);
    EXPECT_NEAR(car.centrex, 46.25 + 2.75 * (frame - 21), 1e-9);
    EXPECT_NEAR(car.centrey, 82.75 + 0.171875 * (frame - 21), 1e-9);
    const Png labels = passlabels(frame);
    EXPECT_TRUE(labelledspan(labels) == car.box) << "labels and CSV";
    // The tracking box is the whole car's; clipped to the picture it holds the CSV's box of the
    // part in view, and is that box when the car is in full view.
    const Box tracked = trackbox(track);
    const Box clipped{std::max(tracked.left, 0), std::max(tracked.top, 0),
                      std::min(tracked.right, framewidth), std::min(tracked.bottom, frameheight)};
    EXPECT_TRUE(clipped.left <= car.box.left && clipped.top <= car.box.top &&
                car.box.right <= clipped.right && car.box.bottom <= clipped.bottom)
        << "gt.txt does not hold the CSV's box";
    EXPECT_EQ(tracked == car.box, track.visibility == 1.0) << "gt.txt and CSV";
    EXPECT_EQ(track.frame, frame);
    EXPECT_EQ(track.id, 1);
    EXPECT_EQ(track.conf, 1);
    EXPECT_EQ(track.objectclass, 3);
    EXPECT_EQ(track.visibility == 1.0, tracked == clipped) << "visibility";
    EXPECT_GT(track.visibility, 0.0);
    if (frame == passframes) {
      continue;
    }
    const Png next = passlabels(frame + 1);
    const auto field = passflow(frame);
    ASSERT_EQ(field.size(), imggraycount);
    const double dx = truth[k + 1].centrex - car.centrex;
    const double dy = truth[k + 1].centrey - car.centrey;
    for (std::size_t i = 0; i < imggraycount; ++i) {
      const bool carpixel = labels.pixels[i] == 255;
      const bool stillinboth = labels.pixels[i] == 0 && next.pixels[i] == 0;
      ASSERT_EQ(field[i].known() && !field[i].still(), carpixel) << "pixel " << i;
      ASSERT_EQ(field[i].known() && field[i].still(), stillinboth) << "pixel " << i;
      if (carpixel) {
        ASSERT_EQ(field[i].dx, static_cast<float>(dx)) << "pixel " << i;
        ASSERT_EQ(field[i].dy, static_cast<float>(dy)) << "pixel " << i;
      }
    }
  }
}

// Away from the car and its shadow every one of the 60 frames is the plate plus sensor noise,
// but for the given values of the built-in frames.
TEST(Pass, BackgroundStaysStillButForNoise) {
  const Png plate = readgray(passdir() / "background.png");
  for (int frame = 1; frame <= passframes; ++frame) {
    const Png png = passframe(frame);
    const Png labels = passlabels(frame);
    const bool builtin = frame >= 21 && frame <= 25;
    for (int row = 0; row < frameheight; ++row) {
      for (int column = 0; column < framewidth; ++column) {
        const std::size_t i = pixelindex(column, row);
        const bool given = builtin && isgiven(column, row);
        if (labels.pixels[i] != 0 || given) {
          continue;
        }
        ASSERT_LE(std::abs(png.pixels[i] - plate.pixels[i]), noiselimit)
            << "frame " << frame << ", column " << column << ", row " << row;
      }
    }
  }
}

TEST(Pass, Frames21To25AreExactlyTheCheckedInDocs) {
  const WrittenTree docs(IMGGRAYSCENE_PATH, {"render", "21-25"});
  ASSERT_EQ(docs.outcome.status, 0) << docs.outcome.err;
  std::set<std::string> written;
  for (const char* under : {"frames", "masks", "flow", "occlusion", "instances", "mot"}) {
    written.merge(fileswithin(docs.dir.path(), under));
  }
  written.insert("ground-truth.csv");
  written.insert("background.png");
  std::set<std::string> checkedin;
  for (const std::string& name : fileswithin(sourcepath(""), "docs")) {
    checkedin.insert(name.substr(std::string("docs/").size()));
  }
  checkedin.erase("frames/sheet.png");  // the contact sheet is the built-in frames' alone
  checkedin.erase("sizes.png");         // frame 23 at two sizes
  checkedin.erase("layouts.png");       // the benchmarks' layouts, shown
  checkedin.erase("report.png");        // a report of a score, in a browser
  checkedin.erase("sweeps.png");        // methods against the conditions' strengths
  checkedin.erase("seeds.png");         // a dozen seeds' scenes
  checkedin.erase("strengths.png");     // the conditions at three strengths
  std::erase_if(checkedin, [](const std::string& name) {
    // Pictures of the challenge conditions, and the guide's pages of text.
    return name.starts_with("conditions/") || name.starts_with("guide/");
  });
  EXPECT_EQ(written, checkedin);
  for (const std::string& name : checkedin) {
    EXPECT_EQ(whatdiffers(docs.dir.path() / name, sourcepath("docs/" + name)), "") << name;
  }
}

}  // namespace
