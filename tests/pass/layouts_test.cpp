// The pass in the benchmarks' layouts, end to end on the built program: `render --layout kitti`
// writes KITTI's flow pairs and tracking sequence beside the pass's own files, and each of its
// files is checked against those by another route: the 16-bit flow decoded back to the .flo
// fields and split by the occlusion masks, the object maps against the instance masks, the
// pictures against the frames, and the tracking labels against the tracking sequence's boxes.
// Rendered once for the suite, at 320 x 240 with the van and a shaking camera, over frames where
// the car enters the picture and the van passes behind it. `render --layout cdnet` writes a
// CDnet video folder: its frames and labels against the pass's, its lead-in against the first
// frame.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;

constexpr int width = 320;
constexpr int height = 240;
constexpr int first = 1;
constexpr int last = 30;

const WrittenTree& kittirender() {
  static const WrittenTree tree(
      imggrayscene, {"render", "--layout", "kitti", "--size", "320x240", "--condition",
                     "traffic,jitter", std::to_string(first) + "-" + std::to_string(last)});
  return tree;
}

fs::path renderdir() {
  const WrittenTree& tree = kittirender();
  if (tree.outcome.status != 0) {
    throw std::runtime_error("render failed: " + tree.outcome.err);
  }
  return tree.dir.path();
}

// A pair's name in KITTI's flow layout: the pair from frame `frame`, its first (10) or second (11)
// picture.
std::string pairfile(int frame, int which) {
  return zeropadded(frame - first, 6) + "_" + std::to_string(which) + ".png";
}

std::string flowname(int from, int to) { return zeropadded(from, 2) + "-" + zeropadded(to, 2); }

double decoded(std::uint16_t value) { return (static_cast<double>(value) - 32768.0) / 64.0; }

// Every pair's flow_occ holds the .flo field's motion, to the nearest 1/64 px, valid exactly
// where the motion is known; flow_noc the same where the point is seen in the second frame too.
TEST(Kitti, FlowDecodesToTheTrueMotionSplitByOcclusion) {
  const fs::path dir = renderdir();
  long occludedknown = 0;
  for (int frame = first; frame < last; ++frame) {
    SCOPED_TRACE("pair from frame " + std::to_string(frame));
    const auto truth = readflo(dir / "flow" / (flowname(frame, frame + 1) + ".flo"));
    const Png occlusion =
        readgray(dir / "occlusion" / (flowname(frame, frame + 1) + ".png"), width, height);
    const auto all = readpng16(dir / "kitti" / "flow_occ" / pairfile(frame, 10), 3, width, height);
    const auto noc = readpng16(dir / "kitti" / "flow_noc" / pairfile(frame, 10), 3, width, height);
    ASSERT_EQ(truth.size(), static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < truth.size(); ++i) {
      const bool known = truth[i].known();
      const bool seen = occlusion.pixels[i] == 0;
      ASSERT_EQ(all[3 * i + 2], known ? 1 : 0) << "pixel " << i;
      ASSERT_EQ(noc[3 * i + 2], known && seen ? 1 : 0) << "pixel " << i;
      occludedknown += known && !seen ? 1 : 0;
      for (const auto* field : {&all, &noc}) {
        if ((*field)[3 * i + 2] == 0) {
          ASSERT_EQ((*field)[3 * i], 0) << "pixel " << i;
          ASSERT_EQ((*field)[3 * i + 1], 0) << "pixel " << i;
          continue;
        }
        ASSERT_LE(std::fabs(decoded((*field)[3 * i]) - truth[i].dx), 1.0 / 128.0) << "pixel " << i;
        ASSERT_LE(std::fabs(decoded((*field)[3 * i + 1]) - truth[i].dy), 1.0 / 128.0)
            << "pixel " << i;
      }
    }
  }
  EXPECT_GT(occludedknown, 0) << "the shaking camera takes known pixels out of view";
}

