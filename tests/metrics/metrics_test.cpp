// The tracking metrics and the assignment solver under them, on hand-worked sequences: HOTA,
// DetA, AssA and LocA, CLEAR MOT and the identity measures for one and for two true objects, as
// TrackEval's definitions give them; and the solver against every assignment of small random
// matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "metrics/assignment.h"
#include "metrics/trackmetrics.h"

namespace {

using scene::FrameBoxes;
using scene::TrackBox;
using scene::Tracking;

// ---------------------------------------------------------------------------------------------
// The solver.

// The least total cost over every assignment of min(rows, cols) pairs, by trying them all.
double bruteforce(const std::vector<double>& cost, std::size_t rows, std::size_t cols) {
  const bool wide = rows <= cols;
  const std::size_t few = wide ? rows : cols;
  const std::size_t many = wide ? cols : rows;
  std::vector<std::size_t> order(many);
  std::iota(order.begin(), order.end(), 0);
  double best = std::numeric_limits<double>::infinity();
  do {
    double total = 0.0;
    for (std::size_t k = 0; k < few; ++k) {
      total += wide ? cost[k * cols + order[k]] : cost[order[k] * cols + k];
    }
    best = std::min(best, total);
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

TEST(Assignment, CostsTheLeastOfAllAssignments) {
  std::mt19937 random(20261217);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same matrices each run
  for (int trial = 0; trial < 600; ++trial) {
    const auto rows = static_cast<std::size_t>(1 + random() % 6);
    const auto cols = static_cast<std::size_t>(1 + random() % 6);
    std::vector<double> cost(rows * cols);
    // Every third matrix of small whole numbers, full of ties.
    std::generate(cost.begin(), cost.end(), [&] {
      return trial % 3 == 0 ? static_cast<double>(random() % 3)
                            : static_cast<double>(random()) / std::mt19937::max() * 10.0 - 5.0;
    });
    const auto pairs = scene::leastcostassignment(cost, rows, cols);
    ASSERT_EQ(pairs.size(), std::min(rows, cols)) << "trial " << trial;
    std::vector<bool> rowused(rows);
    std::vector<bool> colused(cols);
    double total = 0.0;
    for (const auto& [row, col] : pairs) {
      ASSERT_LT(row, rows);
      ASSERT_LT(col, cols);
      EXPECT_FALSE(rowused[row] || colused[col]) << "trial " << trial << ": used twice";
      rowused[row] = true;
      colused[col] = true;
      total += cost[row * cols + col];
    }
    EXPECT_NEAR(total, bruteforce(cost, rows, cols), 1e-9) << "trial " << trial;
  }
}

// NumPy's sums of runs of 7, 100 and 300 values (numpy 1.24's ndarray.sum, Debian 12's), to the
// bit: a run shorter than eight summed in turn, longer ones pairwise, so that 100 and 300 values
// summed in turn round otherwise.
TEST(NumpySum, IsNumPysPairwiseSumToTheBit) {
  struct Case {
    std::size_t count;
    double numpy;
    double inturn;
  };
  const std::vector<Case> cases{{7, 0x1.1c45418427b02p+2, 0x1.1c45418427b02p+2},
                                {100, 0x1.8ee7c961e586bp+8, 0x1.8ee7c961e586dp+8},
                                {300, 0x1.a4cde7af493f0p+11, 0x1.a4cde7af493f2p+11}};
  for (const Case& c : cases) {
    std::vector<double> values(c.count);
    double inturn = 0.0;
    for (std::size_t k = 0; k < c.count; ++k) {
      const auto place = static_cast<double>(k);
      values[k] = std::fmod(place * 0.6180339887498949, 1.0) * (1.0 + place / 7.0);
      inturn += values[k];
    }
    EXPECT_EQ(inturn, c.inturn) << c.count;
    EXPECT_EQ(scene::numpysum(values), c.numpy) << c.count;
  }
}

// Where assignments tie, the choice SciPy makes: a constant matrix gives the diagonal, one row
// takes the first of its equal columns, one column the first of its equal rows.
TEST(Assignment, BreaksTiesAsSciPyDoes) {
  using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(scene::leastcostassignment(std::vector<double>(9, 1.0), 3, 3),
            (Pairs{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(scene::leastcostassignment({2.0, 1.0, 1.0, 1.0}, 1, 4), (Pairs{{0, 1}}));
  EXPECT_EQ(scene::leastcostassignment({3.0, 0.5, 0.5}, 3, 1), (Pairs{{1, 0}}));
  EXPECT_EQ(scene::leastcostassignment({}, 0, 3), Pairs{});
  // Two equal rows of negative costs, as TrackEval's negated scores are: SciPy 1.10 (Debian 12's)
  // works on the costs as given and pairs them straight; shifting them to start at 0 first, as
  // later releases do, rounds the reduced costs otherwise and crosses the pairs.
  EXPECT_EQ(scene::leastcostassignment({-0.23, -0.9, -0.0, -0.02, -0.23, -0.9, -0.0, -0.02}, 2, 4),
            (Pairs{{0, 0}, {1, 1}}));
}

// Square matrices of ties, each with the pairs SciPy's linear_sum_assignment returns for it: a
// solver that relaxes or picks on equal distances the other way, or that transposes a square
// matrix, chooses otherwise on at least one of them.
TEST(Assignment, ChoosesAsSciPyOnSquareTies) {
  using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Tie {
    std::size_t size;
    std::vector<double> cost;
    Pairs scipy;
  };
  const std::vector<Tie> ties{
      {2, {0, 1, 0, 1}, {{0, 0}, {1, 1}}},
      {2, {1, 0, 1, 0}, {{0, 1}, {1, 0}}},
      {2, {1, 1, 0, 0}, {{0, 0}, {1, 1}}},
      {3, {0, 0, 0, 0, 1, 0, 0, 1, 0}, {{0, 1}, {1, 2}, {2, 0}}},
      {3, {1, 1, 1, 0, 1, 0, 0, 1, 0}, {{0, 1}, {1, 2}, {2, 0}}},
  };
  for (const Tie& tie : ties) {
    EXPECT_EQ(scene::leastcostassignment(tie.cost, tie.size, tie.size), tie.scipy)
        << testing::PrintToString(tie.cost);
  }
}

// ---------------------------------------------------------------------------------------------
// The metrics. True objects of 10 x 10 pixels, far apart; T frames.

constexpr int framecount = 10;

TrackBox at(int id, double left, double top = 0.0, double width = 10.0, double height = 10.0) {
  return scene::sizedbox(id, left, top, width, height);
}

// Each frame's boxes from a function of the frame (0 to framecount - 1).
std::vector<FrameBoxes> frames(const std::function<FrameBoxes(int)>& boxes) {
  std::vector<FrameBoxes> all;
  all.reserve(framecount);
  for (int t = 0; t < framecount; ++t) {
    all.push_back(boxes(t));
  }
  return all;
}

const auto oneobject = frames([](int) { return FrameBoxes{at(1, 0.0)}; });
const auto twoobjects = frames([](int) { return FrameBoxes{at(1, 0.0), at(2, 100.0)}; });

struct Expected {
  double hota;
  double deta;
  double assa;
  double loca;
  double mota;
  double idf1;
  long idsw;
};

struct MetricsCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<FrameBoxes> truth;
  // cppcheck-suppress unusedStructMember
  std::vector<FrameBoxes> results;
  Expected expected;  // cppcheck-suppress unusedStructMember
};

void PrintTo(const MetricsCase& c, std::ostream* out) { *out << c.name; }

class Metrics : public testing::TestWithParam<MetricsCase> {};

TEST_P(Metrics, GiveTheHandWorkedFigures) {
  const Tracking tracking = scene::scoretracking(GetParam().truth, GetParam().results);
  const Expected& expected = GetParam().expected;
  EXPECT_NEAR(tracking.hota, expected.hota, 5e-7) << "HOTA";
  EXPECT_NEAR(tracking.deta, expected.deta, 5e-7) << "DetA";
  EXPECT_NEAR(tracking.assa, expected.assa, 5e-7) << "AssA";
  EXPECT_NEAR(tracking.loca, expected.loca, 5e-7) << "LocA";
  EXPECT_NEAR(tracking.mota, expected.mota, 5e-7) << "MOTA";
  EXPECT_NEAR(tracking.idf1, expected.idf1, 5e-7) << "IDF1";
  EXPECT_EQ(tracking.idsw, expected.idsw) << "IDSW";
  EXPECT_EQ(tracking.frames.size(), GetParam().truth.size());
}

// HOTA's thresholds are 0.05 + k x 0.05 in doubles: 0.5 is one of them exactly, 0.6 is not (its
// threshold is 0.6000000000000001) nor is 0.95 (0.9500000000000001). TrackEval matches at
// IoU >= alpha - epsilon, so whole-pixel boxes whose IoU is exactly 0.6 or 0.95 pass those
// thresholds: 0.6 passes 12 of the 19, 0.95 all 19.
INSTANTIATE_TEST_SUITE_P(
    OneObject, Metrics,
    testing::Values(
        MetricsCase{"truth", oneobject, oneobject, {1, 1, 1, 1, 1, 1, 0}},
        // IoU 0.5 exactly: matched at the ten thresholds up to 0.5; unmatched thresholds
        // count LocA 1, as TrackEval gives it.
        MetricsCase{"iou_one_half",
                    oneobject,
                    frames([](int) { return FrameBoxes{at(1, 0.0, 0.0, 20.0)}; }),
                    {10.0 / 19, 10.0 / 19, 10.0 / 19, (10 * 0.5 + 9) / 19, 1, 1, 0}},
        MetricsCase{"iou_six_tenths",
                    oneobject,
                    frames([](int) { return FrameBoxes{at(1, 0.0, 0.0, 10.0, 6.0)}; }),
                    {12.0 / 19, 12.0 / 19, 12.0 / 19, (12 * 0.6 + 7) / 19, 1, 1, 0}},
        // A 10-pixel-wide box shifted by 4 pixels of a 40-pixel box: 30 / 50 = 0.6 as well.
        MetricsCase{"iou_six_tenths_shifted",
                    frames([](int) { return FrameBoxes{at(1, 0.0, 0.0, 40.0, 10.0)}; }),
                    frames([](int) { return FrameBoxes{at(1, 10.0, 0.0, 40.0, 10.0)}; }),
                    {12.0 / 19, 12.0 / 19, 12.0 / 19, (12 * 0.6 + 7) / 19, 1, 1, 0}},
        // A 39-pixel box one pixel off: 38 / 40 = 0.95, a match at every threshold.
        MetricsCase{"iou_nineteen_twentieths",
                    frames([](int) { return FrameBoxes{at(1, 0.0, 0.0, 39.0, 10.0)}; }),
                    frames([](int) { return FrameBoxes{at(1, 1.0, 0.0, 39.0, 10.0)}; }),
                    {1, 1, 1, 0.95, 1, 1, 0}},
        // Id 1, then id 2 from the sixth frame: AssA 5 x 5/10 x 2 / 10.
        MetricsCase{"one_switch_halfway",
                    oneobject,
                    frames([](int frame) { return FrameBoxes{at(frame < 5 ? 1 : 2, 0.0)}; }),
                    {std::sqrt(0.5), 1, 0.5, 1, 0.9, 0.5, 1}},
        // Frames 4 and 5 without a box: DetA 8/10, AssA 8/10.
        MetricsCase{"fragmented",
                    oneobject,
                    frames([](int frame) {
                      return frame == 3 || frame == 4 ? FrameBoxes{} : FrameBoxes{at(1, 0.0)};
                    }),
                    {0.8, 0.8, 0.8, 1, 0.8, 2.0 * 8 / 18, 0}},
        MetricsCase{
            "false_box",
            oneobject,
            frames([](int frame) {
              return frame == 7 ? FrameBoxes{at(1, 0.0), at(9, 500.0)} : FrameBoxes{at(1, 0.0)};
            }),
            {std::sqrt(10.0 / 11), 10.0 / 11, 1, 1, 0.9, 20.0 / 21, 0}},
        MetricsCase{"no_results",
                    oneobject,
                    frames([](int) { return FrameBoxes{}; }),
                    {0, 0, 0, 1, 0, 0, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    TwoObjects, Metrics,
    testing::Values(
        MetricsCase{"truth", twoobjects, twoobjects, {1, 1, 1, 1, 1, 1, 0}},
        // Ids 1 and 2 trade objects halfway: each pair of ids shares 5 of 10 + 10
        // boxes, AssA 1/3; two switches; IDF1 10 / (10 + 20 / 2).
        MetricsCase{"ids_swapped_halfway",
                    twoobjects,
                    frames([](int frame) {
                      const bool before = frame < 5;
                      return FrameBoxes{at(before ? 1 : 2, 0.0), at(before ? 2 : 1, 100.0)};
                    }),
                    {std::sqrt(1.0 / 3), 1, 1.0 / 3, 1, 0.9, 0.5, 2}},
        MetricsCase{"one_missed",
                    twoobjects,
                    frames([](int) { return FrameBoxes{at(1, 0.0)}; }),
                    {std::sqrt(0.5), 0.5, 1, 1, 0.5, 10.0 / 15, 0}},
        // Two objects overlapping, and one result box between them at IoU 2/3 with
        // each: matched to one of them at the 13 thresholds up to 0.65.
        MetricsCase{"one_box_between_two",
                    frames([](int) {
                      return FrameBoxes{at(1, 0.0), at(2, 4.0)};
                    }),
                    frames([](int) { return FrameBoxes{at(7, 2.0)}; }),
                    {13 * std::sqrt(0.5) / 19, 13 * 0.5 / 19, 13.0 / 19, (13 * 2.0 / 3 + 6) / 19,
                     0.5, 10.0 / 15, 0}},
        // Object 1 perfectly as id 1; object 2 at IoU 0.5 as id 2, then id 3 from
        // the sixth frame. Up to 0.5 (10 thresholds) DetA 1 and AssA 3/4, above it
        // DetA 1/3 and AssA 1: HOTA is the mean of each threshold's root, not the
        // root of the means (0.771).
        MetricsCase{"hota_is_the_mean_of_each_thresholds_root",
                    twoobjects,
                    frames([](int frame) {
                      return FrameBoxes{at(1, 0.0), at(frame < 5 ? 2 : 3, 100.0, 0.0, 20.0)};
                    }),
                    {(10 * std::sqrt(0.75) + 9 * std::sqrt(1.0 / 3)) / 19, 13.0 / 19, 16.5 / 19,
                     16.5 / 19, 0.95, 0.75, 1}},
        // One result id on two overlapping objects, leaving the first for the
        // second: HOTA's alignment shares each frame's IoU among the boxes that
        // overlap. The figures are TrackEval's (HOTA 0.498 where the shared IoU's
        // denominator leaves out the pair's own IoU).
        MetricsCase{"one_id_across_two_objects",
                    {{at(1, 4.0), at(2, 8.0)}, {at(2, 0.0)}, {at(2, 0.0)}},
                    {{at(1, 4.0)}, {at(1, 0.0)}, {at(1, 2.0)}},
                    {0.5399850696202962, 0.4736842105263157, 0.6157894736842104, 0.829156223893066,
                     0.75, 0.5714285714285714, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

// HOTA's thresholds at their edges, one object over ten frames at one IoU: an IoU of alpha less
// one epsilon is a match at alpha, as TrackEval compares (alpha as numpy's arange makes it,
// 0.05 + k x 0.05, of which four differ by a last bit from (k + 1) x 0.05), and the double
// below it is not. The result box is one pixel high beside a unit true box, its width found so
// that the IoU is exactly the double wanted; the few IoUs no such box gives are passed over.
TEST(Metrics, ThresholdsMatchAtAlphaLessOneEpsilon) {
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  const TrackBox truth{1, 0.0, 0.0, 1.0, 1.0};
  const auto boxwithiou = [&](double iou) -> std::optional<TrackBox> {
    double width = iou;
    for (int step = 0; step < 8; ++step) {
      if (scene::boxiou(truth, {1, 0.0, 0.0, width, 1.0}) == iou) {
        return TrackBox{1, 0.0, 0.0, width, 1.0};
      }
      width = std::nextafter(width, 1.0);
    }
    return std::nullopt;
  };
  int tried = 0;
  for (int k = 0; k < 19; ++k) {
    const double alpha = 0.05 + k * 0.05;
    const double edge = alpha - epsilon;
    for (const auto& [iou, matched] : {std::pair{edge, k + 1}, {std::nextafter(edge, 0.0), k}}) {
      const auto box = boxwithiou(iou);
      if (!box) {
        continue;
      }
      ++tried;
      const Tracking tracking = scene::scoretracking(frames([&](int) { return FrameBoxes{truth}; }),
                                                     frames([&](int) { return FrameBoxes{*box}; }));
      EXPECT_NEAR(tracking.deta, matched / 19.0, 1e-12)
          << "IoU " << testing::PrintToString(iou) << " at alpha " << alpha;
      EXPECT_NEAR(tracking.hota, matched / 19.0, 1e-12) << testing::PrintToString(iou);
    }
  }
  EXPECT_GE(tried, 19) << "most edges can be built";
}

// HOTA's detection and association recall and precision, as TrackEval reports them beside HOTA,
// on sequences whose every match has IoU 1 (so every threshold counts alike).
struct RecallPrecisionCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<FrameBoxes> results;
  // cppcheck-suppress unusedStructMember
  std::array<double, 4> expected;  // DetRe, DetPr, AssRe, AssPr
};

void PrintTo(const RecallPrecisionCase& c, std::ostream* out) { *out << c.name; }

class RecallPrecision : public testing::TestWithParam<RecallPrecisionCase> {};

TEST_P(RecallPrecision, AsTrackEvalReportsThem) {
  const Tracking tracking = scene::scoretracking(oneobject, GetParam().results);
  const auto& expected = GetParam().expected;
  EXPECT_NEAR(tracking.detre, expected[0], 1e-12) << "DetRe";
  EXPECT_NEAR(tracking.detpr, expected[1], 1e-12) << "DetPr";
  EXPECT_NEAR(tracking.assre, expected[2], 1e-12) << "AssRe";
  EXPECT_NEAR(tracking.asspr, expected[3], 1e-12) << "AssPr";
}

INSTANTIATE_TEST_SUITE_P(
    OneObject, RecallPrecision,
    testing::Values(
        RecallPrecisionCase{"truth", oneobject, {1, 1, 1, 1}},
        // Ids 1 and 2 each hold half the object's frames: each id's matches are all its boxes
        // (AssPr 1) but half the object's (AssRe 5 x 5/10 x 2 / 10).
        RecallPrecisionCase{
            "one_switch_halfway",
            frames([](int frame) { return FrameBoxes{at(frame < 5 ? 1 : 2, 0.0)}; }),
            {1, 1, 0.5, 1}},
        // Two frames missed: DetRe 8/10, AssRe 8 x 8/10 / 8.
        RecallPrecisionCase{"fragmented",
                            frames([](int frame) {
                              return frame == 3 || frame == 4 ? FrameBoxes{}
                                                              : FrameBoxes{at(1, 0.0)};
                            }),
                            {0.8, 1, 0.8, 1}},
        // A far-off box of its own id: DetPr 10/11, association untouched.
        RecallPrecisionCase{
            "false_box",
            frames([](int frame) {
              return frame == 7 ? FrameBoxes{at(1, 0.0), at(9, 500.0)} : FrameBoxes{at(1, 0.0)};
            }),
            {1, 10.0 / 11, 1, 1}},
        RecallPrecisionCase{"no_results", frames([](int) { return FrameBoxes{}; }), {0, 0, 0, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Sequences combined, as TrackEval combines a benchmark's sequences into its COMBINED row.

// Every figure of two trackings, each named where they differ.
void expectsamefigures(const Tracking& got, const Tracking& expected, double tolerance) {
  for (const auto& [name, a, b] : {std::tuple{"HOTA", got.hota, expected.hota},
                                   {"DetA", got.deta, expected.deta},
                                   {"AssA", got.assa, expected.assa},
                                   {"LocA", got.loca, expected.loca},
                                   {"DetRe", got.detre, expected.detre},
                                   {"DetPr", got.detpr, expected.detpr},
                                   {"AssRe", got.assre, expected.assre},
                                   {"AssPr", got.asspr, expected.asspr},
                                   {"MOTA", got.mota, expected.mota},
                                   {"MOTP", got.motp, expected.motp},
                                   {"IDF1", got.idf1, expected.idf1}}) {
    EXPECT_NEAR(a, b, tolerance) << name;
  }
  for (const auto& [name, a, b] : {std::tuple{"GT", got.gt, expected.gt},
                                   {"matches", got.matches, expected.matches},
                                   {"FP", got.fp, expected.fp},
                                   {"FN", got.fn, expected.fn},
                                   {"IDSW", got.idsw, expected.idsw},
                                   {"IDTP", got.idtp, expected.idtp},
                                   {"IDFP", got.idfp, expected.idfp},
                                   {"IDFN", got.idfn, expected.idfn},
                                   {"boxes", got.boxes, expected.boxes}}) {
    EXPECT_EQ(a, b) << name;
  }
}

// Two sequences of two frames, one true object (0, 0)-(10, 10) in each frame. In A a result
// follows it exactly. In B a result covers its top half in the first frame (IoU 0.5, a match at
// the ten thresholds 0.05 to 0.50, 0.5 among them exactly) and nothing in the second, where a
// far-off false box stands.
//   A: every threshold TP 2, AssA AssRe AssPr LocA 1.
//   B: thresholds up to 0.5 TP 1 FN 1 FP 1, AssA 1 x 1/2, AssRe 1/2, AssPr 1, LocA 0.5; above it
//      TP 0 FN 2 FP 2, AssA 0, LocA 1 (nothing to localise).
// Combined, summed at each threshold and weighted by TP: up to 0.5 TP 3 FN 1 FP 1, DetA 3/5,
// AssA = AssRe = LocA (2 x 1 + 1 x 1/2) / 3 = 5/6, AssPr 1, DetRe = DetPr 3/4, HOTA sqrt(1/2);
// above it TP 2 FN 2 FP 2, DetA 1/3, AssA AssRe AssPr LocA 2 / 2 = 1, DetRe = DetPr 1/2, HOTA
// sqrt(1/3). CLEAR: GT 4, 3 matches, FP 1, FN 1, MOTA 2/4, MOTP 2.5/3; IDTP 3, IDF1 3/4.
// Averaging the sequences' HOTA (1 and 0.2149) would give 0.6075, not 0.6456.
TEST(Combined, AsTrackEvalCombinesAPair) {
  const std::vector<FrameBoxes> truth{{{1, 0, 0, 10, 10}}, {{1, 0, 0, 10, 10}}};
  const Tracking a = scene::scoretracking(truth, {{{7, 0, 0, 10, 10}}, {{7, 0, 0, 10, 10}}});
  const Tracking b = scene::scoretracking(truth, {{{3, 0, 0, 10, 5}}, {{4, 50, 50, 60, 60}}});
  Tracking expected;
  expected.hota = (10 * std::sqrt(0.5) + 9 * std::sqrt(1.0 / 3)) / 19;
  expected.deta = (10 * 0.6 + 9 / 3.0) / 19;
  expected.assa = (10 * 5 / 6.0 + 9) / 19;
  expected.loca = expected.assa;
  expected.assre = expected.assa;
  expected.asspr = 1.0;
  expected.detre = (10 * 0.75 + 9 * 0.5) / 19;
  expected.detpr = expected.detre;
  expected.mota = 0.5;
  expected.motp = 2.5 / 3;
  expected.idf1 = 0.75;
  expected.gt = 4;
  expected.matches = 3;
  expected.fp = 1;
  expected.fn = 1;
  expected.idtp = 3;
  expected.idfp = 1;
  expected.idfn = 1;
  expected.boxes = 4;
  expectsamefigures(scene::combinetracking({a, b}), expected, 1e-12);
  // The order of the sequences makes no difference.
  expectsamefigures(scene::combinetracking({b, a}), expected, 1e-12);
}

// A sequence with no result boxes counts its true boxes as misses at every threshold and
// weighs nothing in AssA and LocA: with A above, TP 2 FN 2, DetA 1/2, AssA 1, HOTA sqrt(1/2).
TEST(Combined, SequenceWithoutResultsCountsItsMisses) {
  const std::vector<FrameBoxes> truth{{{1, 0, 0, 10, 10}}, {{1, 0, 0, 10, 10}}};
  const Tracking a = scene::scoretracking(truth, {{{7, 0, 0, 10, 10}}, {{7, 0, 0, 10, 10}}});
  const Tracking none = scene::scoretracking(truth, {{}, {}});
  const Tracking combined = scene::combinetracking({a, none});
  EXPECT_NEAR(combined.hota, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(combined.deta, 0.5, 1e-12);
  EXPECT_NEAR(combined.assa, 1.0, 1e-12);
  EXPECT_NEAR(combined.loca, 1.0, 1e-12);
  EXPECT_NEAR(combined.mota, 0.5, 1e-12);
  EXPECT_EQ(combined.fn, 2);
  // Nothing at all in either: LocA 1, as TrackEval gives it, the rest 0.
  const Tracking empty = scene::combinetracking({scene::scoretracking({{}, {}}, {{}, {}})});
  EXPECT_EQ(empty.loca, 1.0);
  EXPECT_EQ(empty.hota, 0.0);
}

// A sequence without a true box, or without a result box: TrackEval's metrics return before
// working out its figures, so MOTA is 0 (the formula would give -FP), the other figures 0 and
// LocA 1, the counts kept. Its COMBINED row works the figures out from the counts as for any
// set of sequences: alone -FP, beside a perfect sequence of two boxes (2 - 3) / 2.
TEST(Metrics, AnEmptySideScoresAsTrackEvalReportsIt) {
  const std::vector<FrameBoxes> nothing{{}, {}};
  const std::vector<FrameBoxes> falseboxes{{{7, 0, 0, 10, 10}, {8, 20, 0, 30, 10}},
                                           {{7, 0, 0, 10, 10}}};
  for (const auto& [truth, results] : {std::pair{nothing, falseboxes}, {falseboxes, nothing}}) {
    const Tracking sequence = scene::scoretracking(truth, results);
    EXPECT_EQ(sequence.mota, 0.0);
    EXPECT_EQ(sequence.motp, 0.0);
    EXPECT_EQ(sequence.idf1, 0.0);
    EXPECT_EQ(sequence.hota, 0.0);
    EXPECT_EQ(sequence.deta, 0.0);
    EXPECT_EQ(sequence.loca, 1.0);
    EXPECT_EQ(sequence.fp + sequence.fn, 3);
  }
  const Tracking alone = scene::scoretracking(nothing, falseboxes);
  EXPECT_EQ(alone.fp, 3);
  EXPECT_EQ(alone.idfp, 3);
  EXPECT_EQ(scene::combinetracking({alone}).mota, -3.0);
  const std::vector<FrameBoxes> two{{{1, 0, 0, 10, 10}}, {{1, 0, 0, 10, 10}}};
  const Tracking perfect = scene::scoretracking(two, two);
  EXPECT_EQ(scene::combinetracking({alone, perfect}).mota, -0.5);
}

// One sequence combined alone keeps every figure it had.
TEST_P(Metrics, CombinedAloneKeepTheirFigures) {
  const Tracking tracking = scene::scoretracking(GetParam().truth, GetParam().results);
  expectsamefigures(scene::combinetracking({tracking}), tracking, 1e-12);
}

// In a frame, the result box between two objects goes to the first, as SciPy breaks the tie,
// and keeps it after; so too where a far-off box makes the frame's matrix square.
TEST(Metrics, BoxBetweenTwoObjectsMatchesTheFirst) {
  const auto truth = frames([](int) { return FrameBoxes{at(1, 0.0), at(2, 4.0)}; });
  for (const FrameBoxes& results : {FrameBoxes{at(7, 2.0)}, FrameBoxes{at(7, 2.0), at(8, 500.0)}}) {
    const Tracking tracking = scene::scoretracking(truth, frames([&](int) { return results; }));
    EXPECT_EQ(tracking.idsw, 0);
    for (const auto& frame : tracking.frames) {
      ASSERT_EQ(frame.objects.size(), 2U);
      EXPECT_EQ(frame.objects[0].truthid, 1);
      EXPECT_EQ(frame.objects[0].resultid, 7);
      EXPECT_NEAR(frame.objects[0].iou, 2.0 / 3, 1e-12);
      EXPECT_EQ(frame.objects[1].truthid, 2);
      EXPECT_FALSE(frame.objects[1].resultid.has_value());
      EXPECT_EQ(frame.unmatched.size(), results.size() - 1);
      EXPECT_EQ(frame.gt, 2);
      EXPECT_EQ(frame.fn, 1);
    }
  }
}

// The identity measures as TrackEval poses them: one square matrix over all true ids and result
// ids, each of which may stay unassigned at the cost of its boxes (1e10 forbids the pairings that
// mean nothing). Returns IDTP, IDFP and IDFN.
// Per pair of a true id and a result id, the frames in which their boxes match (IoU at least 0.5),
// and each id's boxes; the ids numbered in order of their values.
struct IdentityCounts {
  std::size_t g = 0;
  std::size_t r = 0;
  std::vector<double> matches;  // g x r
  std::vector<double> truthboxes;
  std::vector<double> resultboxes;
};

IdentityCounts identitycounts(const std::vector<FrameBoxes>& truth,
                              const std::vector<FrameBoxes>& results) {
  std::map<int, std::size_t> truthnumber;
  std::map<int, std::size_t> resultnumber;
  for (std::size_t t = 0; t < truth.size(); ++t) {
    for (const TrackBox& box : truth[t]) {
      truthnumber.emplace(box.id, truthnumber.size());
    }
    for (const TrackBox& box : results[t]) {
      resultnumber.emplace(box.id, resultnumber.size());
    }
  }
  const std::size_t g = truthnumber.size();
  const std::size_t r = resultnumber.size();
  IdentityCounts counts{g, r, std::vector<double>(g * r, 0.0), std::vector<double>(g, 0.0),
                        std::vector<double>(r, 0.0)};
  for (std::size_t t = 0; t < truth.size(); ++t) {
    for (const TrackBox& a : truth[t]) {
      counts.truthboxes[truthnumber[a.id]] += 1.0;
      for (const TrackBox& b : results[t]) {
        const double match = scene::boxiou(a, b) >= 0.5 ? 1.0 : 0.0;
        counts.matches[truthnumber[a.id] * counts.r + resultnumber[b.id]] += match;
      }
    }
    for (const TrackBox& b : results[t]) {
      counts.resultboxes[resultnumber[b.id]] += 1.0;
    }
  }
  return counts;
}

// The identity measures as TrackEval poses them: one square matrix over all true ids and result
// ids, each of which may stay unassigned at the cost of its boxes (1e10 forbids the pairings that
// mean nothing). Returns IDTP, IDFP and IDFN.
std::array<long, 3> squareidentity(const std::vector<FrameBoxes>& truth,
                                   const std::vector<FrameBoxes>& results) {
  const IdentityCounts c = identitycounts(truth, results);
  const std::size_t n = c.g + c.r;
  std::vector<double> fn(n * n, 0.0);
  std::vector<double> fp(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (i < c.g && j < c.r) {
        fn[i * n + j] = c.truthboxes[i] - c.matches[i * c.r + j];
        fp[i * n + j] = c.resultboxes[j] - c.matches[i * c.r + j];
      } else if (i < c.g) {
        fn[i * n + j] = j - c.r == i ? c.truthboxes[i] : 1e10;
      } else if (j < c.r) {
        fp[i * n + j] = i - c.g == j ? c.resultboxes[j] : 1e10;
      }
    }
  }
  std::vector<double> cost(n * n);
  std::transform(fn.begin(), fn.end(), fp.begin(), cost.begin(), std::plus<>());
  double idfn = 0.0;
  double idfp = 0.0;
  for (const auto& [i, j] : scene::leastcostassignment(cost, n, n)) {
    idfn += fn[i * n + j];
    idfp += fp[i * n + j];
  }
  const double total = std::accumulate(c.truthboxes.begin(), c.truthboxes.end(), 0.0);
  return {static_cast<long>(total - idfn), static_cast<long>(idfp), static_cast<long>(idfn)};
}

// Identity over the pairs of ids that ever match solves the same assignment as the square
// matrix: random sequences of a few true objects and many short result tracks on a small grid,
// so that boxes overlap often and exactly at 0.5, and ids compete for the same objects.
TEST(Metrics, IdentityAgreesWithTheSquareFormulation) {
  std::mt19937 random(1217);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same sequences each run
  const auto pick = [&](int most) {
    return static_cast<int>(random() % static_cast<unsigned>(most));
  };
  for (int trial = 0; trial < 300; ++trial) {
    const int objects = 1 + pick(4);
    const int resultids = 1 + pick(12);
    std::vector<FrameBoxes> truth(framecount);
    std::vector<FrameBoxes> results(framecount);
    for (int t = 0; t < framecount; ++t) {
      for (int id = 1; id <= objects; ++id) {
        if (pick(5) != 0) {
          truth[static_cast<std::size_t>(t)].push_back(at(id, 10.0 * pick(4), 0.0, 20.0));
        }
      }
      for (int id = 1; id <= resultids; ++id) {
        if (pick(3) == 0) {
          results[static_cast<std::size_t>(t)].push_back(at(id, 10.0 * pick(4), 0.0, 20.0));
        }
      }
    }
    const Tracking tracking = scene::scoretracking(truth, results);
    const auto [idtp, idfp, idfn] = squareidentity(truth, results);
    EXPECT_EQ(tracking.idtp, idtp) << "trial " << trial;
    EXPECT_EQ(tracking.idfp, idfp) << "trial " << trial;
    EXPECT_EQ(tracking.idfn, idfn) << "trial " << trial;
  }
}

// A new id for every box, as a detector's output scored as tracks gives: 20 frames of 300 boxes,
// 6,000 ids. The identity measures credit one id per object; the others are IDFP.
TEST(Metrics, ANewIdForEveryBox) {
  constexpr int boxes = 300;
  std::vector<FrameBoxes> truth(std::size_t{framecount} * 2);
  std::vector<FrameBoxes> results(std::size_t{framecount} * 2);
  int next = 1;
  for (std::size_t t = 0; t < truth.size(); ++t) {
    truth[t] = {at(1, 0.0), at(2, 1000.0)};
    for (int k = 0; k < boxes; ++k) {
      results[t].push_back(at(next++, 20.0 * k));
    }
  }
  const Tracking tracking = scene::scoretracking(truth, results);
  EXPECT_EQ(tracking.matches, 40);
  EXPECT_EQ(tracking.idtp, 2);
  EXPECT_EQ(tracking.idfn, 38);
  EXPECT_EQ(tracking.idfp, 20L * boxes - 2);
  const auto [idtp, idfp, idfn] =
      squareidentity({truth.begin(), truth.begin() + 3}, {results.begin(), results.begin() + 3});
  const Tracking three = scene::scoretracking({truth.begin(), truth.begin() + 3},
                                              {results.begin(), results.begin() + 3});
  const std::array<long, 3> sparse{three.idtp, three.idfp, three.idfn};
  const std::array<long, 3> square{idtp, idfp, idfn};
  EXPECT_EQ(sparse, square);
}

// ---------------------------------------------------------------------------------------------
// MOTChallenge's preparation of a frame for one class (TrackEval's MotChallenge2DBox).

using scene::ClassedBox;

struct MotCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  std::vector<ClassedBox> truth;
  // cppcheck-suppress unusedStructMember
  FrameBoxes results;
  // cppcheck-suppress unusedStructMember
  int objectclass;
  // cppcheck-suppress unusedStructMember
  std::vector<int> truthids;  // the true boxes scored
  // cppcheck-suppress unusedStructMember
  std::vector<std::size_t> kept;  // the results scored, by their place
};

void PrintTo(const MotCase& c, std::ostream* out) { *out << c.name; }

class MotClasses : public testing::TestWithParam<MotCase> {};

// A 40 x 40 box at (left, 0).
TrackBox squarebox(int id, double left) { return {id, left, 0.0, left + 40.0, 40.0}; }

TEST_P(MotClasses, KeepWhatMotChallenge2DBoxScores) {
  // MOTChallenge's distractors of pedestrians; other classes have none.
  const std::vector<int> distractors =
      GetParam().objectclass == 1 ? std::vector<int>{2, 7, 8, 12} : std::vector<int>{};
  const auto frame =
      scene::motprepare(GetParam().truth, GetParam().results, GetParam().objectclass, distractors);
  std::vector<int> ids;
  std::transform(frame.truth.begin(), frame.truth.end(), std::back_inserter(ids),
                 [](const TrackBox& box) { return box.id; });
  EXPECT_EQ(ids, GetParam().truthids);
  EXPECT_EQ(frame.kept, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    MotChallenge2DBox, MotClasses,
    testing::Values(
        // The class's true boxes are counted, the others not; every result is kept.
        MotCase{"class_alone_counted",
                {{squarebox(1, 0.0), 1}, {squarebox(2, 100.0), 3}, {squarebox(3, 200.0), 5}},
                {squarebox(5, 0.0), squarebox(6, 100.0)},
                1,
                {1},
                {0, 1}},
        MotCase{"cars",
                {{squarebox(1, 0.0), 1}, {squarebox(2, 100.0), 3}},
                {squarebox(6, 100.0)},
                3,
                {2},
                {0}},
        // A result on a distractor (a static person, 7) is removed, one on a car is not: it is a
        // false box of the pedestrians'.
        MotCase{"on_a_distractor_removed",
                {{squarebox(1, 0.0), 1}, {squarebox(2, 100.0), 7}, {squarebox(3, 200.0), 3}},
                {squarebox(5, 0.0), squarebox(6, 100.0), squarebox(7, 200.0)},
                1,
                {1},
                {0, 2}},
        // Paired at an IoU of 0.5 (80 wide over the 40 x 40 box), not under it.
        MotCase{"distractor_at_iou_one_half",
                {{squarebox(2, 0.0), 8}},
                {{5, 0.0, 0.0, 80.0, 40.0}, {6, 0.0, 0.0, 80.001, 40.0}},
                1,
                {},
                {1}},
        // The assignment decides: result 5 overlaps the reflection (12) a little more than the
        // pedestrian, result 6 the pedestrian alone; the optimal assignment gives 5 the
        // reflection, removing it.
        MotCase{"assignment_decides",
                {{squarebox(2, 0.0), 12}, {squarebox(1, 20.0), 1}},
                {squarebox(5, 12.0), squarebox(6, 20.0)},
                1,
                {1},
                {1}},
        // Without distractors (cars), a result on a static person stays.
        MotCase{
            "no_distractors_for_cars", {{squarebox(2, 0.0), 7}}, {squarebox(5, 0.0)}, 3, {}, {0}}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// KITTI tracking's preparation of a frame for class car or pedestrian (TrackEval's Kitti2DBox).

using scene::KittiBox;
using scene::KittiClass;

// A box of 40 x 40 pixels at (left, top); `height` where given.
KittiBox kittibox(int id, KittiClass type, double left, double top = 0.0, double height = 40.0,
                  int truncated = 0, int occluded = 0) {
  return {{id, left, top, left + 40.0, top + height}, type, truncated, occluded};
}

struct KittiCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  scene::KittiRule rule;
  // cppcheck-suppress unusedStructMember
  std::vector<KittiBox> truth;
  // cppcheck-suppress unusedStructMember
  std::vector<KittiBox> results;
  // cppcheck-suppress unusedStructMember
  std::vector<int> truthids;  // the true boxes scored
  // cppcheck-suppress unusedStructMember
  std::vector<std::size_t> kept;  // the results scored, by their place
};

void PrintTo(const KittiCase& c, std::ostream* out) { *out << c.name; }

class KittiClasses : public testing::TestWithParam<KittiCase> {};

TEST_P(KittiClasses, KeepWhatKitti2DBoxScores) {
  const auto frame = scene::kittiprepare(GetParam().truth, GetParam().results, GetParam().rule);
  std::vector<int> ids;
  std::transform(frame.truth.begin(), frame.truth.end(), std::back_inserter(ids),
                 [](const TrackBox& box) { return box.id; });
  EXPECT_EQ(ids, GetParam().truthids);
  EXPECT_EQ(frame.kept, GetParam().kept);
}

constexpr auto car = KittiClass::car;
constexpr auto van = KittiClass::van;
constexpr auto other = KittiClass::other;
constexpr auto pedestrian = KittiClass::pedestrian;
constexpr auto person = KittiClass::person;
constexpr auto cars = scene::kitticarrule;
constexpr auto pedestrians = scene::kittipedestrianrule;

// A result box of the true box's top and height, `width` wide from its left: 80 covers the
// 40 x 40 true box at an IoU of 0.5 exactly.
KittiBox widebox(int id, double width) { return {{id, 0.0, 0.0, width, 40.0}, car}; }

INSTANTIATE_TEST_SUITE_P(
    Kitti2DBox, KittiClasses,
    testing::Values(
        KittiCase{"cars_kept", cars, {kittibox(1, car, 0.0)}, {kittibox(5, car, 0.0)}, {1}, {0}},
        // Only result cars are scored; true vans are not counted.
        KittiCase{"other_classes_dropped",
                  cars,
                  {kittibox(1, car, 0.0), kittibox(2, van, 100.0)},
                  {kittibox(5, van, 0.0), kittibox(6, other, 100.0), kittibox(7, car, 300.0)},
                  {1},
                  {2}},
        // A result car on a van is the van's, dropped; at an IoU of 0.5, or less by no more than
        // one epsilon (TrackEval's tolerance), paired; under it, not, and scored as a false box.
        KittiCase{
            "on_a_van_dropped", cars, {kittibox(2, van, 0.0)}, {kittibox(5, car, 0.0)}, {}, {}},
        KittiCase{"van_at_iou_one_half", cars, {kittibox(2, van, 0.0)}, {widebox(5, 80.0)}, {}, {}},
        KittiCase{"van_within_one_epsilon",
                  cars,
                  {kittibox(2, van, 0.0)},
                  {widebox(5, std::nextafter(80.0, 100.0))},
                  {},
                  {}},
        KittiCase{
            "van_under_one_half", cars, {kittibox(2, van, 0.0)}, {widebox(5, 80.001)}, {}, {0}},
        // Truncated cars, and cars occluded above level 2, are distractors: results on them
        // dropped, themselves not counted. Level 2 is scored.
        KittiCase{"truncated_car",
                  cars,
                  {kittibox(1, car, 0.0, 0.0, 40.0, 1)},
                  {kittibox(5, car, 0.0)},
                  {},
                  {}},
        KittiCase{"occluded_level_3",
                  cars,
                  {kittibox(1, car, 0.0, 0.0, 40.0, 0, 3)},
                  {kittibox(5, car, 0.0)},
                  {},
                  {}},
        KittiCase{"occluded_level_2",
                  cars,
                  {kittibox(1, car, 0.0, 0.0, 40.0, 0, 2)},
                  {kittibox(5, car, 0.0)},
                  {1},
                  {0}},
        // An unpaired result of 25 pixels' height or less is dropped, the next double up kept; a
        // paired one is kept however low.
        KittiCase{"unpaired_heights",
                  cars,
                  {kittibox(1, car, 0.0)},
                  {kittibox(5, car, 200.0, 0.0, 25.0),
                   kittibox(6, car, 300.0, 0.0, std::nextafter(25.0, 30.0)),
                   kittibox(7, car, 400.0, 0.0, 10.0)},
                  {1},
                  {1}},
        KittiCase{"paired_low_box",
                  cars,
                  {kittibox(1, car, 0.0, 0.0, 20.0)},
                  {kittibox(5, car, 0.0, 0.0, 20.0)},
                  {1},
                  {0}},
        // Result 5 overlaps the van (IoU 0.54) and more the car (0.67), result 6 the car alone
        // (1.0): the optimal assignment pairs 5 with the van, dropping it, and 6 with the car.
        KittiCase{"assignment_decides",
                  cars,
                  {kittibox(2, van, 0.0), kittibox(1, car, 20.0)},
                  {kittibox(5, car, 12.0), kittibox(6, car, 20.0)},
                  {1},
                  {1}},
        // Pedestrians: the same rules, people sitting (Person) their distractors; cars and their
        // results not scored.
        KittiCase{"pedestrians_kept",
                  pedestrians,
                  {kittibox(1, pedestrian, 0.0), kittibox(2, car, 100.0)},
                  {kittibox(5, pedestrian, 0.0), kittibox(6, car, 100.0)},
                  {1},
                  {0}},
        KittiCase{"on_a_person_dropped",
                  pedestrians,
                  {kittibox(3, person, 0.0)},
                  {kittibox(5, pedestrian, 0.0), kittibox(6, pedestrian, 100.0)},
                  {},
                  {1}},
        KittiCase{"truncated_pedestrian",
                  pedestrians,
                  {kittibox(1, pedestrian, 0.0, 0.0, 40.0, 1)},
                  {kittibox(5, pedestrian, 0.0)},
                  {},
                  {}},
        // Scoring cars, a person is no distractor: a car result on it is a false box.
        KittiCase{"person_no_distractor_of_cars",
                  cars,
                  {kittibox(3, person, 0.0)},
                  {kittibox(5, car, 0.0)},
                  {},
                  {0}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
