// Motion fields scored against the true motion: the average endpoint error over moving and still
// pixels apart (about 550 of the 18,700 known pixels of a pair move, so one average over all
// rewards a field of zeros), and Fl, KITTI's outlier rate: the percentage of known pixels whose
// endpoint error exceeds both 3 pixels and 5 % of the true motion's length. Pixels whose truth
// is unknown are left out. Where the estimate holds no value (NaN, infinite, or the .flo
// layout's unknown, above 1e9), it is filled in first as KITTI's development kit fills a missing
// estimate (fillmissing), and scored like any other vector: "don't know" never improves a
// figure. Beside
// the endpoint error, the average angular error of the Middlebury benchmark (Baker et al., 2011):
// the angle in degrees between (u, v, 1) and the true (u, v, 1), over the same pixels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "scoring/scoring.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

double ratio(double part, long whole) {
  return whole == 0 ? std::numeric_limits<double>::quiet_NaN() : part / static_cast<double>(whole);
}

struct FlowSums {
  long moving = 0;  // known pixels that move, and those that stand still
  long still = 0;
  double errormoving = 0.0;
  double errorstill = 0.0;
  double anglemoving = 0.0;  // degrees
  double anglestill = 0.0;
  long outliers = 0;
  long nonfinite = 0;

  void add(const FlowSums& other) {
    moving += other.moving;
    still += other.still;
    errormoving += other.errormoving;
    errorstill += other.errorstill;
    anglemoving += other.anglemoving;
    anglestill += other.anglestill;
    outliers += other.outliers;
    nonfinite += other.nonfinite;
  }

  [[nodiscard]] Row row(Cell name, Cell pairs, Cell file) const {
    return {std::move(name),
            moving,
            still,
            ratio(errormoving, moving),
            ratio(errorstill, still),
            ratio(anglemoving, moving),
            ratio(anglestill, still),
            100.0 * ratio(static_cast<double>(outliers), moving + still),
            nonfinite,
            std::move(pairs),
            std::move(file)};
  }
};

// The angle between (u, v, 1) and (tu, tv, 1), in degrees. The cosine is held to 1 where
// rounding takes it past, as for two equal vectors.
double angle(double u, double v, double tu, double tv) {
  const double cosine = (u * tu + v * tv + 1.0) /
                        (std::sqrt(u * u + v * v + 1.0) * std::sqrt(tu * tu + tv * tv + 1.0));
  return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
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
    const double degrees = angle(e.dx, e.dy, t.dx, t.dy);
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

// A motion field's file, read; one of another size is told so by its header, before its length
// is held against it.
std::vector<Flow> readfield(const FrameFile& file, const Options& options) {
  const std::string head = readhead(file.path, floheader);
  if (head.size() == floheader) {
    try {
      checkfloheader(head, options.size);
    } catch (const BadInput& error) {
      throw BadInput(file.path.string() + ": " + error.what());
    }
  }
  return readfile(file.path, sizelimit(Kind::flow, options.size), [&](const std::string& bytes) {
    std::vector<Flow> field = readflo(bytes, options.size);
    if (std::none_of(field.begin(), field.end(), holdsvalue)) {
      throw BadInput("holds no vector with a value (every one NaN, infinite or unknown)");
    }
    return field;
  });
}

}  // namespace

Report scorefields(const Options& options) {
  const std::vector<FrameFile> files = framesoffiles(options);
  // A few fields at a time: read, scored against their truth and let go, so that fields of a
  // large size are never all held.
  std::vector<FlowSums> sums(files.size());
  const std::size_t batch = threads();
  Truth truth(options.conditions);
  for (std::size_t start = 0; start < files.size(); start += batch) {
    const std::size_t end = std::min(files.size(), start + batch);
    std::vector<std::vector<Flow>> fields(end - start);
    parallelloop(fields.size(),
                 [&](std::size_t k) { fields[k] = readfield(files[start + k], options); });
    std::vector<int> frames;
    for (std::size_t k = start; k < end; ++k) {
      frames.push_back(files[k].frame);
      frames.push_back(files[k].frame + 1);
    }
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    truth.render(frames);
    parallelloop(fields.size(), [&](std::size_t k) {
      const int frame = files[start + k].frame;
      const std::vector<bool> missing = fillmissing(fields[k], options.size);
      sums[start + k] =
          sumflow(truemotion(truth.frame(frame), truth.frame(frame + 1)), fields[k], missing);
    });
  }
  Report report;
  report.kind = Kind::flow;
  FlowSums pooled;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const int frame = files[k].frame;
    pooled.add(sums[k]);
    report.rows.push_back(sums[k].row(zeropadded(frame, 2) + "-" + zeropadded(frame + 1, 2), {},
                                      files[k].path.string()));
  }
  report.pooled = pooled.row(std::string("all"), static_cast<long>(files.size()), {});
  return report;
}

}  // namespace scene