// obj_map is KITTI's foreground: the instance masks' ids, and 255 on the vehicles' outlines.
TEST(Kitti, ObjectMapIsTheInstanceMasks) {
  const fs::path dir = renderdir();
  const std::map<std::uint16_t, unsigned char> expected{{0, 0}, {1, 1}, {2, 2}, {65535, 255}};
  std::map<unsigned char, long> seen;
  for (int frame = first; frame < last; ++frame) {
    const auto ids = readgray16(dir / "instances" / (zeropadded(frame, 6) + ".png"), width, height);
    const Png objects = readgray(dir / "kitti" / "obj_map" / pairfile(frame, 10), width, height);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      ASSERT_EQ(objects.pixels[i], expected.at(ids[i])) << "frame " << frame << " pixel " << i;
      ++seen[objects.pixels[i]];
    }
  }
  EXPECT_EQ(seen.size(), 4U) << "background, car, van and outline all appear";
}

// image_2 holds each pair's frames and image_02/0000 the sequence's, RGB with the frame's grey
// in every channel.
TEST(Kitti, PicturesAreTheFramesInRgb) {
  const fs::path dir = renderdir();
  const auto expectframe = [&](const fs::path& path, int frame) {
    const Png grey =
        readgray(dir / "frames" / ("imggray" + zeropadded(frame, 2) + ".png"), width, height);
    const Png rgb = readpng(path);
    ASSERT_EQ(rgb.format, static_cast<unsigned>(PNG_FORMAT_RGB)) << path;
    ASSERT_EQ(rgb.pixels.size(), grey.pixels.size() * 3) << path;
    for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
      for (std::size_t channel = 0; channel < 3; ++channel) {
        ASSERT_EQ(rgb.pixels[3 * i + channel], grey.pixels[i]) << path << " pixel " << i;
      }
    }
  };
  for (int frame = first; frame <= last; ++frame) {
    expectframe(dir / "kitti" / "image_02" / "0000" / (zeropadded(frame - first, 6) + ".png"),
                frame);
    if (frame < last) {
      expectframe(dir / "kitti" / "image_2" / pairfile(frame, 10), frame);
      expectframe(dir / "kitti" / "image_2" / pairfile(frame, 11), frame + 1);
    }
  }
  EXPECT_EQ(fileswithin(dir / "kitti", "image_2").size(), 2U * (last - first));
}

struct KittiLabel {
  int frame;
  int id;
  std::string type;
  int truncated;
  int occluded;
  double left;
  double top;
  double right;
  double bottom;
};

std::vector<KittiLabel> readkittilabels(const fs::path& path) {
  std::ifstream file(path);
  std::vector<KittiLabel> labels;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    KittiLabel label{};
    std::string alpha;
    words >> label.frame >> label.id >> label.type >> label.truncated >> label.occluded >> alpha >>
        label.left >> label.top >> label.right >> label.bottom;
    std::vector<std::string> rest;
    for (std::string word; words >> word;) {
      rest.push_back(word);
    }
    EXPECT_EQ(alpha, "-10") << line;
    EXPECT_EQ(rest, (std::vector<std::string>{"-1", "-1", "-1", "-1000", "-1000", "-1000", "-10"}))
        << "17 columns, the 3D ones unset: " << line;
    labels.push_back(label);
  }
  return labels;
}

