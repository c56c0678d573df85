#include "metrics/trackmetrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

#include "metrics/assignment.h"

namespace scene {

namespace {

constexpr double epsilon = std::numeric_limits<double>::epsilon();
constexpr double threshold = 0.5;  // CLEAR's and the identity measures' IoU for a match
constexpr std::size_t alphacount = hotathresholds;

// HOTA's localisation thresholds as TrackEval makes them (numpy's arange(0.05, 0.99, 0.05)):
// 0.05 + k x 0.05.
std::array<double, alphacount> alphas() {
  std::array<double, alphacount> values{};
  for (std::size_t k = 0; k < alphacount; ++k) {
    values[k] = 0.05 + static_cast<double>(k) * 0.05;
  }
  return values;
}

double atleastone(double value) { return std::max(1.0, value); }

// Sorts the values and drops repeats.
template <typename T>
void sortunique(std::vector<T>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

// The place of a value in sorted values that hold it.
template <typename T>
std::size_t placeof(const std::vector<T>& sorted, const T& value) {
  return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) -
                                  sorted.begin());
}

// A row-major matrix of doubles: one frame's scores, made for its assignment and let go.
struct Matrix {
  std::size_t rows;
  std::size_t cols;
  std::vector<double> values;

  Matrix(std::size_t r, std::size_t c, double fill = 0.0) : rows(r), cols(c), values(r * c, fill) {}
  double& at(std::size_t r, std::size_t c) { return values[r * cols + c]; }
  [[nodiscard]] double at(std::size_t r, std::size_t c) const { return values[r * cols + c]; }
};

// The pairs of the assignment that maximises `score`, as TrackEval asks SciPy for it: the least
// cost of the negated scores.
std::vector<std::pair<std::size_t, std::size_t>> bestassignment(const Matrix& score) {
  std::vector<double> cost(score.values.size());
  std::transform(score.values.begin(), score.values.end(), cost.begin(),
                 [](double value) { return -value; });
  return leastcostassignment(cost, score.rows, score.cols);
}

// A true box and a result box of one frame that overlap: their places in the frame's lists,
// their IoU, and the index of their two ids' pair in the sequence.
struct Overlap {
  std::size_t truthbox;
  std::size_t resultbox;
  double iou;
  std::size_t pair;
};

// One frame: the ids of its true boxes and of its result boxes, numbered as TrackEval relabels
// them (0, 1, ... in the order of their values), and the boxes that overlap. Pairs of boxes that
// do not overlap have IoU 0 and are not held.
struct Frame {
  std::vector<std::size_t> truthids;
  std::vector<std::size_t> resultids;
  std::vector<Overlap> overlaps;

