// Change masks scored as the change-detection benchmark (CDnet) scores them: its comparator
// counts, per frame, the pixels flagged as change against the labels, leaving out pixels
// labelled unknown (170) and counting shadow (50) as background; its statistics follow from the
// counts. A pixel is change where the mask holds 255, as the benchmark reads a binary mask, or
// with --nonzero wherever it is not 0.
#include <algorithm>
#include <limits>
#include <optional>

#include "scoring/scoring.h"
#include "support/parallel.h"

namespace scene {

namespace {

// A mask, read as the score reads it.
std::vector<std::uint8_t> readmaskfile(const fs::path& path, const Options& options) {
  return readfile(path, sizelimit(Kind::masks, options.size),
                  [&](const std::string& bytes) { return readmask(bytes, options.size); });
}

bool ischange(std::uint8_t level, bool nonzero) { return nonzero ? level != 0 : level == 255; }

double ratio(long part, long whole) {
  return whole == 0 ? std::numeric_limits<double>::quiet_NaN()
                    : static_cast<double>(part) / static_cast<double>(whole);
}

MaskCounts countmask(const Gray8& labels, const std::vector<std::uint8_t>& levels, bool nonzero) {
  MaskCounts counts;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool change = ischange(levels[i], nonzero);
    switch (labels[i]) {
      case label::unknown:
        break;
      case label::car:
        ++(change ? counts.tp : counts.fn);
        break;
      default:
        ++(change ? counts.fp : counts.tn);
        if (labels[i] == label::shadow) {
          ++counts.shadow;
          counts.shadowflagged += change ? 1 : 0;
        }
    }
  }
  return counts;
}

// Masks of 0 and 1 (or any values but no 255) would score as finding nothing: refused, since
// the figure would be wrong without a sign of it. Told from the masks as they are read: whether
// any holds 255, and the first value other than 0 and which file holds it.
struct ChangeValues {
  bool any255 = false;
  std::optional<std::pair<fs::path, int>> firstother;

  void look(const FrameFile& file, const std::vector<std::uint8_t>& levels) {
    any255 = any255 || std::find(levels.begin(), levels.end(), 255) != levels.end();
    const auto other =
        std::find_if(levels.begin(), levels.end(), [](std::uint8_t level) { return level != 0; });
    if (!firstother && other != levels.end()) {
      firstother = {file.path, *other};
    }
  }
  void refuseunlessmarked() const {
    if (!any255 && firstother) {
      throw BadInput(firstother->first.string() + ": holds " + std::to_string(firstother->second) +
                     " where no mask given holds 255, the value of change: for masks that mark "
                     "change otherwise (0 and 1), score with --nonzero");
    }
  }
};

}  // namespace

void MaskCounts::add(const MaskCounts& other) {
  tp += other.tp;
  fp += other.fp;
  fn += other.fn;
  tn += other.tn;
  shadow += other.shadow;
  shadowflagged += other.shadowflagged;
}

// CDnet's statistics. The F-measure, 2 precision recall / (precision + recall), is taken as
// 2 TP / (2 TP + FP + FN), which is the same where both are defined and 0 where nothing is found.
Row MaskCounts::row(Cell name, Cell frames, Cell file) const {
  return {std::move(name),
          tp,
          fp,
          fn,
          tn,
          ratio(tp, tp + fn),
          ratio(tn, tn + fp),
          ratio(fp, fp + tn),
          ratio(fn, tp + fn),
          100.0 * ratio(fn + fp, tp + fn + fp + tn),
          ratio(tp, tp + fp),
          ratio(2 * tp, 2 * tp + fp + fn),
          ratio(shadowflagged, shadow),
          std::move(frames),
          std::move(file)};
}

std::vector<ReportPicture> maskpictures(const Options& options, const Renderer& renderer,
                                        const FrameFile& file) {
  const std::vector<std::uint8_t> mask = readmaskfile(file.path, options);
  const Rendered rendered = renderer.render(file.frame);
  const Gray8 truth = labels(rendered);
  ReportPicture picture{
      "frame " + std::to_string(file.frame) + " with " + file.path.string() + " over it",
      options.size,
      framepicture(renderer, rendered),
      {}};
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const bool change = ischange(mask[i], options.nonzero);
    const Rgb* colour = nullptr;
    if (truth[i] == label::car) {
      colour = change ? &truepositive : &falsenegative;
    } else if (truth[i] != label::unknown && change) {
      colour = &falsepositive;
    }
    if (colour != nullptr) {
      std::copy(colour->begin(), colour->end(),
                picture.rgb.begin() + static_cast<std::ptrdiff_t>(3 * i));
    }
  }
  return {picture};
}

Report scoremasks(const Options& options) {
  const std::vector<FrameFile> files = framesoffiles(options);
  // A few masks at a time: read, scored against their truth and let go, so that masks of a large
  // size are never all held.
  std::vector<MaskCounts> counts(files.size());
  ChangeValues values;
  const std::size_t batch = threads();
  Truth truth(options.conditions, files);
  for (std::size_t start = 0; start < files.size(); start += batch) {
    const std::size_t end = std::min(files.size(), start + batch);
    std::vector<std::vector<std::uint8_t>> masks(end - start);
    parallelloop(masks.size(),
                 [&](std::size_t k) { masks[k] = readmaskfile(files[start + k].path, options); });
    std::vector<int> frames;
    for (std::size_t k = start; k < end; ++k) {
      values.look(files[k], masks[k - start]);
      frames.push_back(files[k].frame);
    }
    truth.render(frames);
    parallelloop(masks.size(), [&](std::size_t k) {
      counts[start + k] =
          countmask(labels(truth.frame(files[start + k].frame)), masks[k], options.nonzero);
    });
  }
  if (!options.nonzero) {
    values.refuseunlessmarked();
  }
  Report report;
  report.kind = Kind::masks;
  report.options = {{"change", std::string(options.nonzero ? "nonzero" : "255")}};
  MaskCounts pooled;
  for (std::size_t k = 0; k < files.size(); ++k) {
    pooled.add(counts[k]);
    report.rows.push_back(counts[k].row(long{files[k].frame}, {}, files[k].path.string()));
  }
  report.pooled = pooled.row(std::string("all"), static_cast<long>(files.size()), {});
  report.totals = pooled;
  return report;
}

}  // namespace scene
