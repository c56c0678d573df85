#include "metrics/assignment.h"

#include <algorithm>
#include <limits>

namespace scene {

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The problem on a matrix of n rows and m >= n columns, and the dual potentials that keep every
// reduced cost at least 0 and those of the assignment so far at 0.
class Solver {
 public:
  Solver(std::vector<double> cost, std::size_t n, std::size_t m)
      : cost_(std::move(cost)),
        n_(n),
        m_(m),
        rowpotential_(n, 0.0),
        columnpotential_(m, 0.0),
        columnofrow_(n, none),
        rowofcolumn_(m, none),
        distance_(m),
        via_(m, none),
        rowdone_(n),
        columndone_(m) {}

  // Assigns each row in turn along a shortest augmenting path.
  std::vector<std::size_t> solve() {
    for (std::size_t start = 0; start < n_; ++start) {
      const auto [sink, reached] = shortestpath(start);
      updatepotentials(start, reached);
      augment(start, sink);
    }
    return columnofrow_;
  }

 private:
  // Dijkstra's search over reduced costs from the row `start` to the nearest free column.
  // Returns that column and its distance.
  std::pair<std::size_t, double> shortestpath(std::size_t start) {
    std::fill(distance_.begin(), distance_.end(), infinity);
    std::fill(rowdone_.begin(), rowdone_.end(), false);
    std::fill(columndone_.begin(), columndone_.end(), false);
    std::vector<std::size_t> left(m_);  // the columns not yet reached for good, last first
    for (std::size_t k = 0; k < m_; ++k) {
      left[k] = m_ - 1 - k;
    }
    std::size_t row = start;
    double reached = 0.0;
    while (true) {
      rowdone_[row] = true;
      const std::size_t nearest = nearestcolumn(left, row, reached);
      const std::size_t column = left[nearest];
      reached = distance_[column];
      columndone_[column] = true;
      left[nearest] = left.back();
      left.pop_back();
      if (rowofcolumn_[column] == none) {
        return {column, reached};
      }
      row = rowofcolumn_[column];
    }
  }

  // Relaxes the columns left through `row`; returns the place in `left` of the nearest, a free
  // one where several are equally near.
  std::size_t nearestcolumn(const std::vector<std::size_t>& left, std::size_t row, double reached) {
    std::size_t nearest = 0;
    double nearestdistance = infinity;
    for (std::size_t k = 0; k < left.size(); ++k) {
      const std::size_t column = left[k];
      const double through =
          reached + cost_[row * m_ + column] - rowpotential_[row] - columnpotential_[column];
      if (through < distance_[column]) {
        via_[column] = row;
        distance_[column] = through;
      }
      if (distance_[column] < nearestdistance ||
          (distance_[column] == nearestdistance && rowofcolumn_[column] == none)) {
        nearestdistance = distance_[column];
        nearest = k;
      }
    }
    return nearest;
  }

  void updatepotentials(std::size_t start, double reached) {
    rowpotential_[start] += reached;
    for (std::size_t i = 0; i < n_; ++i) {
      if (rowdone_[i] && i != start) {
        rowpotential_[i] += reached - distance_[columnofrow_[i]];
      }
    }
    for (std::size_t j = 0; j < m_; ++j) {
      if (columndone_[j]) {
        columnpotential_[j] -= reached - distance_[j];
      }
    }
  }

  // Flips the path: each column on it goes to the row it was reached from.
  void augment(std::size_t start, std::size_t sink) {
    for (std::size_t column = sink;;) {
      const std::size_t from = via_[column];
      rowofcolumn_[column] = from;
      std::swap(columnofrow_[from], column);
      if (from == start) {
        return;
      }
    }
  }

  std::vector<double> cost_;
  std::size_t n_;
  std::size_t m_;
  std::vector<double> rowpotential_;
  std::vector<double> columnpotential_;
  std::vector<std::size_t> columnofrow_;
  std::vector<std::size_t> rowofcolumn_;
  std::vector<double> distance_;  // per column, the shortest reduced distance found so far
  std::vector<std::size_t> via_;  // per column, the row it was reached from
  std::vector<bool> rowdone_;
  std::vector<bool> columndone_;
};

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> leastcostassignment(
    const std::vector<double>& cost, std::size_t rows, std::size_t cols) {
  if (rows == 0 || cols == 0) {
    return {};
  }
  // The working matrix has no more rows than columns, its costs as given: SciPy 1.10, Debian
  // 12's, works on them unshifted (later releases shift them to start at 0, which rounds the
  // reduced costs otherwise and so may break an exact tie the other way).
  const bool transposed = cols < rows;
  const std::size_t n = transposed ? cols : rows;
  const std::size_t m = transposed ? rows : cols;
  std::vector<double> work(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      work[i * m + j] = transposed ? cost[j * cols + i] : cost[i * cols + j];
    }
  }
  const std::vector<std::size_t> columnofrow = Solver(std::move(work), n, m).solve();
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  pairs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    pairs.emplace_back(transposed ? columnofrow[i] : i, transposed ? i : columnofrow[i]);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace scene