  // The frame's scores as a matrix, true boxes by result boxes: `score` of each overlap, 0
  // elsewhere.
  template <typename Score>
  [[nodiscard]] Matrix scores(Score score) const {
    Matrix matrix(truthids.size(), resultids.size());
    for (const Overlap& overlap : overlaps) {
      matrix.at(overlap.truthbox, overlap.resultbox) = score(overlap);
    }
    return matrix;
  }
};

struct Sequence {
  std::vector<Frame> frames;
  std::vector<int> truthidvalue;   // the id a true id's number stands for
  std::vector<int> resultidvalue;  // the id a result id's number stands for
  // The pairs (true id, result id) whose boxes overlap in some frame, in order.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::vector<double> truthboxes;  // per true id, its boxes over the sequence
  std::vector<double> resultboxes;
  long truthboxcount = 0;
  long resultboxcount = 0;
};

// The distinct ids of the frames' boxes, in order of their values.
std::vector<int> idsof(const std::vector<FrameBoxes>& frames) {
  std::vector<int> ids;
  for (const FrameBoxes& boxes : frames) {
    std::transform(boxes.begin(), boxes.end(), std::back_inserter(ids),
                   [](const TrackBox& box) { return box.id; });
  }
  sortunique(ids);
  return ids;
}

// The ids of boxes numbered, and the count of each id's boxes.
std::vector<std::size_t> numberboxes(const FrameBoxes& boxes, const std::vector<int>& ids,
                                     std::vector<double>& boxcounts) {
  std::vector<std::size_t> numbers(boxes.size());
  std::transform(boxes.begin(), boxes.end(), numbers.begin(),
                 [&](const TrackBox& box) { return placeof(ids, box.id); });
  for (const std::size_t number : numbers) {
    boxcounts[number] += 1.0;
  }
  return numbers;
}

Sequence sequenceof(const std::vector<FrameBoxes>& truth, const std::vector<FrameBoxes>& results) {
  Sequence sequence;
  sequence.truthidvalue = idsof(truth);
  sequence.resultidvalue = idsof(results);
  sequence.truthboxes.assign(sequence.truthidvalue.size(), 0.0);
  sequence.resultboxes.assign(sequence.resultidvalue.size(), 0.0);
  sequence.frames.resize(truth.size());
  for (std::size_t t = 0; t < truth.size(); ++t) {
    Frame& frame = sequence.frames[t];
    frame.truthids = numberboxes(truth[t], sequence.truthidvalue, sequence.truthboxes);
    frame.resultids = numberboxes(results[t], sequence.resultidvalue, sequence.resultboxes);
    for (std::size_t g = 0; g < truth[t].size(); ++g) {
      for (std::size_t r = 0; r < results[t].size(); ++r) {
        const double iou = boxiou(truth[t][g], results[t][r]);
        if (iou != 0.0) {
          frame.overlaps.push_back({g, r, iou, 0});
          sequence.pairs.emplace_back(frame.truthids[g], frame.resultids[r]);
        }
      }
    }
    sequence.truthboxcount += static_cast<long>(truth[t].size());
    sequence.resultboxcount += static_cast<long>(results[t].size());
  }
  sortunique(sequence.pairs);
  for (Frame& frame : sequence.frames) {
    for (Overlap& overlap : frame.overlaps) {
      const std::pair ids{frame.truthids[overlap.truthbox], frame.resultids[overlap.resultbox]};
      overlap.pair = placeof(sequence.pairs, ids);
    }
  }
  return sequence;
}

// CLEAR MOT. In each frame, a true object and a result box match where their IoU is at least
// 0.5 less one epsilon; the assignment maximises 1000 for keeping the result id matched to that
// object in the previous frame, plus the IoU. A frame without true objects or without result
// boxes is passed over before that previous match is forgotten. An ID switch is a match to
// another id than the object's last match, however long ago.
// What CLEAR carries from frame to frame: each true object's last match and its match in the
// previous frame, and the IoU summed over the matches.
struct ClearState {
  explicit ClearState(std::size_t objects) : lastmatch(objects), previousframe(objects) {}

  std::vector<std::optional<std::size_t>> lastmatch;
  std::vector<std::optional<std::size_t>> previousframe;
  double overlap = 0.0;

