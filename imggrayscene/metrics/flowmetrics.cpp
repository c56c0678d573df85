#include "metrics/flowmetrics.h"

#include <cmath>
#include <numbers>

namespace scene {

void FlowSums::add(const FlowSums& other) {
  moving += other.moving;
  still += other.still;
  errormoving += other.errormoving;
  errorstill += other.errorstill;
  anglemoving += other.anglemoving;
  anglestill += other.anglestill;
  outliers += other.outliers;
  nonfinite += other.nonfinite;
}

// As the atan2 of the cross product's length and the dot product, the same angle as the acos of
// the cosine that Middlebury's code takes, without its rounding: equal vectors are 0 degrees
// apart exactly (the cosine comes out a last bit under 1 or over it, which acos takes to a
// millionth of a degree or to NaN).
double angulardegrees(double u, double v, double tu, double tv) {
  const double crossx = v - tv;
  const double crossy = tu - u;
  const double crossz = u * tv - v * tu;
  const double cross = std::sqrt(crossx * crossx + crossy * crossy + crossz * crossz);
  return std::atan2(cross, u * tu + v * tv + 1.0) * 180.0 / std::numbers::pi;
}

FlowSums sumflow(const std::vector<Flow>& truth, const std::vector<Flow>& estimate,
                 const std::vector<bool>& missing) {
  FlowSums sums;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const Flow t = truth[i];
    if (t.dx > 1e9F) {
      continue;  // unknown
    }
    const bool moving = t.dx != 0.0F || t.dy != 0.0F;
    ++(moving ? sums.moving : sums.still);
    const Flow e = estimate[i];
    sums.nonfinite += missing[i] ? 1 : 0;
    const double error = std::hypot(static_cast<double>(e.dx) - static_cast<double>(t.dx),
                                    static_cast<double>(e.dy) - static_cast<double>(t.dy));
    const double length = std::hypot(static_cast<double>(t.dx), static_cast<double>(t.dy));
    sums.outliers += error > 3.0 && error > 0.05 * length ? 1 : 0;
    const double degrees = angulardegrees(e.dx, e.dy, t.dx, t.dy);
    if (moving) {
      sums.errormoving += error;
      sums.anglemoving += degrees;
    } else {
      sums.errorstill += error;
      sums.anglestill += degrees;
    }
  }
  return sums;
}

}  // namespace scene
