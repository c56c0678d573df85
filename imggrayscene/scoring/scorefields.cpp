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

#include "metrics/flowmetrics.h"
#include "scoring/scoring.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

double ratio(double part, long whole) {
  return whole == 0 ? std::numeric_limits<double>::quiet_NaN() : part / static_cast<double>(whole);
}

// A count as a percentage of another; NaN of none.
double percent(long part, long whole) { return 100.0 * ratio(static_cast<double>(part), whole); }

// A field's pair as its row names it: from the later frame to the earlier where it is backward.
std::string pairnameof(const FrameFile& file) {
  return file.backward ? pairname(file.frame + 1, file.frame)
                       : pairname(file.frame, file.frame + 1);
}

// KITTI's foreground (the vehicles' pixels) of a field's first frame, and its pixels occluded in
// the second.
FlowRegions regionsof(const Rendered& from, const Rendered& to) {
  FlowRegions regions;
  const std::vector<std::uint16_t> ids = instances(from);
  regions.foreground.resize(ids.size());
  std::transform(ids.begin(), ids.end(), regions.foreground.begin(),
                 [](std::uint16_t id) { return id != instance::none; });
  const Gray8 occluded = occlusion(from, to);
  regions.occluded.resize(occluded.size());
  std::transform(occluded.begin(), occluded.end(), regions.occluded.begin(),
                 [](std::uint8_t value) { return value != occluded::no; });
  return regions;
}

// A motion field's file, read: a .flo, or with --layout kitti KITTI's PNG. A .flo of another
// size is told so by its header, before its length is held against it.
std::vector<Flow> readfield(const FrameFile& file, const Options& options) {
  const bool kitti = options.layout == ResultsLayout::kitti;
  const std::string head = kitti ? std::string() : readhead(file.path, floheader);
  if (head.size() == floheader) {
    try {
      checkfloheader(head, options.size);
    } catch (const BadInput& error) {
      throw BadInput(file.path.string() + ": " + error.what());
    }
  }
  // A PNG may carry other chunks, as a mask's may.
  const std::uintmax_t limit = sizelimit(kitti ? Kind::masks : Kind::flow, options.size);
  return readfile(file.path, limit, [&](const std::string& bytes) {
    std::vector<Flow> field =
        kitti ? readkittiflow(bytes, options.size) : readflo(bytes, options.size);
    if (std::none_of(field.begin(), field.end(), holdsvalue)) {
      throw BadInput(kitti ? "holds no valid vector (the third sample 0 everywhere)"
                           : "holds no vector with a value (every one NaN, infinite or unknown)");
    }
    return field;
  });
}

// Arrows of a field over a frame, at every `step`-th pixel each way where its motion is at least
// `least` pixels long; each drawn `lengthen` times its length, from the pixel's centre. Where the
// truth is unknown none is drawn.
std::vector<Mark> arrowsof(const std::vector<Flow>& field, const std::vector<Flow>& truth,
                           const PictureSize& size, Mark::Style style) {
  const int step = std::max(1, static_cast<int>(std::lround(6.0 * size.scale())));
  const double least = 0.5 * size.scale();
  constexpr double lengthen = 2.0;
  std::vector<Mark> arrows;
  for (int row = step / 2; row < size.height; row += step) {
    for (int column = step / 2; column < size.width; column += step) {
      const std::size_t at = pixelat(column, row, size.width);
      const Flow& v = field[at];
      if (!holdsvalue(truth[at]) || std::hypot(v.dx, v.dy) < least) {
        continue;
      }
      const double x = column + 0.5;
      const double y = row + 0.5;
      arrows.push_back({style, x, y, x + lengthen * v.dx, y + lengthen * v.dy, {}});
    }
  }
  return arrows;
}

}  // namespace