  // Matches the frame's true objects and result boxes; returns which result boxes matched.
  std::vector<bool> match(const Frame& frame, const Sequence& sequence, FrameClear& clear) {
    std::vector<bool> resultmatched(frame.resultids.size());
    if (frame.truthids.empty() || frame.resultids.empty()) {
      return resultmatched;
    }
    const Matrix similarity = frame.scores([](const Overlap& o) { return o.iou; });
    const Matrix score = frame.scores([&](const Overlap& o) {
      const bool kept = previousframe[frame.truthids[o.truthbox]] == frame.resultids[o.resultbox];
      return o.iou < threshold - epsilon ? 0.0 : (kept ? 1000.0 : 0.0) + o.iou;
    });
    std::fill(previousframe.begin(), previousframe.end(), std::nullopt);
    for (const auto& [g, r] : bestassignment(score)) {
      if (!(score.at(g, r) > epsilon)) {
        continue;
      }
      const std::size_t object = frame.truthids[g];
      const std::size_t result = frame.resultids[r];
      const bool idsw = lastmatch[object] && *lastmatch[object] != result;
      lastmatch[object] = result;
      previousframe[object] = result;
      overlap += similarity.at(g, r);
      clear.objects[g] = {sequence.truthidvalue[object], sequence.resultidvalue[result],
                          similarity.at(g, r), idsw};
      clear.idsw += idsw ? 1 : 0;
      ++clear.matches;
      resultmatched[r] = true;
    }
    return resultmatched;
  }
};

void scoreclear(const Sequence& sequence, Tracking& tracking) {
  ClearState state(sequence.truthidvalue.size());
  for (const Frame& frame : sequence.frames) {
    FrameClear clear;
    clear.gt = static_cast<long>(frame.truthids.size());
    for (const std::size_t id : frame.truthids) {
      clear.objects.push_back({sequence.truthidvalue[id], std::nullopt});
    }
    const std::vector<bool> resultmatched = state.match(frame, sequence, clear);
    for (std::size_t r = 0; r < frame.resultids.size(); ++r) {
      if (!resultmatched[r]) {
        clear.unmatched.push_back(sequence.resultidvalue[frame.resultids[r]]);
      }
    }
    clear.fn = clear.gt - clear.matches;
    clear.fp = static_cast<long>(frame.resultids.size()) - clear.matches;
    tracking.gt += clear.gt;
    tracking.matches += clear.matches;
    tracking.fp += clear.fp;
    tracking.fn += clear.fn;
    tracking.idsw += clear.idsw;
    tracking.frames.push_back(std::move(clear));
  }
  tracking.overlap = state.overlap;
}

// The root of a node's set in a forest of disjoint sets, the path on the way halved.
std::size_t rootof(std::vector<std::size_t>& parent, std::size_t node) {
  while (parent[node] != node) {
    parent[node] = parent[parent[node]];
    node = parent[node];
  }
  return node;
}

// The largest total weight of pairs of which no two share a true id or a result id: the
// assignment solved apart in each group of ids that pairs of weight above 0 connect.
double heaviestmatching(const Sequence& sequence, const std::vector<double>& weight) {
  const std::size_t truthcount = sequence.truthidvalue.size();
  std::vector<std::size_t> parent(truthcount + sequence.resultidvalue.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (std::size_t p = 0; p < sequence.pairs.size(); ++p) {
    if (weight[p] > 0.0) {
      const auto [object, result] = sequence.pairs[p];
      parent[rootof(parent, object)] = rootof(parent, truthcount + result);
    }
  }
  // The pairs of each group, the group named by its root.
  std::vector<std::pair<std::size_t, std::size_t>> grouped;  // (root, pair)
  for (std::size_t p = 0; p < sequence.pairs.size(); ++p) {
    if (weight[p] > 0.0) {
      grouped.emplace_back(rootof(parent, sequence.pairs[p].first), p);
    }
  }
  std::sort(grouped.begin(), grouped.end());
  double total = 0.0;
  for (std::size_t start = 0; start < grouped.size();) {
    std::size_t end = start;
    std::vector<std::size_t> objects;
    std::vector<std::size_t> results;
    for (; end < grouped.size() && grouped[end].first == grouped[start].first; ++end) {
      objects.push_back(sequence.pairs[grouped[end].second].first);
      results.push_back(sequence.pairs[grouped[end].second].second);
    }
    sortunique(objects);
    sortunique(results);
    Matrix score(objects.size(), results.size());
    for (std::size_t k = start; k < end; ++k) {
      const auto [object, result] = sequence.pairs[grouped[k].second];
      score.at(placeof(objects, object), placeof(results, result)) = weight[grouped[k].second];
    }
    for (const auto& [g, r] : bestassignment(score)) {
      total += score.at(g, r);
    }
    start = end;
  }
  return total;
}

// The identity measures: each true id is assigned at most one result id, and each result id at
// most one true id, over the whole sequence, so that the boxes left unmatched (IDFN + IDFP) are
// fewest; a true box and a result box match where their IoU is at least 0.5, exactly.
//
// TrackEval solves this over a square matrix of all true ids and result ids, each of which may
// stay unassigned at the cost of its boxes. The cost of an assignment there is all boxes less
// twice the matches of the pairs assigned, so its least cost leaves IDFN = true boxes - M and
// IDFP = result boxes - M, M the most matches any assignment of pairs gives: found here over
// the pairs that ever match, whatever the number of ids.
void scoreidentity(const Sequence& sequence, Tracking& tracking) {
  if (sequence.resultboxcount == 0 || sequence.truthboxcount == 0) {
    tracking.idfn = sequence.resultboxcount == 0 ? sequence.truthboxcount : 0;
    tracking.idfp = sequence.truthboxcount == 0 ? sequence.resultboxcount : 0;
    return;
  }
  std::vector<double> matches(sequence.pairs.size(), 0.0);
  for (const Frame& frame : sequence.frames) {
    for (const Overlap& overlap : frame.overlaps) {
      matches[overlap.pair] += overlap.iou >= threshold ? 1.0 : 0.0;
    }
  }
  const auto idtp = static_cast<long>(heaviestmatching(sequence, matches));
  tracking.idtp = idtp;
  tracking.idfn = sequence.truthboxcount - idtp;
  tracking.idfp = sequence.resultboxcount - idtp;
}

// HOTA's counts at each threshold alpha.
struct HotaCounts {
  std::array<double, alphacount> tp{};
  std::array<double, alphacount> fn{};
  std::array<double, alphacount> fp{};
  std::array<double, alphacount> localisation{};        // the IoU summed over the matches
  std::vector<std::array<double, alphacount>> matches;  // per pair of ids
};

// NumPy's pairwise summation of a run of up to `block` values: eight running sums, each over
// every eighth value, joined pairwise, then the values past the last whole eight in turn.
constexpr std::size_t lanes = 8;
constexpr std::size_t block = 128;
double blocksum(std::span<const double> values) {
  const std::size_t n = values.size();
  if (n < lanes) {
    return std::accumulate(values.begin(), values.end(), 0.0);
  }
  std::array<double, lanes> running{};
  std::copy_n(values.begin(), lanes, running.begin());
  std::size_t i = lanes;
  for (; i < n - n % lanes; i += lanes) {
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      running[lane] += values[i + lane];
    }
  }
  double sum = ((running[0] + running[1]) + (running[2] + running[3])) +
               ((running[4] + running[5]) + (running[6] + running[7]));
  for (; i < n; ++i) {
    sum += values[i];
  }
  return sum;
}

// The sum NumPy's add.reduce gives of values that lie side by side in memory, to the bit: a run
// longer than a block is halved at a multiple of eight and its halves' sums added, each half
// summed the same way. Where many terms are summed its rounding differs from adding them in
// turn, and TrackEval's near-ties fall by it. The halves wait on a stack, each left half's sum
// beside it until its right half's is done.
double pairwisesum(std::span<const double> values) {
  if (values.size() <= block) {
    return blocksum(values);
  }
  struct Split {
    std::span<const double> left;
    std::span<const double> right;
    double leftsum = 0.0;
    bool leftdone = false;
  };
  const auto halves = [](std::span<const double> run) {
    std::size_t half = run.size() / 2;
    half -= half % lanes;
    return Split{run.first(half), run.subspan(half)};
  };
  std::vector<Split> splits{halves(values)};
  std::span<const double> next = splits.back().left;
  while (true) {
    while (next.size() > block) {
      splits.push_back(halves(next));
      next = splits.back().left;
    }
    double sum = blocksum(next);
    while (true) {
      Split& split = splits.back();
      if (!split.leftdone) {
        split.leftsum = sum;
        split.leftdone = true;
        next = split.right;
        break;
      }
      sum = split.leftsum + sum;
      splits.pop_back();
      if (splits.empty()) {
        return sum;
      }
    }
  }
}

// Each pair of ids' global alignment score: the Jaccard index of their boxes' overlaps, each
// frame's IoU shared out as the IoU over the sum of the IoUs of both boxes with all others there,
// less their own (0 where that sum is not above one epsilon, as TrackEval compares it). The sums
// are TrackEval's: each true box's over its row of the frame's matrix as NumPy sums a row, each
// result box's down its column in the true boxes' order.
std::vector<double> alignmentscores(const Sequence& sequence) {
  std::vector<double> shared(sequence.pairs.size(), 0.0);
  for (const Frame& frame : sequence.frames) {
    const Matrix ious = frame.scores([](const Overlap& o) { return o.iou; });
    std::vector<double> rowsums(ious.rows, 0.0);
    std::vector<double> columnsums(ious.cols, 0.0);
    for (std::size_t row = 0; row < ious.rows; ++row) {
      const std::span<const double> values(ious.values.data() + row * ious.cols, ious.cols);
      rowsums[row] = pairwisesum(values);
      for (std::size_t column = 0; column < ious.cols; ++column) {
        columnsums[column] += values[column];
      }
    }
    for (const Overlap& overlap : frame.overlaps) {
      const double denominator =
          columnsums[overlap.resultbox] + rowsums[overlap.truthbox] - overlap.iou;
      if (denominator > epsilon) {
        shared[overlap.pair] += overlap.iou / denominator;
      }
    }
  }
  for (std::size_t p = 0; p < shared.size(); ++p) {
    const auto [object, result] = sequence.pairs[p];
    shared[p] /= sequence.truthboxes[object] + sequence.resultboxes[result] - shared[p];
  }
  return shared;
}

// Matches each frame by the assignment that maximises alignment score times IoU, and counts
// at each alpha the pairs whose IoU reaches it, less one epsilon, as TrackEval compares them.
HotaCounts hotacounts(const Sequence& sequence, const std::vector<double>& alignment) {
  const auto thresholds = alphas();
  HotaCounts counts;
  counts.matches.assign(sequence.pairs.size(), {});
  for (const Frame& frame : sequence.frames) {
    const auto frametruth = static_cast<double>(frame.truthids.size());
    const auto frameresults = static_cast<double>(frame.resultids.size());
    std::vector<const Overlap*> assigned;
    if (!frame.truthids.empty() && !frame.resultids.empty()) {
      const Matrix score =
          frame.scores([&](const Overlap& o) { return alignment[o.pair] * o.iou; });
      // The overlap at each place of the frame's matrix, where there is one.
      std::vector<const Overlap*> at(score.values.size(), nullptr);
      for (const Overlap& overlap : frame.overlaps) {
        at[overlap.truthbox * score.cols + overlap.resultbox] = &overlap;
      }
      for (const auto& [g, r] : bestassignment(score)) {
        if (at[g * score.cols + r] != nullptr) {
          assigned.push_back(at[g * score.cols + r]);
        }
      }
    }
    std::vector<double> matchedious;
    for (std::size_t a = 0; a < alphacount; ++a) {
      double matched = 0.0;
      matchedious.clear();
      for (const Overlap* overlap : assigned) {
        if (overlap->iou >= thresholds[a] - epsilon) {
          matched += 1.0;
          matchedious.push_back(overlap->iou);
          counts.matches[overlap->pair][a] += 1.0;
        }
      }
      // The frame's IoUs summed as NumPy sums them, then added to the sequence's.
      counts.localisation[a] += pairwisesum(matchedious);
      counts.tp[a] += matched;
      counts.fn[a] += frametruth - matched;
      counts.fp[a] += frameresults - matched;
    }
  }
  return counts;
}

// HOTA. Each pair of a true id and a result id gets a global alignment score over the sequence;
// in each frame the assignment maximises alignment score times IoU, and for each threshold alpha
// the pairs with IoU at least alpha are matches. AssA is the mean over matches of the Jaccard
// index of their two ids' matches, LocA the mean IoU of the matches. Pairs of ids that never
// overlap have alignment 0 and no matches, and are not held.
void scorehota(const Sequence& sequence, Tracking& tracking) {
  if (sequence.resultboxcount == 0 || sequence.truthboxcount == 0) {
    for (HotaAt& at : tracking.hotaat) {
      at.fn = static_cast<double>(sequence.truthboxcount);
      at.fp = static_cast<double>(sequence.resultboxcount);
    }
    return;
  }
  const HotaCounts counts = hotacounts(sequence, alignmentscores(sequence));
  for (std::size_t a = 0; a < alphacount; ++a) {
    double association = 0.0;
    double recall = 0.0;
    double precision = 0.0;
    for (std::size_t p = 0; p < sequence.pairs.size(); ++p) {
      const auto [object, result] = sequence.pairs[p];
      const double both = counts.matches[p][a];
      const double either = sequence.truthboxes[object] + sequence.resultboxes[result] - both;
      association += both * (both / std::max(1.0, either));
      recall += both * (both / std::max(1.0, sequence.truthboxes[object]));
      precision += both * (both / std::max(1.0, sequence.resultboxes[result]));
    }
    const double tp = atleastone(counts.tp[a]);
    tracking.hotaat[a] = {counts.tp[a],
                          counts.fn[a],
                          counts.fp[a],
                          association / tp,
                          recall / tp,
                          precision / tp,
                          std::max(1e-10, counts.localisation[a]) / std::max(1e-10, counts.tp[a])};
  }
}

// The figures that follow from the counts, of a sequence or of sequences combined: MOTA, MOTP
// and IDF1; and DetA = TP / (TP + FN + FP), DetRe, DetPr and HOTA = sqrt(DetA x AssA) at each
// threshold, each of HOTA's figures then the mean over the thresholds.
void workoutfigures(Tracking& tracking) {
  tracking.mota = static_cast<double>(tracking.matches - tracking.fp - tracking.idsw) /
                  atleastone(static_cast<double>(tracking.matches + tracking.fn));
  tracking.motp = tracking.overlap / atleastone(static_cast<double>(tracking.matches));
  tracking.idf1 =
      static_cast<double>(tracking.idtp) /
      atleastone(static_cast<double>(tracking.idtp) + 0.5 * static_cast<double>(tracking.idfp) +
                 0.5 * static_cast<double>(tracking.idfn));
  for (double* figure : {&tracking.hota, &tracking.deta, &tracking.assa, &tracking.detre,
                         &tracking.detpr, &tracking.assre, &tracking.asspr, &tracking.loca}) {
    *figure = 0.0;
  }
  for (const HotaAt& at : tracking.hotaat) {
    const double deta = at.tp / atleastone(at.tp + at.fn + at.fp);
    tracking.hota += std::sqrt(deta * at.assa);
    tracking.deta += deta;
    tracking.assa += at.assa;
    tracking.detre += at.tp / atleastone(at.tp + at.fn);
    tracking.detpr += at.tp / atleastone(at.tp + at.fp);
    tracking.assre += at.assre;
    tracking.asspr += at.asspr;
    tracking.loca += at.loca;
  }
  const auto count = static_cast<double>(alphacount);
  for (double* figure : {&tracking.hota, &tracking.deta, &tracking.assa, &tracking.detre,
                         &tracking.detpr, &tracking.assre, &tracking.asspr, &tracking.loca}) {
    *figure /= count;
  }
}

}  // namespace

