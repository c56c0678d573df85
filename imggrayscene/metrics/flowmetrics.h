// Motion fields against the true motion, as the optical-flow benchmarks measure them: the
// endpoint error (Middlebury, Sintel), the angular error of Middlebury (Baker et al., 2011), and
// KITTI's outliers. Pixels whose truth is unknown are left out.
#pragma once

#include <array>
#include <vector>

#include "scene/picture.h"

namespace scene {

// The sums a field's figures are made of; sums of several fields add up to their pooled figures.
struct FlowSums {
  long moving = 0;  // known pixels that move, and those that stand still
  long still = 0;
  double errormoving = 0.0;  // endpoint errors, summed
  double errorstill = 0.0;
  double anglemoving = 0.0;  // angular errors, in degrees, summed
  double anglestill = 0.0;
  long outliers = 0;   // KITTI's: endpoint error above both 3 px and 5 % of the true length
  long nonfinite = 0;  // estimates that held no value (filled before they were scored)
  // KITTI's outliers apart on its foreground (the vehicles) and background, over all known
  // pixels and over those not occluded ("noc"), with the pixels each is taken over.
  long background = 0;
  long backgroundoutliers = 0;
  long foreground = 0;
  long foregroundoutliers = 0;
  long backgroundnoc = 0;
  long backgroundnocoutliers = 0;
  long foregroundnoc = 0;
  long foregroundnocoutliers = 0;
  long outliers1px = 0;  // Spring's: endpoint error above 1 px
  // Sintel's split: endpoint errors on pixels seen in both frames ("matched") and on those
  // occluded in the second ("unmatched"), and by the true motion's length, in pixels a frame:
  // under 10, from 10 to under 40, and 40 or more.
  long matched = 0;
  long unmatched = 0;
  double errormatched = 0.0;
  double errorunmatched = 0.0;
  std::array<long, 3> speed{};
  std::array<double, 3> errorspeed{};

  void add(const FlowSums& other);
};

// The angle in degrees between (u, v, 1) and (tu, tv, 1): 0 exactly for equal vectors.
double angulardegrees(double u, double v, double tu, double tv);

// Which of the truth's pixels are on a vehicle (KITTI's foreground), and which are occluded in
// the field's second frame; either may be empty (no pixel is).
struct FlowRegions {
  std::vector<bool> foreground;
  std::vector<bool> occluded;
};

// Sums the errors of an estimate against the truth, pixel by pixel; `missing` marks the
// estimate's pixels that held no value.
FlowSums sumflow(const std::vector<Flow>& truth, const std::vector<Flow>& estimate,
                 const std::vector<bool>& missing, const FlowRegions& regions = {});

}  // namespace scene