Row flowrow(const FlowSums& sums, Cell name, Cell pairs, Cell file) {
  return {std::move(name),
          sums.moving,
          sums.still,
          ratio(sums.errormoving, sums.moving),
          ratio(sums.errorstill, sums.still),
          ratio(sums.anglemoving, sums.moving),
          ratio(sums.anglestill, sums.still),
          percent(sums.outliers, sums.moving + sums.still),
          sums.nonfinite,
          std::move(pairs),
          std::move(file),
          percent(sums.backgroundoutliers, sums.background),
          percent(sums.foregroundoutliers, sums.foreground),
          percent(sums.backgroundnocoutliers, sums.backgroundnoc),
          percent(sums.foregroundnocoutliers, sums.foregroundnoc),
          percent(sums.outliers1px, sums.moving + sums.still),
          ratio(sums.errormatched, sums.matched),
          ratio(sums.errorunmatched, sums.unmatched),
          ratio(sums.errorspeed[0], sums.speed[0]),
          ratio(sums.errorspeed[1], sums.speed[1]),
          ratio(sums.errorspeed[2], sums.speed[2])};
}

std::vector<ReportPicture> fieldpictures(const Options& options, const Renderer& renderer,
                                         const FrameFile& file) {
  const int fromframe = file.backward ? file.frame + 1 : file.frame;
  const int toframe = file.backward ? file.frame : file.frame + 1;
  const Rendered from = renderer.render(fromframe);
  const Rendered to = renderer.render(toframe);
  // The field as it was scored: its missing vectors filled in.
  std::vector<Flow> field = readfield(file, options);
  (void)fillmissing(field, options.size);
  const std::vector<Flow> truth = truemotion(from, to);
  ReportPicture error{"endpoint error of " + file.path.string() + ", pair " + pairnameof(file),
                      options.size,
                      {},
                      {}};
  error.rgb.reserve(truth.size() * 3);
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const Flow& t = truth[i];
    const Flow& v = field[i];
    const Rgb colour = holdsvalue(t) ? errorcolour(std::hypot(static_cast<double>(v.dx) - t.dx,
                                                              static_cast<double>(v.dy) - t.dy))
                                     : unknowncolour;
    error.rgb.insert(error.rgb.end(), colour.begin(), colour.end());
  }
  const std::vector<std::uint8_t> frame = framepicture(renderer, from);
  ReportPicture truthpicture{"true motion over frame " + std::to_string(fromframe), options.size,
                             frame, arrowsof(truth, truth, options.size, Mark::Style::truearrow)};
  ReportPicture scored{"scored motion over frame " + std::to_string(fromframe), options.size, frame,
                       arrowsof(field, truth, options.size, Mark::Style::scoredarrow)};
  return {std::move(error), std::move(truthpicture), std::move(scored)};
}

Report scorefields(const Options& options) {
  const std::vector<FrameFile> files = framesoffiles(options);
  // A few fields at a time: read, scored against their truth and let go, so that fields of a
  // large size are never all held.
  std::vector<FlowSums> sums(files.size());
  const std::size_t batch = threads();
  Truth truth(options.conditions, files);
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
      const FrameFile& file = files[start + k];
      const Rendered& from = truth.frame(file.backward ? file.frame + 1 : file.frame);
      const Rendered& to = truth.frame(file.backward ? file.frame : file.frame + 1);
      const std::vector<bool> missing = fillmissing(fields[k], options.size);
      sums[start + k] = sumflow(truemotion(from, to), fields[k], missing, regionsof(from, to));
    });
  }
  Report report;
  report.kind = Kind::flow;
  FlowSums pooled;
  for (std::size_t k = 0; k < files.size(); ++k) {
    pooled.add(sums[k]);
    report.rows.push_back(flowrow(sums[k], pairnameof(files[k]), {}, files[k].path.string()));
  }
  report.pooled = flowrow(pooled, std::string("all"), static_cast<long>(files.size()), {});
  report.totals = pooled;
  return report;
}

}  // namespace scene