double numpysum(std::span<const double> values) { return pairwisesum(values); }

double boxiou(const TrackBox& a, const TrackBox& b) {
  const double areaa = (a.right - a.left) * (a.bottom - a.top);
  const double areab = (b.right - b.left) * (b.bottom - b.top);
  double intersection = std::max(std::min(a.right, b.right) - std::max(a.left, b.left), 0.0) *
                        std::max(std::min(a.bottom, b.bottom) - std::max(a.top, b.top), 0.0);
  double area = areaa + areab - intersection;
  if (areaa <= epsilon || areab <= epsilon || area <= epsilon) {
    intersection = 0.0;
  }
  area = area <= epsilon ? 1.0 : area;
  return intersection / area;
}

Tracking scoretracking(const std::vector<FrameBoxes>& truth,
                       const std::vector<FrameBoxes>& results) {
  const Sequence sequence = sequenceof(truth, results);
  Tracking tracking;
  tracking.boxes = sequence.resultboxcount;
  scoreclear(sequence, tracking);
  scoreidentity(sequence, tracking);
  scorehota(sequence, tracking);
  workoutfigures(tracking);
  if (sequence.truthboxcount == 0 || sequence.resultboxcount == 0) {
    // TrackEval's metrics return a sequence without a true box, or without a result box, before
    // working out its figures (clear.py, identity.py, hota.py): its counts are kept and every
    // figure is 0 but LocA, 1. Only MOTA differs from the figures' own formulas, which give a
    // sequence of false boxes alone -FP. The combined row sums the counts as before.
    tracking.mota = 0.0;
  }
  return tracking;
}

