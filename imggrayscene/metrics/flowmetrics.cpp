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
  background += other.background;
  backgroundoutliers += other.backgroundoutliers;
  foreground += other.foreground;
  foregroundoutliers += other.foregroundoutliers;
  backgroundnoc += other.backgroundnoc;
  backgroundnocoutliers += other.backgroundnocoutliers;
  foregroundnoc += other.foregroundnoc;
  foregroundnocoutliers += other.foregroundnocoutliers;
  outliers1px += other.outliers1px;
  matched += other.matched;
  unmatched += other.unmatched;
  errormatched += other.errormatched;
  errorunmatched += other.errorunmatched;
  for (std::size_t bin = 0; bin < speed.size(); ++bin) {
    speed[bin] += other.speed[bin];
    errorspeed[bin] += other.errorspeed[bin];
  }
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

namespace {

bool holds(const std::vector<bool>& region, std::size_t i) { return !region.empty() && region[i]; }

// Counts a known pixel, an outlier or not, in KITTI's split.
void countregion(FlowSums& sums, long outlier, bool foreground, bool noc) {
  (foreground ? sums.foreground : sums.background) += 1;
  (foreground ? sums.foregroundoutliers : sums.backgroundoutliers) += outlier;
  if (noc) {
    (foreground ? sums.foregroundnoc : sums.backgroundnoc) += 1;
    (foreground ? sums.foregroundnocoutliers : sums.backgroundnocoutliers) += outlier;
  }
}

// Sintel's speed bin of a true motion's length: s0-10, s10-40, s40+.
std::size_t speedbin(double length) {
  if (length < 10.0) {
    return 0;
  }
  return length < 40.0 ? 1 : 2;
}

}  // namespace

FlowSums sumflow(const std::vector<Flow>& truth, const std::vector<Flow>& estimate,
                 const std::vector<bool>& missing, const FlowRegions& regions) {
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
    // As KITTI's development kit counts them: its error over the true length exceeds 5 %, which
    // any error does where the truth stands still.
    const long outlier = error > 3.0 && error > 0.05 * length ? 1 : 0;
    sums.outliers += outlier;
    sums.outliers1px += error > 1.0 ? 1 : 0;
    const bool occluded = holds(regions.occluded, i);
    countregion(sums, outlier, holds(regions.foreground, i), !occluded);
    ++(occluded ? sums.unmatched : sums.matched);
    (occluded ? sums.errorunmatched : sums.errormatched) += error;
    const std::size_t bin = speedbin(length);
    ++sums.speed[bin];
    sums.errorspeed[bin] += error;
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
