// Tracks scored as the tracking benchmark (MOTChallenge) scores them with its own evaluation
// code, TrackEval: CLEAR MOT (Bernardin and Stiefelhagen, 2008) and the identity measures
// (Ristani et al., 2016). The truth is one object, the car, in every frame of the sequence, its
// box the whole car's as in mot/gt/gt.txt, reaching beyond the picture where the car does.
//
// TrackEval's rules, corner cases included:
// - IoU of boxes as corners (left, top, left + width, top + height); a box of no area overlaps
//   nothing.
// - CLEAR: in each frame, a box matches the car where their IoU is at least 0.5, with a
//   tolerance of one double epsilon below it; the box whose id matched the car in the previous
//   frame keeps the match while it overlaps that much, otherwise the box of the largest IoU is
//   matched. A frame with no result box at all is passed over before the previous frame's match
//   is forgotten, so the match still holds in the frame after it. An ID switch is a match to
//   another id than the car's last match, however long ago.
// - Identity: a box and the car match where their IoU is at least 0.5, exactly; the result id
//   assigned to the car is the one that matches it in the most frames, and IDTP counts those.
// - MOTA (TP - FP - IDSW) / max(1, GT), MOTP the IoU summed over the matches / max(1, TP), IDF1
//   IDTP / max(1, IDTP + (IDFP + IDFN) / 2).
#include <algorithm>
#include <limits>

#include "scoring.h"

namespace scene {

namespace {

struct Rect {
  double left;
  double top;
  double width;
  double height;
};

double iou(const Rect& a, const Rect& b) {
  const double aright = a.left + a.width;
  const double abottom = a.top + a.height;
  const double bright = b.left + b.width;
  const double bbottom = b.top + b.height;
  const double epsilon = std::numeric_limits<double>::epsilon();
  const double areaa = (aright - a.left) * (abottom - a.top);
  const double areab = (bright - b.left) * (bbottom - b.top);
  double intersection = std::max(std::min(aright, bright) - std::max(a.left, b.left), 0.0) *
                        std::max(std::min(abottom, bbottom) - std::max(a.top, b.top), 0.0);
  double area = areaa + areab - intersection;
  if (areaa <= epsilon || areab <= epsilon || area <= epsilon) {
    intersection = 0.0;
  }
  area = area <= epsilon ? 1.0 : area;
  return intersection / area;
}

Rect rectof(const TrackedBox& box) { return {box.left, box.top, box.width, box.height}; }

// The car's box in the benchmarks' 1-based pixel coordinates.
Rect truebox(int frame) {
  const PixelBox box = carextent(frame).box;
  return {box.left + 1.0, box.top + 1.0, static_cast<double>(box.width),
          static_cast<double>(box.height)};
}

constexpr double threshold = 0.5;

// Counts of the CLEAR and identity measures, per frame and over the sequence.
struct TrackCounts {
  long gt = 0;
  long matches = 0;
  long fp = 0;
  long fn = 0;
  long idsw = 0;
  double overlap = 0.0;  // the IoU summed over the matches
};

// Boxes that match the car in no frame as the file is numbered may be numbered for another
// range: where another first frame makes some of them match, the user is told.
std::optional<std::string> numberingwarning(const fs::path& path,
                                            const std::vector<TrackedBox>& results,
                                            const Options& options) {
  int lastnumber = 0;
  for (const TrackedBox& box : results) {
    lastnumber = std::max(lastnumber, box.frame);
  }
  // The numbering under which the most boxes match, and of those the one of the largest IoU.
  int bestfirst = 0;
  long bestcount = 0;
  double bestoverlap = 0.0;
  for (int first = passfirstframe; first + lastnumber - 1 <= passlastframe; ++first) {
    if (first == options.sequencefirst) {
      continue;
    }
    long count = 0;
    double overlap = 0.0;
    for (const TrackedBox& box : results) {
      const double boxoverlap =
          box.frame >= 1 ? iou(truebox(first + box.frame - 1), rectof(box)) : 0.0;
      if (boxoverlap >= threshold) {
        ++count;
        overlap += boxoverlap;
      }
    }
    if (count > bestcount || (count == bestcount && count > 0 && overlap > bestoverlap)) {
      bestfirst = first;
      bestcount = count;
      bestoverlap = overlap;
    }
  }
  if (bestcount == 0) {
    return std::nullopt;
  }
  return path.string() + ": no box matches the car as the file is numbered, but " +
         std::to_string(bestcount) + " would if its frame 1 were frame " +
         std::to_string(bestfirst) + ": if it is numbered from 1 for a sequence from frame " +
         std::to_string(bestfirst) + ", score it with --sequence " + std::to_string(bestfirst) +
         "[-LAST]";
}

// The result boxes of each frame of the sequence, in file order, one per id in a frame.
std::map<int, std::vector<TrackedBox>> boxesperframe(const fs::path& path,
                                                     const std::vector<TrackedBox>& results,
                                                     const Options& options) {
  std::map<int, std::vector<TrackedBox>> perframe;
  for (const TrackedBox& box : results) {
    const std::string where = path.string() + ": line " + std::to_string(box.line);
    auto& boxes = perframe[sceneframe(box.frame, options, where)];
    if (std::any_of(boxes.begin(), boxes.end(),
                    [&](const TrackedBox& other) { return other.id == box.id; })) {
      throw BadInput(where + ": a second box of id " + std::to_string(box.id) + " in frame " +
                     std::to_string(box.frame));
    }
    boxes.push_back(box);
  }
  return perframe;
}

// CLEAR's matching, frame after frame, with what it carries from one frame to the next.
class ClearMatcher {
 public:
  // Matches the car in one frame; returns the frame's counts and fills in its row.
  TrackCounts match(const Rect& truth, const std::vector<TrackedBox>& boxes, Row& row) {
    const TrackedBox* best = nullptr;
    double bestscore = 0.0;
    double bestiou = 0.0;
    for (const TrackedBox& box : boxes) {
      const double overlap = iou(truth, rectof(box));
      if (overlap < atleast) {
        continue;
      }
      const double score = overlap + (previousframeid_ == box.id ? 1000.0 : 0.0);
      if (score > bestscore) {
        best = &box;
        bestscore = score;
        bestiou = overlap;
      }
    }
    if (!boxes.empty()) {  // a frame without boxes is passed over
      previousframeid_ = best != nullptr ? std::optional<int>(best->id) : std::nullopt;
    }
    TrackCounts counts;
    counts.gt = 1;
    if (best != nullptr) {
      counts.matches = 1;
      counts.overlap = bestiou;
      counts.idsw = lastid_ && *lastid_ != best->id ? 1 : 0;
      lastid_ = best->id;
      row[3] = long{best->id};
      row[4] = bestiou;
    }
    counts.fn = counts.gt - counts.matches;
    counts.fp = static_cast<long>(boxes.size()) - counts.matches;
    return counts;
  }