Tracking combinetracking(const std::vector<Tracking>& sequences) {
  Tracking combined;
  for (HotaAt& at : combined.hotaat) {
    at.loca = 0.0;  // the weighted sum first
  }
  for (const Tracking& sequence : sequences) {
    for (auto [sum, part] : {std::pair{&combined.gt, sequence.gt},
                             {&combined.matches, sequence.matches},
                             {&combined.fp, sequence.fp},
                             {&combined.fn, sequence.fn},
                             {&combined.idsw, sequence.idsw},
                             {&combined.idtp, sequence.idtp},
                             {&combined.idfp, sequence.idfp},
                             {&combined.idfn, sequence.idfn},
                             {&combined.boxes, sequence.boxes}}) {
      *sum += part;
    }
    combined.overlap += sequence.overlap;
    for (std::size_t a = 0; a < alphacount; ++a) {
      HotaAt& sum = combined.hotaat[a];
      const HotaAt& part = sequence.hotaat[a];
      sum.tp += part.tp;
      sum.fn += part.fn;
      sum.fp += part.fp;
      sum.assa += part.assa * part.tp;
      sum.assre += part.assre * part.tp;
      sum.asspr += part.asspr * part.tp;
      sum.loca += part.loca * part.tp;
    }
  }
  for (HotaAt& at : combined.hotaat) {
    for (double* figure : {&at.assa, &at.assre, &at.asspr}) {
      *figure /= atleastone(at.tp);
    }
    at.loca = std::max(1e-10, at.loca) / std::max(1e-10, at.tp);
  }
  workoutfigures(combined);
  return combined;
}

