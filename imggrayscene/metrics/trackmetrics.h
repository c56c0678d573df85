// The tracking benchmark's metrics over a sequence, as its evaluation code, TrackEval, computes
// them: CLEAR MOT (Bernardin and Stiefelhagen, 2008), the identity measures (Ristani et al.,
// 2016) and HOTA (Luiten et al., IJCV 2021), for any number of true objects and result tracks.
// TrackEval's own rules are followed to their corner cases; each is said where it is applied.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace scene {

// A box of a true object or of a result track, in pixels: left, top, width, height.
struct TrackBox {
  int id;
  double left;
  double top;
  double width;
  double height;
};

// The boxes of one frame, true objects or results, in the order their file gives them; one per
// id.
using FrameBoxes = std::vector<TrackBox>;

// Intersection over union as TrackEval takes it: boxes by their corners (left, top, left +
// width, top + height); a box of no area overlaps nothing.
double boxiou(const TrackBox& a, const TrackBox& b);

// What CLEAR made of one true object in a frame: the result id it matched, if any, with their
// IoU, and whether that match switched ids.
struct ObjectMatch {
  int truthid;
  std::optional<int> resultid;
  double iou = 0.0;
  bool idsw = false;
};

// CLEAR's counts in one frame, and its matches: per true object, in the truth's order, what it
// matched; and the ids of the result boxes left unmatched, in the results' order.
struct FrameClear {
  long gt = 0;
  long matches = 0;
  long fp = 0;
  long fn = 0;
  long idsw = 0;
  std::vector<ObjectMatch> objects;
  std::vector<int> unmatched;
};

struct Tracking {
  std::vector<FrameClear> frames;
  // CLEAR over the sequence.
  long gt = 0;
  long matches = 0;
  long fp = 0;
  long fn = 0;
  long idsw = 0;
  double mota = 0.0;
  double motp = 0.0;
  // The identity measures.
  long idtp = 0;
  long idfp = 0;
  long idfn = 0;
  double idf1 = 0.0;
  // HOTA and its parts, each the mean over the 19 localisation thresholds 0.05 to 0.95.
  double hota = 0.0;
  double deta = 0.0;
  double assa = 0.0;
  // Detection recall TP / (TP + FN) and precision TP / (TP + FP); association recall and
  // precision, the mean over matches of their ids' matches over the true id's boxes and over the
  // result id's boxes.
  double detre = 0.0;
  double detpr = 0.0;
  double assre = 0.0;
  double asspr = 0.0;
  double loca = 0.0;
  long boxes = 0;  // result boxes in all
};

// Scores the results against the truth, frame by frame (the two of the same length). Memory and
// time grow with the boxes and with the pairs of a true id and a result id whose boxes ever
// overlap, never with the product of all ids: a results file with a new id for every box is an
// ordinary input.
Tracking scoretracking(const std::vector<FrameBoxes>& truth,
                       const std::vector<FrameBoxes>& results);

}  // namespace scene