 private:
  // TrackEval's tolerance at the threshold, for CLEAR's matching only.
  static constexpr double atleast = threshold - std::numeric_limits<double>::epsilon();
  std::optional<int> previousframeid_;  // the id matched in the last frame with boxes
  std::optional<int> lastid_;           // the id matched most recently
};

}  // namespace

Report scoretracks(const Options& options) {
  const fs::path& path = options.files.front();
  const std::vector<TrackedBox> results = readfile(
      path, sizelimit(Kind::boxes), [](const std::string& text) { return readresults(text); });
  auto perframe = boxesperframe(path, results, options);

  Report report;
  report.kind = Kind::boxes;
  TrackCounts total;
  ClearMatcher clear;
  std::map<int, long> idmatches;  // per result id, the frames it matches the car in
  for (int frame = options.sequencefirst; frame <= options.sequencelast; ++frame) {
    const Rect truth = truebox(frame);
    const auto& boxes = perframe[frame];
    for (const TrackedBox& box : boxes) {
      idmatches[box.id] += iou(truth, rectof(box)) >= threshold ? 1 : 0;
    }
    Row row(columnsof(Kind::boxes).size());
    const TrackCounts counts = clear.match(truth, boxes, row);
    row[0] = long{frame};
    row[1] = counts.gt;
    row[2] = counts.matches;
    row[5] = counts.fp;
    row[6] = counts.fn;
    row[7] = counts.idsw;
    report.rows.push_back(std::move(row));
    total.gt += counts.gt;
    total.matches += counts.matches;
    total.fp += counts.fp;
    total.fn += counts.fn;
    total.idsw += counts.idsw;
    total.overlap += counts.overlap;
  }
  long idtp = 0;
  for (const auto& [id, count] : idmatches) {
    idtp = std::max(idtp, count);
  }
  const auto boxcount = static_cast<long>(results.size());
  const long idfp = boxcount - idtp;
  const long idfn = total.gt - idtp;
  const auto atleastone = [](double value) { return std::max(1.0, value); };
  const double mota = static_cast<double>(total.matches - total.fp - total.idsw) /
                      atleastone(static_cast<double>(total.gt));
  const double motp = total.overlap / atleastone(static_cast<double>(total.matches));
  const double idf1 =
      static_cast<double>(idtp) /
      atleastone(static_cast<double>(idtp) + 0.5 * static_cast<double>(idfp + idfn));
  report.pooled = {std::string("all"),
                   total.gt,
                   total.matches,
                   {},
                   {},
                   total.fp,
                   total.fn,
                   total.idsw,
                   mota,
                   motp,
                   idf1,
                   idtp,
                   idfp,
                   idfn,
                   boxcount};
  if (total.matches == 0 && !results.empty()) {
    if (auto warning = numberingwarning(path, results, options)) {
      report.warnings.push_back(std::move(*warning));
    }
  }
  return report;
}

}  // namespace scene
