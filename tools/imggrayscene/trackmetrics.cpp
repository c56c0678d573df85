#include "trackmetrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

#include "assignment.h"

namespace scene {

namespace {

constexpr double epsilon = std::numeric_limits<double>::epsilon();
constexpr double threshold = 0.5;  // CLEAR's and the identity measures' IoU for a match
constexpr std::size_t alphacount = 19;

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

// A row-major matrix of doubles.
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

// The ids of the true objects and of the result tracks, numbered 0, 1, ... in the order of
// their values, as TrackEval relabels them; and each frame's similarities.
struct Sequence {
  std::vector<std::vector<std::size_t>> truthids;   // per frame, per true box
  std::vector<std::vector<std::size_t>> resultids;  // per frame, per result box
  std::vector<int> resultidvalue;                   // the id a result index stands for
  std::vector<Matrix> similarity;                   // per frame, truth x results
  std::size_t truthcount = 0;                       // distinct true ids
  std::size_t resultcount = 0;                      // distinct result ids
  long truthboxes = 0;
  long resultboxes = 0;
};

std::map<int, std::size_t> numbered(const std::vector<FrameBoxes>& frames) {
  std::map<int, std::size_t> ids;
  for (const FrameBoxes& boxes : frames) {
    for (const TrackBox& box : boxes) {
      ids.emplace(box.id, 0);
    }
  }
  std::size_t next = 0;
  for (auto& [id, index] : ids) {
    index = next++;
  }
  return ids;
}

Sequence sequenceof(const std::vector<FrameBoxes>& truth, const std::vector<FrameBoxes>& results) {
  Sequence sequence;
  const auto truthnumber = numbered(truth);
  const auto resultnumber = numbered(results);
  sequence.truthcount = truthnumber.size();
  sequence.resultcount = resultnumber.size();
  sequence.resultidvalue.resize(resultnumber.size());
  for (const auto& [id, index] : resultnumber) {
    sequence.resultidvalue[index] = id;
  }
  for (std::size_t t = 0; t < truth.size(); ++t) {
    const FrameBoxes& trueboxes = truth[t];
    const FrameBoxes& resultboxes = results[t];
    Matrix similarity(trueboxes.size(), resultboxes.size());
    std::vector<std::size_t> truthids;
    std::vector<std::size_t> resultids(resultboxes.size());
    for (std::size_t g = 0; g < trueboxes.size(); ++g) {
      truthids.push_back(truthnumber.at(trueboxes[g].id));
      for (std::size_t r = 0; r < resultboxes.size(); ++r) {
        similarity.at(g, r) = boxiou(trueboxes[g], resultboxes[r]);
      }
    }
    std::transform(resultboxes.begin(), resultboxes.end(), resultids.begin(),
                   [&](const TrackBox& box) { return resultnumber.at(box.id); });
    sequence.truthboxes += static_cast<long>(trueboxes.size());
    sequence.resultboxes += static_cast<long>(resultboxes.size());
    sequence.truthids.push_back(std::move(truthids));
    sequence.resultids.push_back(std::move(resultids));
    sequence.similarity.push_back(std::move(similarity));
  }
  return sequence;
}

// Per pair of a true id and a result id, a count summed over the frames from each frame's
// similarity matrix by `weigh`; and the boxes of each id over the sequence.
struct PairCounts {
  Matrix pairs;
  std::vector<double> truthboxes;
  std::vector<double> resultboxes;
};

template <typename Weigh>
PairCounts countpairs(const Sequence& sequence, Weigh weigh) {
  PairCounts counts{Matrix(sequence.truthcount, sequence.resultcount),
                    std::vector<double>(sequence.truthcount, 0.0),
                    std::vector<double>(sequence.resultcount, 0.0)};
  for (std::size_t t = 0; t < sequence.similarity.size(); ++t) {
    const Matrix weights = weigh(sequence.similarity[t]);
    for (std::size_t i = 0; i < weights.rows; ++i) {
      for (std::size_t j = 0; j < weights.cols; ++j) {
        counts.pairs.at(sequence.truthids[t][i], sequence.resultids[t][j]) += weights.at(i, j);
      }
    }
    for (const std::size_t id : sequence.truthids[t]) {
      counts.truthboxes[id] += 1.0;
    }
    for (const std::size_t id : sequence.resultids[t]) {
      counts.resultboxes[id] += 1.0;
    }
  }
  return counts;
}

// CLEAR's scores in a frame: 1000 for keeping the result id matched to the object in the
// previous frame, plus the IoU; 0 where the IoU is below 0.5 less one epsilon.
Matrix clearscores(const Matrix& similarity, const std::vector<std::size_t>& truthids,
                   const std::vector<std::size_t>& resultids,
                   const std::vector<std::optional<std::size_t>>& previousframe) {
  Matrix score(similarity.rows, similarity.cols);
  for (std::size_t g = 0; g < score.rows; ++g) {
    for (std::size_t r = 0; r < score.cols; ++r) {
      const double iou = similarity.at(g, r);
      const bool kept = previousframe[truthids[g]] == resultids[r];
      score.at(g, r) = iou < threshold - epsilon ? 0.0 : (kept ? 1000.0 : 0.0) + iou;
    }
  }
  return score;
}

// CLEAR MOT. In each frame, a true object and a result box match where their IoU is at least
// 0.5 less one epsilon; the assignment maximises 1000 for keeping the result id matched to that
// object in the previous frame, plus the IoU. A frame without true objects or without result
// boxes is passed over before that previous match is forgotten. An ID switch is a match to
// another id than the object's last match, however long ago.
void scoreclear(const Sequence& sequence, Tracking& tracking) {
  std::vector<std::optional<std::size_t>> lastmatch(sequence.truthcount);
  std::vector<std::optional<std::size_t>> previousframe(sequence.truthcount);
  double overlap = 0.0;
  for (std::size_t t = 0; t < sequence.similarity.size(); ++t) {
    const auto& truthids = sequence.truthids[t];
    const auto& resultids = sequence.resultids[t];
    const Matrix& similarity = sequence.similarity[t];
    FrameClear frame;
    frame.gt = static_cast<long>(truthids.size());
    if (!truthids.empty() && !resultids.empty()) {
      const Matrix score = clearscores(similarity, truthids, resultids, previousframe);
      std::fill(previousframe.begin(), previousframe.end(), std::nullopt);
      for (const auto& [g, r] : bestassignment(score)) {
        if (!(score.at(g, r) > epsilon)) {
          continue;
        }
        const std::size_t object = truthids[g];
        frame.idsw += lastmatch[object] && *lastmatch[object] != resultids[r] ? 1 : 0;
        lastmatch[object] = resultids[r];
        previousframe[object] = resultids[r];
        overlap += similarity.at(g, r);
        frame.matched.emplace_back(sequence.resultidvalue[resultids[r]], similarity.at(g, r));
      }
    }
    frame.matches = static_cast<long>(frame.matched.size());
    frame.fn = frame.gt - frame.matches;
    frame.fp = static_cast<long>(resultids.size()) - frame.matches;
    tracking.frames.push_back(frame);
    tracking.gt += frame.gt;
    tracking.matches += frame.matches;
    tracking.fp += frame.fp;
    tracking.fn += frame.fn;
    tracking.idsw += frame.idsw;
  }
  tracking.mota = static_cast<double>(tracking.matches - tracking.fp - tracking.idsw) /
                  atleastone(static_cast<double>(tracking.matches + tracking.fn));
  tracking.motp = overlap / atleastone(static_cast<double>(tracking.matches));
}

// TrackEval's square matrices of the identity measures' false negatives and false positives:
// true ids and result ids may each stay unassigned, at the cost of all their boxes; 1e10
// forbids the pairings that mean nothing.
std::pair<Matrix, Matrix> identitycosts(const PairCounts& counts) {
  const std::size_t g = counts.truthboxes.size();
  const std::size_t r = counts.resultboxes.size();
  const std::size_t n = g + r;
  Matrix falsenegative(n, n);
  Matrix falsepositive(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const bool truthrow = i < g;
      const bool resultcolumn = j < r;
      if (truthrow) {
        // A true id against a result id, or left unassigned (its own column only).
        falsenegative.at(i, j) = resultcolumn || j == r + i ? counts.truthboxes[i] : 1e10;
        falsepositive.at(i, j) = resultcolumn ? counts.resultboxes[j] : 0.0;
      } else if (resultcolumn) {
        // A result id left unassigned (its own row only).
        falsepositive.at(i, j) = i == g + j ? counts.resultboxes[j] : 1e10;
      }
      if (truthrow && resultcolumn) {
        falsenegative.at(i, j) -= counts.pairs.at(i, j);
        falsepositive.at(i, j) -= counts.pairs.at(i, j);
      }
    }
  }
  return {falsenegative, falsepositive};
}

// The identity measures: each true id is assigned at most one result id, and each result id at
// most one true id, over the whole sequence, so that the boxes left unmatched (IDFN + IDFP) are
// fewest; a true box and a result box match where their IoU is at least 0.5, exactly.
void scoreidentity(const Sequence& sequence, Tracking& tracking) {
  if (sequence.resultboxes == 0 || sequence.truthboxes == 0) {
    tracking.idfn = sequence.resultboxes == 0 ? sequence.truthboxes : 0;
    tracking.idfp = sequence.truthboxes == 0 ? sequence.resultboxes : 0;
    return;
  }
  const PairCounts counts = countpairs(sequence, [](const Matrix& similarity) {
    Matrix matches(similarity.rows, similarity.cols);
    std::transform(similarity.values.begin(), similarity.values.end(), matches.values.begin(),
                   [](double iou) { return iou >= threshold ? 1.0 : 0.0; });
    return matches;
  });
  const auto [falsenegative, falsepositive] = identitycosts(counts);
  std::vector<double> cost(falsenegative.values.size());
  std::transform(falsenegative.values.begin(), falsenegative.values.end(),
                 falsepositive.values.begin(), cost.begin(), std::plus<>());
  double idfn = 0.0;
  double idfp = 0.0;
  for (const auto& [i, j] : leastcostassignment(cost, falsenegative.rows, falsenegative.cols)) {
    idfn += falsenegative.at(i, j);
    idfp += falsepositive.at(i, j);
  }
  tracking.idfn = static_cast<long>(idfn);
  tracking.idfp = static_cast<long>(idfp);
  tracking.idtp = sequence.truthboxes - tracking.idfn;
}

// HOTA's share of a frame's IoU for each pair: the IoU over the sum of the IoUs of both boxes
// with all others there, less their own.
Matrix sharedious(const Matrix& similarity) {
  std::vector<double> rowsums(similarity.rows, 0.0);
  std::vector<double> columnsums(similarity.cols, 0.0);
  for (std::size_t i = 0; i < similarity.rows; ++i) {
    for (std::size_t j = 0; j < similarity.cols; ++j) {
      rowsums[i] += similarity.at(i, j);
      columnsums[j] += similarity.at(i, j);
    }
  }
  Matrix shared(similarity.rows, similarity.cols);
  for (std::size_t i = 0; i < similarity.rows; ++i) {
    for (std::size_t j = 0; j < similarity.cols; ++j) {
      const double denominator = columnsums[j] + rowsums[i] - similarity.at(i, j);
      shared.at(i, j) = denominator > 0.0 ? similarity.at(i, j) / denominator : 0.0;
    }
  }
  return shared;
}

// HOTA's counts at each threshold alpha.
struct HotaCounts {
  std::array<double, alphacount> tp{};
  std::array<double, alphacount> fn{};
  std::array<double, alphacount> fp{};
  std::array<double, alphacount> localisation{};  // the IoU summed over the matches
  std::vector<Matrix> matches;                    // per alpha, per pair of ids
};

// Matches each frame by the assignment that maximises alignment score times IoU, and counts
// at each alpha the pairs whose IoU reaches it.
HotaCounts hotacounts(const Sequence& sequence, const Matrix& alignment) {
  const auto thresholds = alphas();
  HotaCounts counts;
  counts.matches.assign(alphacount, Matrix(alignment.rows, alignment.cols));
  for (std::size_t t = 0; t < sequence.similarity.size(); ++t) {
    const Matrix& similarity = sequence.similarity[t];
    const auto frametruth = static_cast<double>(similarity.rows);
    const auto frameresults = static_cast<double>(similarity.cols);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    if (similarity.rows > 0 && similarity.cols > 0) {
      Matrix score(similarity.rows, similarity.cols);
      for (std::size_t i = 0; i < score.rows; ++i) {
        for (std::size_t j = 0; j < score.cols; ++j) {
          score.at(i, j) =
              alignment.at(sequence.truthids[t][i], sequence.resultids[t][j]) * similarity.at(i, j);
        }
      }
      pairs = bestassignment(score);
    }
    for (std::size_t a = 0; a < alphacount; ++a) {
      double matched = 0.0;
      for (const auto& [i, j] : pairs) {
        if (similarity.at(i, j) >= thresholds[a]) {
          matched += 1.0;
          counts.localisation[a] += similarity.at(i, j);
          counts.matches[a].at(sequence.truthids[t][i], sequence.resultids[t][j]) += 1.0;
        }
      }
      counts.tp[a] += matched;
      counts.fn[a] += frametruth - matched;
      counts.fp[a] += frameresults - matched;
    }
  }
  return counts;
}

// HOTA. Each pair of a true id and a result id gets a global alignment score over the sequence,
// from the IoU of their boxes in each frame shared with all others there; in each frame the
// assignment maximises alignment score times IoU, and for each threshold alpha the pairs with
// IoU at least alpha are matches. DetA = TP / (TP + FN + FP), AssA the mean over matches of
// the Jaccard index of their two ids' matches, HOTA = sqrt(DetA x AssA), LocA the mean IoU of
// the matches; each averaged over the thresholds.
void scorehota(const Sequence& sequence, Tracking& tracking) {
  if (sequence.resultboxes == 0 || sequence.truthboxes == 0) {
    tracking.loca = 1.0;  // as TrackEval gives it: nothing to localise
    return;
  }
  const PairCounts shared = countpairs(sequence, sharedious);
  Matrix alignment(shared.pairs.rows, shared.pairs.cols);
  for (std::size_t i = 0; i < alignment.rows; ++i) {
    for (std::size_t j = 0; j < alignment.cols; ++j) {
      alignment.at(i, j) = shared.pairs.at(i, j) /
                           (shared.truthboxes[i] + shared.resultboxes[j] - shared.pairs.at(i, j));
    }
  }
  const HotaCounts counts = hotacounts(sequence, alignment);
  for (std::size_t a = 0; a < alphacount; ++a) {
    double association = 0.0;
    const Matrix& matches = counts.matches[a];
    for (std::size_t i = 0; i < matches.rows; ++i) {
      for (std::size_t j = 0; j < matches.cols; ++j) {
        const double both = matches.at(i, j);
        const double either = shared.truthboxes[i] + shared.resultboxes[j] - both;
        association += both * (both / std::max(1.0, either));
      }
    }
    const double assa = association / atleastone(counts.tp[a]);
    const double deta = counts.tp[a] / atleastone(counts.tp[a] + counts.fn[a] + counts.fp[a]);
    tracking.hota += std::sqrt(deta * assa);
    tracking.deta += deta;
    tracking.assa += assa;
    tracking.loca += std::max(1e-10, counts.localisation[a]) / std::max(1e-10, counts.tp[a]);
  }
  const auto count = static_cast<double>(alphacount);
  tracking.hota /= count;
  tracking.deta /= count;
  tracking.assa /= count;
  tracking.loca /= count;
}

}  // namespace

double boxiou(const TrackBox& a, const TrackBox& b) {
  const double aright = a.left + a.width;
  const double abottom = a.top + a.height;
  const double bright = b.left + b.width;
  const double bbottom = b.top + b.height;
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

Tracking scoretracking(const std::vector<FrameBoxes>& truth,
                       const std::vector<FrameBoxes>& results) {
  const Sequence sequence = sequenceof(truth, results);
  Tracking tracking;
  tracking.boxes = sequence.resultboxes;
  scoreclear(sequence, tracking);
  scoreidentity(sequence, tracking);
  tracking.idf1 =
      static_cast<double>(tracking.idtp) /
      atleastone(static_cast<double>(tracking.idtp) + 0.5 * static_cast<double>(tracking.idfp) +
                 0.5 * static_cast<double>(tracking.idfn));
  scorehota(sequence, tracking);
  return tracking;
}

}  // namespace scene
