// The linear assignment problem: in a matrix of costs, one entry in each row and each column
// (as many as the shorter side has) whose sum is the least. The tracking benchmark's evaluation
// code assigns result boxes to true objects this way, through SciPy's solver; this one makes the
// same choice where several assignments cost the same, so that our figures agree with theirs on
// ties too.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace scene {

// The pairs (row, column) of a least-cost assignment of the `rows` x `cols` matrix `cost`
// (row-major, finite), in row order. Crouse's shortest augmenting path algorithm (IEEE Trans.
// Aerospace and Electronic Systems 52(4), 2016), as SciPy 1.10 runs it: a matrix with more rows
// than columns is solved transposed, the costs as they are, and each path search scans the
// columns left to visit from the last to the first, preferring a free column among equally near
// ones.
std::vector<std::pair<std::size_t, std::size_t>> leastcostassignment(
    const std::vector<double>& cost, std::size_t rows, std::size_t cols);

}  // namespace scene