namespace {

// Kitti2DBox's bounds: a true object of the class scored is counted where its levels are at most
// these, and a result paired with no true object is dropped where it is at most minheight pixels
// high.
constexpr int maxtruncation = 0;
constexpr int maxocclusion = 2;
constexpr double minheight = 25.0;

bool scoredobject(const KittiBox& object, const KittiRule& rule) {
  return object.type == rule.scored && object.truncated <= maxtruncation &&
         object.occluded <= maxocclusion;
}

// The true object each result is paired with by the optimal assignment of IoU, pairs under 0.5
// (less one epsilon) not paired, as both benchmarks' preparations pair them; none for a result
// paired with none.
std::vector<std::optional<std::size_t>> pairresults(const std::vector<const TrackBox*>& objects,
                                                    const std::vector<const TrackBox*>& results) {
  std::vector<std::optional<std::size_t>> paired(results.size());
  if (objects.empty() || results.empty()) {
    return paired;
  }
  std::vector<double> cost(objects.size() * results.size());
  for (std::size_t g = 0; g < objects.size(); ++g) {
    for (std::size_t r = 0; r < results.size(); ++r) {
      const double iou = boxiou(*objects[g], *results[r]);
      cost[g * results.size() + r] = iou < 0.5 - epsilon ? 0.0 : -iou;
    }
  }
  for (const auto& [g, r] : leastcostassignment(cost, objects.size(), results.size())) {
    if (-cost[g * results.size() + r] > epsilon) {
      paired[r] = g;
    }
  }
  return paired;
}

}  // namespace

