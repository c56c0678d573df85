#include "trackmetrics.h"

#include <algorithm>
#include <array>
#include <cmath>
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
    std::vector<std::size_t> resultids;
    for (std::size_t g = 0; g < trueboxes.size(); ++g) {
      truthids.push_back(truthnumber.at(trueboxes[g].id));
      for (std::size_t r = 0; r < resultboxes.size(); ++r) {
        similarity.at(g, r) = boxiou(trueboxes[g], resultboxes[r]);
      }
    }
    for (const TrackBox& box : resultboxes) {
      resultids.push_back(resultnumber.at(box.id));
    }
    sequence.truthboxes += static_cast<long>(trueboxes.size());
    sequence.resultboxes += static_cast<long>(resultboxes.size());
    sequence.truthids.push_back(std::move(truthids));
    sequence.resultids.push_back(std::move(resultids));
    sequence.similarity.push_back(std::move(similarity));
  }
  return sequence;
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
    if (truthids.empty() || resultids.empty()) {
      frame.fp = static_cast<long>(resultids.size());
      frame.fn = frame.gt;
      tracking.frames.push_back(frame);
      continue;
    }
    Matrix score(similarity.rows, similarity.cols);
    for (std::size_t g = 0; g < score.rows; ++g) {
      for (std::size_t r = 0; r < score.cols; ++r) {
        const double iou = similarity.at(g, r);
        const bool kept = previousframe[truthids[g]] == resultids[r];
        score.at(g, r) = iou < threshold - epsilon ? 0.0 : (kept ? 1000.0 : 0.0) + iou;
      }
    }
    std::fill(previousframe.begin(), previousframe.end(), std::nullopt);
    for (const auto& [g, r] : bestassignment(score)) {
      if (!(score.at(g, r) > epsilon)) {
        continue;
      }
      const std::size_t object = truthids[g];
      const std::size_t result = resultids[r];
      frame.idsw += lastmatch[object] && *lastmatch[object] != result ? 1 : 0;
      lastmatch[object] = result;
      previousframe[object] = result;
      ++frame.matches;
      overlap += similarity.at(g, r);
      frame.matched.emplace_back(sequence.resultidvalue[result], similarity.at(g, r));
    }
    frame.fn = frame.gt - frame.matches;
    frame.fp = static_cast<long>(resultids.size()) - frame.matches;
    tracking.frames.push_back(frame);
  }
  for (const FrameClear& frame : tracking.frames) {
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

// The identity measures: each true id is assigned at most one result id, and each result id at
// most one true id, over the whole sequence, so that the boxes left unmatched (IDFN + IDFP) are
// fewest; a true box and a result box match where their IoU is at least 0.5, exactly.
void scoreidentity(const Sequence& sequence, Tracking& tracking) {
  if (sequence.resultboxes == 0 || sequence.truthboxes == 0) {
    tracking.idfn = sequence.resultboxes == 0 ? sequence.truthboxes : 0;
    tracking.idfp = sequence.truthboxes == 0 ? sequence.resultboxes : 0;
    return;
  }
  const std::size_t g = sequence.truthcount;
  const std::size_t r = sequence.resultcount;
  Matrix potential(g, r);
  std::vector<double> truthboxes(g, 0.0);
  std::vector<double> resultboxes(r, 0.0);
  for (std::size_t t = 0; t < sequence.similarity.size(); ++t) {
    const Matrix& similarity = sequence.similarity[t];
    for (std::size_t i = 0; i < similarity.rows; ++i) {
      for (std::size_t j = 0; j < similarity.cols; ++j) {
        potential.at(sequence.truthids[t][i], sequence.resultids[t][j]) +=
            similarity.at(i, j) >= threshold ? 1.0 : 0.0;
      }
    }
    for (const std::size_t id : sequence.truthids[t]) {
      truthboxes[id] += 1.0;
    }
    for (const std::size_t id : sequence.resultids[t]) {
      resultboxes[id] += 1.0;
    }
  }
  // TrackEval's square matrix: true ids and result ids may each stay unassigned, at the cost of
  // all their boxes; 1e10 forbids the pairings that mean nothing.
  const std::size_t n = g + r;
  Matrix falsenegative(n, n);
  Matrix falsepositive(n, n);
  for (std::size_t i = g; i < n; ++i) {
    for (std::size_t j = 0; j < r; ++j) {
      falsepositive.at(i, j) = 1e10;
    }
  }
  for (std::size_t i = 0; i < g; ++i) {
    for (std::size_t j = r; j < n; ++j) {
      falsenegative.at(i, j) = 1e10;
    }
    for (std::size_t j = 0; j < r; ++j) {
      falsenegative.at(i, j) = truthboxes[i];
    }
    falsenegative.at(i, r + i) = truthboxes[i];
  }
  for (std::size_t j = 0; j < r; ++j) {
    for (std::size_t i = 0; i < g; ++i) {
      falsepositive.at(i, j) = resultboxes[j];
    }
    falsepositive.at(j + g, j) = resultboxes[j];
  }
  for (std::size_t i = 0; i < g; ++i) {
    for (std::size_t j = 0; j < r; ++j) {
      falsenegative.at(i, j) -= potential.at(i, j);
      falsepositive.at(i, j) -= potential.at(i, j);
    }
  }
  std::vector<double> cost(n * n);
  for (std::size_t k = 0; k < cost.size(); ++k) {
    cost[k] = falsenegative.values[k] + falsepositive.values[k];
  }
  double idfn = 0.0;
  double idfp = 0.0;
  for (const auto& [i, j] : leastcostassignment(cost, n, n)) {
    idfn += falsenegative.at(i, j);
    idfp += falsepositive.at(i, j);
  }
  tracking.idfn = static_cast<long>(idfn);
  tracking.idfp = static_cast<long>(idfp);
  tracking.idtp = sequence.truthboxes - tracking.idfn;
}

// HOTA. Each pair of a true id and a result id gets a global alignment score over the sequence,
// from the IoU of their boxes in each frame shared with all others there; in each frame the
// assignment maximises alignment score times IoU, and for each threshold alpha the pairs with
// IoU at least alpha are matches. DetA = TP / (TP + FN + FP), AssA the mean over matches of
// the Jaccard index of their two ids' matches, HOTA = sqrt(DetA x AssA), LocA the mean IoU of
// the matches; each averaged over the thresholds.
void scorehota(const Sequence& sequence, Tracking& tracking) {
  const auto thresholds = alphas();
  if (sequence.resultboxes == 0 || sequence.truthboxes == 0) {
    tracking.loca = 1.0;  // as TrackEval gives it: nothing to localise
    return;
  }
  const std::size_t g = sequence.truthcount;
  const std::size_t r = sequence.resultcount;
  Matrix potential(g, r);
  std::vector<double> truthboxes(g, 0.0);
  std::vector<double> resultboxes(r, 0.0);
  for (std::size_t t = 0; t < sequence.similarity.size(); ++t) {
    const Matrix& similarity = sequence.similarity[t];
    std::vector<double> rowsums(similarity.rows, 0.0);
    std::vector<double> columnsums(similarity.cols, 0.0);
    for (std::size_t i = 0; i < similarity.rows; ++i) {
      for (std::size_t j = 0; j < similarity.cols; ++j) {
        rowsums[i] += similarity.at(i, j);
        columnsums[j] += similarity.at(i, j);
      }
    }
    for (std::size_t i = 0; i < similarity.rows; ++i) {
      for (std::size_t j = 0; j < similarity.cols; ++j) {
        const double denominator = columnsums[j] + rowsums[i] - similarity.at(i, j);
        potential.at(sequence.truthids[t][i], sequence.resultids[t][j]) +=
            denominator > 0.0 ? similarity.at(i, j) / denominator : 0.0;
      }
    }
    for (const std::size_t id : sequence.truthids[t]) {
      truthboxes[id] += 1.0;
    }
    for (const std::size_t id : sequence.resultids[t]) {
      resultboxes[id] += 1.0;
    }
  }
  Matrix alignment(g, r);
  for (std::size_t i = 0; i < g; ++i) {
    for (std::size_t j = 0; j < r; ++j) {
      alignment.at(i, j) =
          potential.at(i, j) / (truthboxes[i] + resultboxes[j] - potential.at(i, j));
    }
  }
  std::array<double, alphacount> tp{};
  std::array<double, alphacount> fn{};
  std::array<double, alphacount> fp{};
  std::array<double, alphacount> localisation{};
  std::vector<Matrix> matches(alphacount, Matrix(g, r));
  for (std::size_t t = 0; t < sequence.similarity.size(); ++t) {
    const Matrix& similarity = sequence.similarity[t];
    const auto frametruth = static_cast<double>(similarity.rows);
    const auto frameresults = static_cast<double>(similarity.cols);
    if (similarity.rows == 0 || similarity.cols == 0) {
      for (std::size_t a = 0; a < alphacount; ++a) {
        fp[a] += similarity.rows == 0 ? frameresults : 0.0;
        fn[a] += similarity.rows == 0 ? 0.0 : frametruth;
      }
      continue;
    }
    Matrix score(similarity.rows, similarity.cols);
    for (std::size_t i = 0; i < score.rows; ++i) {
      for (std::size_t j = 0; j < score.cols; ++j) {
        score.at(i, j) = alignment.at(sequence.truthids[t][i], sequence.resultids[t][j]) *
                         similarity.at(i, j);
      }
    }
    const auto pairs = bestassignment(score);
    for (std::size_t a = 0; a < alphacount; ++a) {
      double matched = 0.0;
      for (const auto& [i, j] : pairs) {
        if (similarity.at(i, j) >= thresholds[a]) {
          matched += 1.0;
          localisation[a] += similarity.at(i, j);
          matches[a].at(sequence.truthids[t][i], sequence.resultids[t][j]) += 1.0;
        }
      }
      tp[a] += matched;
      fn[a] += frametruth - matched;
      fp[a] += frameresults - matched;
    }
  }
  double hota = 0.0;
  double deta = 0.0;
  double assa = 0.0;
  double loca = 0.0;
  for (std::size_t a = 0; a < alphacount; ++a) {
    double association = 0.0;
    for (std::size_t i = 0; i < g; ++i) {
      for (std::size_t j = 0; j < r; ++j) {
        const double count = matches[a].at(i, j);
        association += count * (count / std::max(1.0, truthboxes[i] + resultboxes[j] - count));
      }
    }
    const double assaofalpha = association / atleastone(tp[a]);
    const double detaofalpha = tp[a] / atleastone(tp[a] + fn[a] + fp[a]);
    hota += std::sqrt(detaofalpha * assaofalpha);
    deta += detaofalpha;
    assa += assaofalpha;
    loca += std::max(1e-10, localisation[a]) / std::max(1e-10, tp[a]);
  }
  const auto count = static_cast<double>(alphacount);
  tracking.hota = hota / count;
  tracking.deta = deta / count;
  tracking.assa = assa / count;
  tracking.loca = loca / count;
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
  tracking.idf1 = static_cast<double>(tracking.idtp) /
                  atleastone(static_cast<double>(tracking.idtp) +
                             0.5 * static_cast<double>(tracking.idfp) +
                             0.5 * static_cast<double>(tracking.idfn));
  scorehota(sequence, tracking);
  return tracking;
}

}  // namespace scene
