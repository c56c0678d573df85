#include "assignment.h"

#include <algorithm>
#include <limits>

namespace scene {

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// The search state of one augmenting path, over a matrix of `rows` <= `cols`.
struct Search {
  std::vector<double> distance;  // per column, the shortest reduced distance found so far
  std::vector<std::size_t> via;  // per column, the row it was reached from
  std::vector<bool> rowdone;
  std::vector<bool> columndone;
};

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> leastcostassignment(
    const std::vector<double>& cost, std::size_t rows, std::size_t cols) {
  if (rows == 0 || cols == 0) {
    return {};
  }
  // The working matrix has no more rows than columns.
  const bool transposed = cols < rows;
  const std::size_t n = transposed ? cols : rows;
  const std::size_t m = transposed ? rows : cols;
  std::vector<double> work(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      work[i * m + j] = transposed ? cost[j * cols + i] : cost[i * cols + j];
    }
  }
  const double least = *std::min_element(work.begin(), work.end());
  for (double& entry : work) {
    entry -= least;
  }

  std::vector<double> rowpotential(n, 0.0);
  std::vector<double> columnpotential(m, 0.0);
  std::vector<std::size_t> columnofrow(n, none);
  std::vector<std::size_t> rowofcolumn(m, none);
  Search search{std::vector<double>(m), std::vector<std::size_t>(m, none),
                std::vector<bool>(n), std::vector<bool>(m)};
  for (std::size_t start = 0; start < n; ++start) {
    std::fill(search.distance.begin(), search.distance.end(),
              std::numeric_limits<double>::infinity());
    std::fill(search.rowdone.begin(), search.rowdone.end(), false);
    std::fill(search.columndone.begin(), search.columndone.end(), false);
    std::vector<std::size_t> left(m);  // the columns not yet reached for good, last first
    for (std::size_t k = 0; k < m; ++k) {
      left[k] = m - 1 - k;
    }
    // Dijkstra's search over reduced costs from `start` to the nearest free column.
    std::size_t row = start;
    double reached = 0.0;
    std::size_t sink = none;
    while (sink == none) {
      search.rowdone[row] = true;
      std::size_t nearest = 0;
      double nearestdistance = std::numeric_limits<double>::infinity();
      for (std::size_t k = 0; k < left.size(); ++k) {
        const std::size_t column = left[k];
        const double through =
            reached + work[row * m + column] - rowpotential[row] - columnpotential[column];
        if (through < search.distance[column]) {
          search.via[column] = row;
          search.distance[column] = through;
        }
        if (search.distance[column] < nearestdistance ||
            (search.distance[column] == nearestdistance && rowofcolumn[column] == none)) {
          nearestdistance = search.distance[column];
          nearest = k;
        }
      }
      reached = nearestdistance;
      const std::size_t column = left[nearest];
      if (rowofcolumn[column] == none) {
        sink = column;
      } else {
        row = rowofcolumn[column];
      }
      search.columndone[column] = true;
      left[nearest] = left.back();
      left.pop_back();
    }
    // The potentials keep every reduced cost at least 0 and those of the assignment at 0.
    rowpotential[start] += reached;
    for (std::size_t i = 0; i < n; ++i) {
      if (search.rowdone[i] && i != start) {
        rowpotential[i] += reached - search.distance[columnofrow[i]];
      }
    }
    for (std::size_t j = 0; j < m; ++j) {
      if (search.columndone[j]) {
        columnpotential[j] -= reached - search.distance[j];
      }
    }
    // Flip the path: each column on it goes to the row it was reached from.
    for (std::size_t column = sink;;) {
      const std::size_t from = search.via[column];
      rowofcolumn[column] = from;
      std::swap(columnofrow[from], column);
      if (from == start) {
        break;
      }
    }
  }

  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  pairs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    pairs.emplace_back(transposed ? columnofrow[i] : i, transposed ? i : columnofrow[i]);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace scene