PreparedFrame motprepare(const std::vector<ClassedBox>& truth, const FrameBoxes& results,
                         int objectclass, const std::vector<int>& distractors) {
  const auto isdistractor = [&](const ClassedBox& object) {
    return std::find(distractors.begin(), distractors.end(), object.objectclass) !=
           distractors.end();
  };
  PreparedFrame frame;
  std::vector<std::optional<std::size_t>> paired(results.size());
  // Only a distractor can drop a result: without one, the assignment changes nothing.
  if (std::any_of(truth.begin(), truth.end(), isdistractor)) {
    std::vector<const TrackBox*> objects(truth.size());
    std::transform(truth.begin(), truth.end(), objects.begin(),
                   [](const ClassedBox& object) { return &object.box; });
    std::vector<const TrackBox*> boxes(results.size());
    std::transform(results.begin(), results.end(), boxes.begin(),
                   [](const TrackBox& box) { return &box; });
    paired = pairresults(objects, boxes);
  }
  for (std::size_t r = 0; r < results.size(); ++r) {
    if (!paired[r] || !isdistractor(truth[*paired[r]])) {
      frame.kept.push_back(r);
    }
  }
  for (const ClassedBox& object : truth) {
    if (object.objectclass == objectclass) {
      frame.truth.push_back(object.box);
    }
  }
  return frame;
}

PreparedFrame kittiprepare(const std::vector<KittiBox>& truth, const std::vector<KittiBox>& results,
                           const KittiRule& rule) {
  std::vector<const KittiBox*> objects;  // of the class and its distractor class
  std::vector<const TrackBox*> objectboxes;
  for (const KittiBox& object : truth) {
    if (object.type == rule.scored || object.type == rule.distractor) {
      objects.push_back(&object);
      objectboxes.push_back(&object.box);
    }
  }
  std::vector<std::size_t> places;  // of the results of the class
  std::vector<const TrackBox*> resultboxes;
  for (std::size_t k = 0; k < results.size(); ++k) {
    if (results[k].type == rule.scored) {
      places.push_back(k);
      resultboxes.push_back(&results[k].box);
    }
  }
  const auto paired = pairresults(objectboxes, resultboxes);
  PreparedFrame frame;
  for (std::size_t r = 0; r < resultboxes.size(); ++r) {
    const TrackBox& box = *resultboxes[r];
    const bool dropped = paired[r] ? !scoredobject(*objects[*paired[r]], rule)
                                   : box.bottom - box.top <= minheight + epsilon;
    if (!dropped) {
      frame.kept.push_back(places[r]);
    }
  }
  for (const KittiBox* object : objects) {
    if (scoredobject(*object, rule)) {
      frame.truth.push_back(object->box);
    }
  }
  return frame;
}

}  // namespace scene
