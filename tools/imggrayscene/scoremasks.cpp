// Change masks scored as the change-detection benchmark (CDnet) scores them: its comparator
// counts, per frame, the pixels flagged as change against the labels, leaving out pixels
// labelled unknown (170) and counting shadow (50) as background; its statistics follow from the
// counts. A pixel is change where the mask holds 255, as the benchmark reads a binary mask, or
// with --nonzero wherever it is not 0.
#include <algorithm>
#include <limits>

#include "scoring.h"

namespace scene {

namespace {

double ratio(long part, long whole) {
  return whole == 0 ? std::numeric_limits<double>::quiet_NaN()
                    : static_cast<double>(part) / static_cast<double>(whole);
}

struct MaskCounts {
  long tp = 0;
  long fp = 0;
  long fn = 0;
  long tn = 0;
  long shadow = 0;
  long shadowflagged = 0;

  void add(const MaskCounts& other) {
    tp += other.tp;
    fp += other.fp;
    fn += other.fn;
    tn += other.tn;
    shadow += other.shadow;
    shadowflagged += other.shadowflagged;
  }

  // CDnet's statistics. The F-measure, 2 precision recall / (precision + recall), is taken as
  // 2 TP / (2 TP + FP + FN), which is the same where both are defined and 0 where nothing is
  // found.
  [[nodiscard]] Row row(Cell name, Cell file) const {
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
            std::move(file)};
  }
};

MaskCounts countmask(const Gray8& labels, const std::vector<std::uint8_t>& levels, bool nonzero) {
  MaskCounts counts;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool change = nonzero ? levels[i] != 0 : levels[i] == 255;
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
// the figure would be wrong without a sign of it.
void refusemaskswithout255(
    const std::vector<std::pair<FrameFile, std::vector<std::uint8_t>>>& masks) {
  const auto holds = [](const std::vector<std::uint8_t>& levels, auto test) {
    return std::any_of(levels.begin(), levels.end(), test);
  };
  for (const auto& [file, levels] : masks) {
    if (holds(levels, [](std::uint8_t level) { return level == 255; })) {
      return;
    }
  }
  for (const auto& [file, levels] : masks) {
    const auto other =
        std::find_if(levels.begin(), levels.end(), [](std::uint8_t level) { return level != 0; });
    if (other != levels.end()) {
      throw BadInput(file.path.string() + ": holds " + std::to_string(*other) +
                     " where no mask given holds 255, the value of change: for masks that mark "
                     "change otherwise (0 and 1), score with --nonzero");
    }
  }
}

}  // namespace

Report scoremasks(const Options& options) {
  const std::vector<FrameFile> files = framesoffiles(options);
  std::vector<std::pair<FrameFile, std::vector<std::uint8_t>>> masks(files.size());
  std::transform(files.begin(), files.end(), masks.begin(), [&](const FrameFile& file) {
    return std::pair(
        file, readfile(file.path, sizelimit(Kind::masks, options.size),
                       [&](const std::string& bytes) { return readmask(bytes, options.size); }));
  });
  if (!options.nonzero) {
    refusemaskswithout255(masks);
  }
  Report report;
  report.kind = Kind::masks;
  report.options = {{"change", std::string(options.nonzero ? "nonzero" : "255")}};
  std::vector<int> frames(masks.size());
  std::transform(masks.begin(), masks.end(), frames.begin(),
                 [](const auto& mask) { return mask.first.frame; });
  const Truth truth(frames, options.conditions);
  MaskCounts pooled;
  for (const auto& [file, levels] : masks) {
    const MaskCounts counts = countmask(labels(truth.frame(file.frame)), levels, options.nonzero);
    pooled.add(counts);
    report.rows.push_back(counts.row(long{file.frame}, file.path.string()));
  }
  report.pooled = pooled.row(std::string("all"), {});
  return report;
}

}  // namespace scene
