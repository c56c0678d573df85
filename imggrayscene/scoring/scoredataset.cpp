// A dataset scored as one benchmark: every sequence the dataset lists scored against its own
// render, a row per sequence, and the combined row as the benchmark of the kind combines its
// sequences (TrackEval for tracks, the change-detection benchmark for masks, KITTI and Sintel
// for fields, which pool their pixels).
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "dataset/dataset.h"
#include "readers/manifest.h"
#include "scoring/scoring.h"
#include "support/parallel.h"

namespace scene {

namespace {

// The list of sequences of a dataset, as TrackEval reads a benchmark's: "name", then one a line.
const fs::path seqmapname = fs::path("seqmaps") / "train.txt";

// The most a list of sequences may hold: far more than any dataset's names.
constexpr std::uintmax_t seqmaplimit = 64UL << 20U;

// The sequences a dataset lists, in its order.
std::vector<std::string> sequencesof(const fs::path& dataset) {
  const fs::path path = dataset / seqmapname;
  return readfile(path, seqmaplimit, [&](const std::string& text) {
    try {
      return parseseqmap(text);
    } catch (const BadManifest& error) {
      throw BadInput(error.what());
    }
  });
}

// Names and a count, the first few of them: "a, b, c and 4 more".
std::string somenames(const std::vector<std::string>& names) {
  constexpr std::size_t shown = 5;
  std::string text;
  for (std::size_t k = 0; k < std::min(names.size(), shown); ++k) {
    text += (k == 0 ? "" : ", ") + names[k];
  }
  return names.size() > shown ? text + " and " + std::to_string(names.size() - shown) + " more"
                              : text;
}

// Where a sequence's results are: a tracker's file RESULTS/SEQ.txt, or a folder RESULTS/SEQ.
fs::path resultsof(const Options& options, const std::string& name) {
  return options.files.front() / (options.kind == Kind::boxes ? name + ".txt" : name);
}

bool resultsthere(const Options& options, const fs::path& path) {
  std::error_code error;
  return options.kind == Kind::boxes ? fs::is_regular_file(path, error)
                                     : fs::is_directory(path, error);
}

// Refuses a dataset with a sequence not complete and results that miss a sequence, naming them.
void refuseanymissing(const Options& options, const std::vector<std::string>& names) {
  const fs::path& dataset = *options.truth;
  std::vector<std::string> unrendered;
  std::vector<std::string> unscored;
  for (const std::string& name : names) {
    std::error_code error;
    if (!fs::is_regular_file(dataset / "train" / name / manifestname, error)) {
      unrendered.push_back(name);
    }
    if (!resultsthere(options, resultsof(options, name))) {
      unscored.push_back(name);
    }
  }
  if (!unrendered.empty()) {
    badfile(dataset / "train",
            "the dataset has not rendered " + somenames(unrendered) +
                " whole (run imggrayscene dataset again with its options to complete it)");
  }
  if (!unscored.empty()) {
    badfile(options.files.front(),
            "no results for " + somenames(unscored) + " (a dataset's results are " +
                (options.kind == Kind::boxes ? "RESULTS/SEQ.txt" : "a folder RESULTS/SEQ") +
                " for each sequence its seqmaps/train.txt lists)");
  }
}

// The results the folder holds for sequences the seqmap does not list (named as a sequence's
// results would be, hidden files left out), which are not scored: a warning names them, since a
// tracker run on another dataset, or a seqmap cut short, looks like this.
std::optional<std::string> unlistedresults(const Options& options,
                                           const std::vector<std::string>& names) {
  std::vector<std::string> unlisted;
  std::error_code error;
  for (fs::directory_iterator entry(options.files.front(), error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path& path = entry->path();
    const std::string stem =
        options.kind == Kind::boxes ? path.stem().string() : path.filename().string();
    const bool named = options.kind != Kind::boxes || path.extension() == ".txt";
    if (named && stem.front() != '.' && resultsthere(options, path) &&
        !std::binary_search(names.begin(), names.end(), stem)) {
      unlisted.push_back(path.filename().string());
    }
  }
  if (unlisted.empty()) {
    return std::nullopt;
  }
  std::sort(unlisted.begin(), unlisted.end());
  return options.files.front().string() + ": not scored, as the dataset's seqmaps/train.txt " +
         "lists no such sequence: " + somenames(unlisted);
}

// The results a sequence's folder holds in the scene's own layout: its files (of fields, its .flo
// files), in name order, leaving out hidden ones.
std::vector<fs::path> filesin(const fs::path& folder, Kind kind) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const bool ofkind = kind != Kind::flow || entry->path().extension() == ".flo";
    if (entry->path().filename().string().front() != '.' && ofkind &&
        entry->is_regular_file(error)) {
      files.push_back(entry->path());
    }
  }
  if (error) {
    badfile(folder, error.message());
  }
  if (files.empty()) {
    badfile(folder, "holds no file to score");
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The options a sequence is scored with: the dataset's, its own render the truth and its own
// results the files.
Options sequenceoptions(const Options& options, const std::string& name) {
  Options one = options;
  one.truth = *options.truth / "train" / name;
  one.report.reset();
  const fs::path results = resultsof(options, name);
  // A folder of the scene's own names is listed here; a tracker's file, or a folder of a
  // benchmark's layout (which takefolders lists), is given as it is.
  one.files = options.kind != Kind::boxes && options.layout == ResultsLayout::own
                  ? filesin(results, options.kind)
                  : std::vector<fs::path>{results};
  takefolders(one);
  taketruthofrender(one);
  // Every sequence's files were checked against their manifests: the tracking sequence's own
  // boxes hold the truth of boxes, with no need to work them out again.
  if (options.kind == Kind::boxes && options.layout == ResultsLayout::own) {
    one.truthboxes = *one.truth / "gt" / "gt.txt";
  }
  return one;
}

double mean(const std::vector<double>& values) {
  return values.empty() ? std::numeric_limits<double>::quiet_NaN()
                        : std::accumulate(values.begin(), values.end(), 0.0) /
                              static_cast<double>(values.size());
}

// The change-detection benchmark's statistics, which it averages over a category's videos and
// then over the categories.
constexpr std::array<std::string_view, 7> cdnetstatistics{
    "recall", "specificity", "fpr", "fnr", "pwc", "precision", "f_measure"};

void setfigure(Row& row, Kind kind, std::string_view column, double value) {
  const auto& columns = columnsof(kind);
  row[static_cast<std::size_t>(std::find(columns.begin(), columns.end(), column) -
                               columns.begin())] = value;
}

// Masks combined as the change-detection benchmark's statistics code combines videos: the
// counts summed; each statistic the mean over a category's videos, then the mean over the
// categories; the shadows' false positive rate of a category its shadow pixels pooled (as the
// benchmark's notes define it for a category), then the mean over the categories.
Row combinedmasks(const std::vector<SequenceScore>& sequences, long frames) {
  MaskCounts total;
  std::map<std::string, std::vector<const SequenceScore*>> categories;
  for (const SequenceScore& sequence : sequences) {
    total.add(std::get<MaskCounts>(sequence.report.totals));
    categories[sequence.options.conditions.name()].push_back(&sequence);
  }
  Row row = total.row(std::string("combined"), frames, {});
  for (const std::string_view statistic : cdnetstatistics) {
    std::vector<double> categorymeans;
    for (const auto& [category, members] : categories) {
      std::vector<double> values(members.size());
      std::transform(members.begin(), members.end(), values.begin(),
                     [&](const SequenceScore* sequence) {
                       return pooledfigure(sequence->report, statistic).value_or(std::nan(""));
                     });
      categorymeans.push_back(mean(values));
    }
    setfigure(row, Kind::masks, statistic, mean(categorymeans));
  }
  std::vector<double> shadowrates;
  for (const auto& [category, members] : categories) {
    MaskCounts pooled;
    for (const SequenceScore* sequence : members) {
      pooled.add(std::get<MaskCounts>(sequence->report.totals));
    }
    shadowrates.push_back(pooled.shadow == 0 ? std::nan("")
                                             : static_cast<double>(pooled.shadowflagged) /
                                                   static_cast<double>(pooled.shadow));
  }
  setfigure(row, Kind::masks, "fpr_s", mean(shadowrates));
  return row;
}

Row combinedrow(Kind kind, const std::vector<SequenceScore>& sequences, long frames) {
  switch (kind) {
    case Kind::masks:
      return combinedmasks(sequences, frames);
    case Kind::flow: {
      FlowSums total;
      for (const SequenceScore& sequence : sequences) {
        total.add(std::get<FlowSums>(sequence.report.totals));
      }
      return flowrow(total, std::string("combined"), frames, {});
    }
    case Kind::boxes:
      break;
  }
  std::vector<Tracking> trackings(sequences.size());
  std::transform(
      sequences.begin(), sequences.end(), trackings.begin(),
      [](const SequenceScore& sequence) { return std::get<Tracking>(sequence.report.totals); });
  return trackingrow(combinetracking(trackings), std::string("combined"), frames);
}

// The column that counts what a row was pooled over: frames, or pairs of fields.
std::string_view countcolumn(Kind kind) { return kind == Kind::flow ? "pairs" : "frames"; }

}  // namespace

bool isdataset(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "dataset.txt", error) &&
         fs::is_regular_file(folder / seqmapname, error) &&
         fs::is_directory(folder / "train", error);
}

DatasetScore scoredataset(const Options& options,
                          const std::function<Report(const Options&)>& scoresequence) {
  const std::vector<std::string> names = sequencesof(*options.truth);
  refuseanymissing(options, names);
  // Each file there and of its size, and every byte of those read as truth (a sequence's boxes
  // are its gt.txt's; the rest is rendered from its record).
  const Check check{false, {fs::path("gt") / "gt.txt"}};
  refuseanydamage(*options.truth, damageofsequences(*options.truth, names, check));
  DatasetScore score;
  Report& combined = score.combined;
  combined.kind = options.kind;
  combined.bysequence = true;
  long frames = 0;
  const auto& columns = columnsof(options.kind);
  const auto filecolumn = std::find(columns.begin(), columns.end(), "file");
  // Tracks hold no pictures: their sequences are scored side by side, a sequence a thread. Masks
  // and fields are scored on every thread within each sequence instead, a few files at a time,
  // so that no more pictures are held at once than for one sequence.
  std::vector<SequenceScore> scored(names.size());
  const auto scoreone = [&](std::size_t k) {
    scored[k].name = names[k];
    scored[k].options = sequenceoptions(options, names[k]);
    scored[k].report = scoresequence(scored[k].options);
  };
  if (options.kind == Kind::boxes) {
    parallelloop(names.size(), scoreone);
  } else {
    for (std::size_t k = 0; k < names.size(); ++k) {
      scoreone(k);
    }
  }
  for (SequenceScore& sequence : scored) {
    const std::string& name = sequence.name;
    Report& report = sequence.report;
    Row row = report.pooled;
    row.front() = name;
    if (filecolumn != columns.end()) {
      row[static_cast<std::size_t>(filecolumn - columns.begin())] =
          resultsof(options, name).string();
    }
    frames += static_cast<long>(figurein(row, options.kind, countcolumn(options.kind)).value_or(0));
    combined.rows.push_back(std::move(row));
    for (const std::string& warning : report.warnings) {
      combined.warnings.push_back(warning);
    }
  }
  score.sequences = std::move(scored);
  combined.pooled = combinedrow(options.kind, score.sequences, frames);
  // The options as a sequence's report has them, the truth the dataset's, and how many
  // sequences it holds.
  combined.options = score.sequences.front().report.options;
  for (auto& [option, value] : combined.options) {
    if (option == "truth") {
      value = options.truth->string();
    } else if (option == "seed") {
      value = Cell{};
    }
  }
  combined.options.emplace_back("sequences", static_cast<long>(names.size()));
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  if (auto warning = unlistedresults(options, sorted)) {
    combined.warnings.push_back(std::move(*warning));
  }
  return score;
}

}  // namespace scene
