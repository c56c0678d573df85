// The tracking benchmark's metrics over a sequence, as its evaluation code, TrackEval, computes
// them: CLEAR MOT (Bernardin and Stiefelhagen, 2008), the identity measures (Ristani et al.,
// 2016) and HOTA (Luiten et al., IJCV 2021), for any number of true objects and result tracks.
// TrackEval's own rules are followed to their corner cases; each is said where it is applied.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace scene {

// A box of a true object or of a result track, in pixels, by its corners: left, top, right,
// bottom, as TrackEval holds every box (x0, y0, x1, y1).
struct TrackBox {
  int id;
  double left;
  double top;
  double right;
  double bottom;
};

// A box given by its left, top, width and height, as the tracking benchmark's files give it:
// its corners are left + width and top + height, added as TrackEval adds them.
inline TrackBox sizedbox(int id, double left, double top, double boxwidth, double boxheight) {
  return {id, left, top, left + boxwidth, top + boxheight};
}

// The boxes of one frame, true objects or results, in the order their file gives them; one per
// id.
using FrameBoxes = std::vector<TrackBox>;

// Intersection over union as TrackEval takes it, of the boxes' corners; a box of no area
// overlaps nothing.
double boxiou(const TrackBox& a, const TrackBox& b);

// The sum NumPy's add.reduce gives of values side by side in memory, to the bit (its pairwise
// summation), as TrackEval's sums over a frame's matrix take it.
double numpysum(std::span<const double> values);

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

// HOTA's localisation thresholds: 0.05, 0.10, ... 0.95.
constexpr std::size_t hotathresholds = 19;

// HOTA at one threshold: the counts of matches (TP), missed true boxes (FN) and false result
// boxes (FP), and AssA, AssRe, AssPr and LocA there. Sequences are combined from these.
struct HotaAt {
  double tp = 0.0;
  double fn = 0.0;
  double fp = 0.0;
  double assa = 0.0;
  double assre = 0.0;
  double asspr = 0.0;
  double loca = 1.0;  // as TrackEval gives it where nothing matched: nothing to localise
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
  double overlap = 0.0;  // the IoU summed over the matches, MOTP's numerator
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
  std::array<HotaAt, hotathresholds> hotaat{};
  long boxes = 0;  // result boxes in all
};

// Scores the results against the truth, frame by frame (the two of the same length). Memory and
// time grow with the boxes and with the pairs of a true id and a result id whose boxes ever
// overlap, never with the product of all ids: a results file with a new id for every box is an
// ordinary input.
Tracking scoretracking(const std::vector<FrameBoxes>& truth,
                       const std::vector<FrameBoxes>& results);

// Sequences' tracking combined into one as TrackEval combines a benchmark's sequences (its
// COMBINED_SEQ row): CLEAR's and the identity measures' counts summed and their figures worked out
// of the sums; HOTA's counts summed at each threshold, AssA, AssRe and AssPr averaged over the
// sequences weighted by their matches there, LocA the same but kept from 0 as TrackEval keeps it,
// and HOTA, DetA, DetRe and DetPr worked out of those at each threshold before the mean over
// them. The frames are not kept.
Tracking combinetracking(const std::vector<Tracking>& sequences);

// A true object's box with its class, MOTChallenge's number for it (gt.txt's eighth column: 1
// pedestrian, 2 person on a vehicle, 3 car, 4 bicycle, 5 motorbike, 6 non-motorised vehicle, 7
// static person, 8 distractor, 9 to 11 occluders, 12 reflection, 13 crowd).
struct ClassedBox {
  TrackBox box;
  int objectclass;
};

// What is scored of one frame for one class, once a benchmark's preparation has removed the
// rest: the true boxes counted, and the results scored by their place among those given.
struct PreparedFrame {
  FrameBoxes truth;
  std::vector<std::size_t> kept;
};

// MotChallenge2DBox's preparation of a frame for class `objectclass`, as TrackEval makes it:
// the results are assigned to the true boxes of every class by the optimal assignment of IoU
// (pairs under 0.5 less one epsilon not paired), and a result paired with a box of one of the
// `distractors` classes is dropped; then the true boxes of the class alone are kept.
PreparedFrame motprepare(const std::vector<ClassedBox>& truth, const FrameBoxes& results,
                         int objectclass, const std::vector<int>& distractors);

// KITTI tracking's classes as TrackEval's Kitti2DBox tells them apart: the two it scores (car,
// pedestrian), the distractor class of each (vans for cars, people sitting, Person, for
// pedestrians), and the others.
enum class KittiClass { car, van, pedestrian, person, other };

// The class Kitti2DBox scores and its distractor class.
struct KittiRule {
  KittiClass scored;
  KittiClass distractor;
};
constexpr KittiRule kitticarrule{KittiClass::car, KittiClass::van};
constexpr KittiRule kittipedestrianrule{KittiClass::pedestrian, KittiClass::person};

// A box of KITTI's tracking layout: a true object's, with its levels of truncation and
// occlusion, or a result's (its levels unused).
struct KittiBox {
  TrackBox box;
  KittiClass type;
  int truncated = 0;
  int occluded = 0;
};

// Kitti2DBox's preparation of a frame, as TrackEval makes it for the rule's class: the true
// objects of the class and of its distractor class and the results of the class are kept, the
// rest dropped. The results are assigned to those objects by the optimal assignment of IoU (pairs
// under 0.5 less one epsilon not paired); a result paired with a distractor, or with an object
// truncated (level above 0) or occluded above level 2, is dropped, and so is a result paired with
// none whose height is 25 pixels or less (plus one epsilon). Then the distractors and those
// objects are dropped from the truth: neither counted nor held against a result.
PreparedFrame kittiprepare(const std::vector<KittiBox>& truth, const std::vector<KittiBox>& results,
                           const KittiRule& rule);

}  // namespace scene