// label_02/0000.txt: every box of the tracking sequence, its frame counted from 0, its class Car
// or Van, clipped to the picture, truncated (1) exactly where the box reaches past it, and, in
// the picture wholly, occluded as its visibility says (0 in full view, 1 partly hidden, 2 half or
// more hidden); a vehicle whose box meets no other's, in the picture wholly or not, is hidden by
// nothing (the part of it beyond the picture is truncation, not occlusion); and the sequence map
// TrackEval reads its length from.
TEST(Kitti, TrackLabelsAreTheSequencesBoxesClippedToThePicture) {
  const fs::path dir = renderdir();
  const auto tracks = readtracklines(dir / "mot" / "gt" / "gt.txt");
  const auto labels = readkittilabels(dir / "kitti" / "label_02" / "0000.txt");
  ASSERT_EQ(labels.size(), tracks.size());
  int truncated = 0;
  int aloneandtruncated = 0;
  int occluded = 0;
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    const TrackLine& track = tracks[k];
    const KittiLabel& label = labels[k];
    SCOPED_TRACE("frame " + std::to_string(track.frame) + " id " + std::to_string(track.id));
    EXPECT_EQ(label.frame, track.frame - 1);
    EXPECT_EQ(label.id, track.id);
    EXPECT_EQ(label.type, track.id == 1 ? "Car" : "Van");
    const int left = track.left - 1;
    const int top = track.top - 1;
    const int right = left + track.width;
    const int bottom = top + track.height;
    EXPECT_EQ(label.left, std::max(left, 0));
    EXPECT_EQ(label.top, std::max(top, 0));
    EXPECT_EQ(label.right, std::min(right, width));
    EXPECT_EQ(label.bottom, std::min(bottom, height));
    const bool inside = left >= 0 && top >= 0 && right <= width && bottom <= height;
    EXPECT_EQ(label.truncated, inside ? 0 : 1);
    truncated += label.truncated;
    const bool alone = std::none_of(tracks.begin(), tracks.end(), [&](const TrackLine& other) {
      return other.frame == track.frame && other.id != track.id &&
             other.left < track.left + track.width && track.left < other.left + other.width &&
             other.top < track.top + track.height && track.top < other.top + other.height;
    });
    if (alone) {
      EXPECT_EQ(label.occluded, 0) << "nothing meets its box";
      aloneandtruncated += label.truncated;
    }
    if (inside) {
      const int level = track.visibility == 1.0 ? 0 : (track.visibility > 0.5 ? 1 : 2);
      EXPECT_EQ(label.occluded, level) << "visibility " << track.visibility;
      occluded += label.occluded > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(truncated, 0) << "the car enters the picture";
  EXPECT_GT(aloneandtruncated, 0) << "a vehicle enters with nothing near it";
  EXPECT_GT(occluded, 0) << "the van passes behind the car";
  std::ifstream seqmap(dir / "kitti" / "evaluate_tracking.seqmap.training");
  std::stringstream text;
  text << seqmap.rdbuf();
  EXPECT_EQ(text.str(), "0000 empty 000000 000030\n");
}

// The render's record names its layouts, so that its truth is known again by a later score.
TEST(Kitti, RecordNamesTheLayout) {
  const fs::path dir = renderdir();
  std::ifstream manifest(dir / ".imggrayscene-render");
  std::string heading;
  std::string record;
  std::getline(manifest, heading);
  std::getline(manifest, record);
  EXPECT_EQ(record, "render 1-30 --size 320x240 --condition jitter,traffic --layout kitti");
}

constexpr int cdnetfirst = 1;
constexpr int cdnetlast = 12;
constexpr int leadin = 100;

fs::path cdnetrender() {
  static const WrittenTree tree(imggrayscene,
                                {"render", "--layout", "cdnet", "1-" + std::to_string(cdnetlast)});
  if (tree.outcome.status != 0) {
    throw std::runtime_error("render failed: " + tree.outcome.err);
  }
  return tree.dir.path();
}

std::string textof(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

double meandifference(const Png& a, const Png& b, const Png& labels, unsigned char label) {
  double sum = 0.0;
  long count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (labels.pixels[i] == label) {
      sum += std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
      ++count;
    }
  }
  return sum / static_cast<double>(count);
}

// The folder holds what CDnet's comparator reads: temporalROI.txt naming the take's frames after
// the lead-in, a label picture for every input frame (85, outside the region of interest, before
// it; the pass's labels within it), and ROI.bmp and ROI.jpg white over the whole picture.
TEST(Cdnet, VideoFolderAsTheComparatorReadsIt) {
  const fs::path dir = cdnetrender() / "cdnet";
  EXPECT_EQ(textof(dir / "temporalROI.txt"), "101 112\n");
  const int inputs = leadin + cdnetlast - cdnetfirst + 1;
  EXPECT_EQ(fileswithin(dir, "input").size(), static_cast<std::size_t>(inputs));
  EXPECT_EQ(fileswithin(dir, "groundtruth").size(), static_cast<std::size_t>(inputs));
  for (int index = 1; index <= inputs; ++index) {
    const Png labels = readgray(dir / "groundtruth" / ("gt" + zeropadded(index, 6) + ".png"));
    if (index <= leadin) {
      ASSERT_TRUE(std::all_of(labels.pixels.begin(), labels.pixels.end(),
                              [](unsigned char label) { return label == 85; }))
          << "lead-in frame " << index;
      continue;
    }
    const int frame = index - leadin;
    EXPECT_EQ(labels.pixels,
              readgray(dir / ".." / "masks" / ("gt" + zeropadded(frame, 6) + ".png")).pixels)
        << "frame " << frame;
  }
  const std::vector<unsigned char> bmp = readbytes(dir / "ROI.bmp");
  ASSERT_EQ(bmp.size(), 54U + 160U * 3U * 120U);
  EXPECT_EQ(std::string(bmp.begin(), bmp.begin() + 2), "BM");
  EXPECT_EQ(le32(bmp, 2), bmp.size());
  EXPECT_EQ(le32(bmp, 10), 54U) << "where the pixels start";
  EXPECT_EQ(le32(bmp, 18), 160U);
  EXPECT_EQ(le32(bmp, 22), 120U);
  EXPECT_EQ(bmp[28], 24) << "bits per pixel";
  EXPECT_TRUE(std::all_of(bmp.begin() + 54, bmp.end(), [](unsigned char b) { return b == 255; }));
  const Png roi = readgreyjpeg(dir / "ROI.jpg");
  EXPECT_TRUE(std::all_of(roi.pixels.begin(), roi.pixels.end(),
                          [](unsigned char level) { return level == 255; }));
}

// The inputs within the temporal region are the pass's frames, but for what JPEG loses; those
// before it are the road alone: like the first frame where its labels say background, unlike it
// where they say car, and each with noise of its own.
TEST(Cdnet, InputsAreTheFramesAfterTheRoadAlone) {
  const fs::path dir = cdnetrender();
  const auto input = [&](int index) {
    return readgreyjpeg(dir / "cdnet" / "input" / ("in" + zeropadded(index, 6) + ".jpg"));
  };
  for (int frame = cdnetfirst; frame <= cdnetlast; ++frame) {
    const Png frameshown = readgray(dir / "frames" / ("imggray" + zeropadded(frame, 2) + ".png"));
    const Png shown = input(leadin + frame);
    ASSERT_EQ(shown.pixels.size(), frameshown.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
      worst = std::max(worst, std::abs(static_cast<int>(shown.pixels[i]) -
                                       static_cast<int>(frameshown.pixels[i])));
    }
    EXPECT_LE(worst, 12) << "frame " << frame;
  }
  const Png firstframe = readgray(dir / "frames" / "imggray01.png");
  const Png labels = readgray(dir / "masks" / "gt000001.png");
  for (const int index : {1, 2, leadin / 2, leadin}) {
    const Png road = input(index);
    EXPECT_LT(meandifference(road, firstframe, labels, 0), 4.0) << "lead-in frame " << index;
    EXPECT_GT(meandifference(road, firstframe, labels, 255), 20.0) << "lead-in frame " << index;
  }
  EXPECT_GT(meandifference(input(1), input(2), labels, 0), 1.0) << "the same noise twice";
  // Nor is a lead-in frame's noise that of a frame of the take: their road, where the frame's
  // labels say background, differs by noise.
  std::vector<Png> leadins;
  for (int index = 1; index <= leadin; ++index) {
    leadins.push_back(input(index));
  }
  for (int frame = cdnetfirst; frame <= cdnetlast; ++frame) {
    const Png shown = input(leadin + frame);
    const Png framelabels = readgray(dir / "masks" / ("gt" + zeropadded(frame, 6) + ".png"));
    for (int index = 1; index <= leadin; ++index) {
      EXPECT_GT(meandifference(leadins[static_cast<std::size_t>(index - 1)], shown, framelabels, 0),
                1.0)
          << "lead-in frame " << index << " has the noise of frame " << frame;
    }
  }
}

}  // namespace
