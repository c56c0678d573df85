#include "score.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "files.h"
#include "inputs.h"
#include "render.h"

namespace scene {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view scoreusage =
    "imggrayscene score masks|flow|boxes [--csv] [--sequence FIRST[-LAST]] [--nonzero] "
    "[--min-f-measure X | --max-aee-moving X | --min-mota X] FILE...";

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

enum class Kind { masks, flow, boxes };

struct Options {
  Kind kind = Kind::masks;
  bool csv = false;
  ChangeValue change = ChangeValue::only255;
  // The files count frames from 1 for the sequence of frames sequencefirst to sequencelast;
  // by default that is the whole pass, so their numbers are the scene's.
  int sequencefirst = passfirstframe;
  int sequencelast = passlastframe;
  bool sequencegiven = false;
  std::optional<double> threshold;
  std::vector<fs::path> files;
};

// ---------------------------------------------------------------------------------------------
// The command line

double thresholdvalue(std::string_view option, std::string_view text) {
  const std::string value(text);
  std::size_t used = 0;
  double parsed = nan;
  try {
    parsed = std::stod(value, &used);
  } catch (const std::logic_error&) {
    used = 0;
  }
  if (value.empty() || used != value.size() || !std::isfinite(parsed)) {
    throw UsageError{std::string(option) + " takes a number, not '" + value + "'", scoreusage};
  }
  return parsed;
}

// FIRST or FIRST-LAST, 1 <= FIRST <= LAST <= 60.
void parsesequence(std::string_view text, Options& options) {
  const auto dash = text.find('-');
  const auto first = framenumber(text.substr(0, dash));
  const auto last = dash == std::string_view::npos ? std::optional<int>(passlastframe)
                                                   : framenumber(text.substr(dash + 1));
  if (!first || !last || *first < passfirstframe || *first > *last || *last > passlastframe) {
    throw UsageError{"bad sequence '" + std::string(text) + "'", scoreusage};
  }
  options.sequencefirst = *first;
  options.sequencelast = *last;
  options.sequencegiven = true;
}

// The threshold option that goes with each kind.
std::string_view thresholdoption(Kind kind) {
  switch (kind) {
    case Kind::masks:
      return "--min-f-measure";
    case Kind::flow:
      return "--max-aee-moving";
    case Kind::boxes:
      break;
  }
  return "--min-mota";
}

// Takes the option at arguments[k], and its value (after '=' or in the next argument); returns
// the index of the last argument it took.
std::size_t takeoption(const std::vector<std::string_view>& arguments, std::size_t k,
                       Options& options) {
  const std::string_view argument = arguments[k];
  const auto equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const bool takesvalue = name == "--sequence" || name == thresholdoption(options.kind);
  std::string_view value;
  if (equals != std::string_view::npos) {
    if (!takesvalue) {
      throw UsageError{std::string(name) + " takes no value", scoreusage};
    }
    value = argument.substr(equals + 1);
  } else if (takesvalue) {
    if (k + 1 == arguments.size()) {
      throw UsageError{std::string(name) + " needs a value", scoreusage};
    }
    value = arguments[++k];
  }
  if (name == "--csv") {
    options.csv = true;
  } else if (name == "--nonzero" && options.kind == Kind::masks) {
    options.change = ChangeValue::nonzero;
  } else if (name == "--sequence") {
    parsesequence(value, options);
  } else if (name == thresholdoption(options.kind)) {
    options.threshold = thresholdvalue(name, value);
  } else {
    throw UsageError{
        "unknown option '" + std::string(name) + "' for " + std::string(arguments.front()),
        scoreusage};
  }
  return k;
}

Options parseoptions(const std::vector<std::string_view>& arguments) {
  if (arguments.empty()) {
    throw UsageError{"score what: masks, flow or boxes?", scoreusage};
  }
  Options options;
  const std::map<std::string_view, Kind> kinds{
      {"masks", Kind::masks}, {"flow", Kind::flow}, {"boxes", Kind::boxes}};
  const auto kind = kinds.find(arguments.front());
  if (kind == kinds.end()) {
    throw UsageError{"unknown kind '" + std::string(arguments.front()) + "'", scoreusage};
  }
  options.kind = kind->second;
  bool optionsended = false;
  for (std::size_t k = 1; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    if (argument.empty()) {
      throw UsageError{"empty argument", scoreusage};
    }
    if (optionsended || argument.front() != '-' || argument == "-") {
      options.files.emplace_back(argument);
    } else if (argument == "--") {
      optionsended = true;
    } else {
      k = takeoption(arguments, k, options);
    }
  }
  if (options.files.empty()) {
    throw UsageError{"no files to score", scoreusage};
  }
  if (options.kind == Kind::boxes && options.files.size() != 1) {
    throw UsageError{"boxes are scored from one results file", scoreusage};
  }
  return options;
}

// ---------------------------------------------------------------------------------------------
// Files and the frames they are

[[noreturn]] void bad(const fs::path& path, const std::string& what) {
  throw BadInput(path.string() + ": " + what);
}

// A whole file. None that is scored here comes near the limit. The caller names the file in
// what it throws.
std::string readinput(const fs::path& path) {
  constexpr std::uintmax_t limit = 64U << 20U;
  std::error_code error;
  if (fs::is_directory(path, error)) {
    throw BadInput("is a folder");
  }
  const std::uintmax_t size = fs::file_size(path, error);
  if (!error && size > limit) {
    throw BadInput(std::to_string(size) + " bytes, more than any file scored here");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw BadInput(std::strerror(errno));
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    throw BadInput(std::strerror(errno));
  }
  return content.str();
}

// A file read by `read` from its bytes; what is wrong with it is said with its name.
template <typename Read>
auto readfile(const fs::path& path, Read read) {
  try {
    return read(readinput(path));
  } catch (const BadInput& error) {
    throw BadInput(path.string() + ": " + error.what());
  }
}

// The runs of digits in a file's name without its extension, as numbers (a run too long to be
// a frame number counts as one out of range).
std::vector<long> numbersinname(const fs::path& path) {
  const std::string stem = path.stem().string();
  std::vector<long> numbers;
  for (std::size_t at = 0; at < stem.size();) {
    const auto start = stem.find_first_of("0123456789", at);
    if (start == std::string::npos) {
      break;
    }
    auto end = stem.find_first_not_of("0123456789", start);
    end = end == std::string::npos ? stem.size() : end;
    const std::string digits = stem.substr(start, end - start);
    numbers.push_back(digits.size() > 9 ? std::numeric_limits<long>::max() : std::stol(digits));
    at = end;
  }
  return numbers;
}

// The scene's frame number of a file's number, within the sequence.
int sceneframe(long number, const Options& options, const fs::path& path) {
  const long length = options.sequencelast - options.sequencefirst + 1;
  if (number < 1 || number > length) {
    std::ostringstream why;
    why << "frame " << number << " is outside ";
    if (options.sequencegiven) {
      why << "the sequence of frames " << options.sequencefirst << " to " << options.sequencelast
          << " (numbered 1 to " << length << ")";
    } else {
      why << "frames 1 to 60";
    }
    bad(path, why.str());
  }
  return options.sequencefirst + static_cast<int>(number) - 1;
}

// The frame of a mask: the last number in its name. The first frame of a motion field's pair:
// the first of the last two numbers where they are consecutive (22-23.flo), else the last one.
int frameofname(const fs::path& path, const Options& options) {
  const auto numbers = numbersinname(path);
  if (numbers.empty()) {
    bad(path, "its name carries no frame number");
  }
  const long last = numbers.back();
  if (options.kind == Kind::flow) {
    const bool pair = numbers.size() >= 2 && numbers[numbers.size() - 2] + 1 == last;
    const int first = sceneframe(pair ? last - 1 : last, options, path);
    if (first == options.sequencelast) {
      bad(path, "the pair from frame " + std::to_string(first) + " has no second frame in " +
                    (options.sequencegiven ? "the sequence" : "the pass"));
    }
    return first;
  }
  return sceneframe(last, options, path);
}

// Each file with its frame, in frame order; two files for one frame are an error.
std::map<int, fs::path> framesoffiles(const Options& options) {
  std::map<int, fs::path> files;
  for (const fs::path& path : options.files) {
    const int frame = frameofname(path, options);
    const auto [at, added] = files.emplace(frame, path);
    if (!added) {
      bad(path, "a second file for frame " + std::to_string(frame) + " (the first is " +
                    at->second.string() + ")");
    }
  }
  return files;
}

// The scene's frames, rendered once each when first asked for.
class Truth {
 public:
  const Rendered& frame(int number) {
    auto at = rendered_.find(number);
    if (at == rendered_.end()) {
      at = rendered_.emplace(number, renderer_.render(number)).first;
    }
    return at->second;
  }

 private:
  Renderer renderer_;
  std::map<int, Rendered> rendered_;
};

// ---------------------------------------------------------------------------------------------
// Output

double ratio(double part, double whole) { return whole == 0.0 ? nan : part / whole; }

std::string number(double value, int decimals) {
  if (std::isnan(value)) {
    return "nan";
  }
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

// Rows of text: an aligned table for people, or comma-separated values with a header line.
struct Table {
  std::vector<std::string> header;  // the CSV's column names
  std::vector<std::vector<std::string>> rows;

  void print(std::ostream& out, bool csv) const {
    std::vector<std::vector<std::string>> lines{header};
    lines.insert(lines.end(), rows.begin(), rows.end());
    if (csv) {
      for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
          out << (c == 0 ? "" : ",") << line[c];
        }
        out << '\n';
      }
      return;
    }
    std::vector<std::size_t> widths(header.size(), 0);
    for (const auto& line : lines) {
      for (std::size_t c = 0; c < line.size(); ++c) {
        widths[c] = std::max(widths[c], line[c].size());
      }
    }
    for (const auto& line : lines) {
      for (std::size_t c = 0; c < line.size(); ++c) {
        const int columnwidth = static_cast<int>(widths[c]);
        // The first column (a frame, a pair) reads left to right, the numbers line up right.
        out << (c == 0 ? "" : "  ") << (c == 0 ? std::left : std::right) << std::setw(columnwidth)
            << line[c];
      }
      out << '\n';
    }
  }
};

// Decimals: at least four, as the CSV promises, in the table too.
constexpr int decimals = 6;

// ---------------------------------------------------------------------------------------------
// Change masks, with the change-detection benchmarks' rules: pixels labelled unknown (170) are
// left out, shadow (50) is background.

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

  [[nodiscard]] double fmeasure() const {
    return ratio(2.0 * static_cast<double>(tp), static_cast<double>(2 * tp + fp + fn));
  }

  [[nodiscard]] std::vector<std::string> row(const std::string& name) const {
    const auto d = [](long value) { return static_cast<double>(value); };
    return {name,
            std::to_string(tp),
            std::to_string(fp),
            std::to_string(fn),
            std::to_string(tn),
            number(ratio(d(tp), d(tp + fn)), decimals),
            number(ratio(d(tn), d(tn + fp)), decimals),
            number(ratio(d(fp), d(fp + tn)), decimals),
            number(ratio(d(fn), d(tp + fn)), decimals),
            number(100.0 * ratio(d(fn + fp), d(tp + fn + fp + tn)), decimals),
            number(ratio(d(tp), d(tp + fp)), decimals),
            number(fmeasure(), decimals),
            number(ratio(d(shadowflagged), d(shadow)), decimals)};
  }
};

MaskCounts countmask(const Gray8& labels, const std::vector<std::uint8_t>& flagged) {
  MaskCounts counts;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool change = flagged[i] != 0;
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

// Prints the table; returns the pooled F-measure.
double scoremasks(const Options& options, std::ostream& out) {
  const auto files = framesoffiles(options);
  std::vector<std::pair<int, std::vector<std::uint8_t>>> masks;
  masks.reserve(files.size());
  for (const auto& [frame, path] : files) {
    masks.emplace_back(frame, readfile(path, [&](const std::string& bytes) {
                         return readmask(bytes, options.change);
                       }));
  }
  Truth truth;
  Table table{{"frame", "tp", "fp", "fn", "tn", "recall", "specificity", "fpr", "fnr", "pwc",
               "precision", "f_measure", "fpr_s"},
              {}};
  MaskCounts pooled;
  for (const auto& [frame, mask] : masks) {
    const MaskCounts counts = countmask(labels(truth.frame(frame)), mask);
    pooled.add(counts);
    table.rows.push_back(counts.row(zeropadded(frame, 2)));
  }
  table.rows.push_back(pooled.row("all"));
  table.print(out, options.csv);
  return pooled.fmeasure();
}

// ---------------------------------------------------------------------------------------------
// Motion fields: the average endpoint error over moving and still pixels apart, and Fl, the
// percentage of known pixels whose endpoint error exceeds both 3 pixels and 5 % of the true
// motion's length. An estimate with no finite value at a known pixel (NaN, infinite, or the
// .flo layout's unknown, above 1e9) counts as an outlier and is left out of the averages.

struct FlowSums {
  long moving = 0;  // known pixels that move, and those that stand still
  long still = 0;
  long movingscored = 0;  // of them, those the estimate gives a finite value
  long stillscored = 0;
  double errormoving = 0.0;
  double errorstill = 0.0;
  long outliers = 0;
  long nonfinite = 0;

  void add(const FlowSums& other) {
    moving += other.moving;
    still += other.still;
    movingscored += other.movingscored;
    stillscored += other.stillscored;
    errormoving += other.errormoving;
    errorstill += other.errorstill;
    outliers += other.outliers;
    nonfinite += other.nonfinite;
  }

  [[nodiscard]] double aeemoving() const {
    return ratio(errormoving, static_cast<double>(movingscored));
  }

  [[nodiscard]] std::vector<std::string> row(const std::string& name) const {
    return {
        name,
        std::to_string(moving),
        std::to_string(still),
        number(aeemoving(), decimals),
        number(ratio(errorstill, static_cast<double>(stillscored)), decimals),
        number(100.0 * ratio(static_cast<double>(outliers), static_cast<double>(moving + still)),
               decimals),
        std::to_string(nonfinite)};
  }
};

bool holdsvalue(float component) {
  return std::isfinite(component) && std::fabs(component) <= 1e9F;
}

FlowSums sumflow(const std::vector<Flow>& truth, const std::vector<Flow>& estimate) {
  FlowSums sums;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const Flow t = truth[i];
    if (t.dx > 1e9F) {
      continue;  // unknown
    }
    const bool moving = t.dx != 0.0F || t.dy != 0.0F;
    ++(moving ? sums.moving : sums.still);
    const Flow e = estimate[i];
    if (!holdsvalue(e.dx) || !holdsvalue(e.dy)) {
      ++sums.nonfinite;
      ++sums.outliers;
      continue;
    }
    const double error = std::hypot(static_cast<double>(e.dx) - static_cast<double>(t.dx),
                                    static_cast<double>(e.dy) - static_cast<double>(t.dy));
    const double length = std::hypot(static_cast<double>(t.dx), static_cast<double>(t.dy));
    sums.outliers += error > 3.0 && error > 0.05 * length ? 1 : 0;
    if (moving) {
      ++sums.movingscored;
      sums.errormoving += error;
    } else {
      ++sums.stillscored;
      sums.errorstill += error;
    }
  }
  return sums;
}

// Prints the table; returns the pooled average endpoint error of the moving pixels.
double scoreflow(const Options& options, std::ostream& out) {
  const auto files = framesoffiles(options);
  std::vector<std::pair<int, std::vector<Flow>>> fields;
  fields.reserve(files.size());
  for (const auto& [frame, path] : files) {
    fields.emplace_back(frame,
                        readfile(path, [](const std::string& bytes) { return readflo(bytes); }));
  }
  Truth truth;
  Table table{{"pair", "moving", "still", "aee_moving", "aee_still", "fl", "nonfinite"}, {}};
  FlowSums pooled;
  for (const auto& [frame, field] : fields) {
    const FlowSums sums = sumflow(truemotion(truth.frame(frame), truth.frame(frame + 1)), field);
    pooled.add(sums);
    table.rows.push_back(sums.row(zeropadded(frame, 2) + "-" + zeropadded(frame + 1, 2)));
  }
  table.rows.push_back(pooled.row("all"));
  table.print(out, options.csv);
  return pooled.aeemoving();
}

// ---------------------------------------------------------------------------------------------
// Tracks, as the tracking benchmarks' evaluation scores them (CLEAR MOT and the identity
// measures, in the form of the benchmarks' own evaluation code, TrackEval): a result box matches
// the truth's where their intersection over union is at least 0.5. The truth is one object,
// the car, in every frame of the sequence, its box the whole car's as in mot/gt/gt.txt.

struct Rect {
  double left;
  double top;
  double width;
  double height;
};

double iou(const Rect& a, const Rect& b) {
  const double w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
  const double h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
  const double inter = std::max(w, 0.0) * std::max(h, 0.0);
  return ratio(inter, a.width * a.height + b.width * b.height - inter);
}

// The car's box in the benchmarks' 1-based pixel coordinates.
Rect truebox(int frame) {
  const PixelBox box = carextent(frame).box;
  return {box.left + 1.0, box.top + 1.0, static_cast<double>(box.width),
          static_cast<double>(box.height)};
}

double scoreboxes(const Options& options, std::ostream& out) {
  const fs::path& path = options.files.front();
  const std::vector<TrackedBox> results =
      readfile(path, [](const std::string& text) { return readresults(text); });
  // The result boxes of each frame of the sequence, one per id.
  std::map<int, std::vector<TrackedBox>> perframe;
  for (const TrackedBox& box : results) {
    const int frame =
        sceneframe(box.frame, options, path.string() + ": line " + std::to_string(box.line));
    auto& boxes = perframe[frame];
    if (std::any_of(boxes.begin(), boxes.end(),
                    [&](const TrackedBox& other) { return other.id == box.id; })) {
      bad(path, "line " + std::to_string(box.line) + ": a second box of id " +
                    std::to_string(box.id) + " in frame " + std::to_string(box.frame));
    }
    boxes.push_back(box);
  }

  constexpr double threshold = 0.5;
  // TrackEval's tolerance at the threshold.
  const double atleast = threshold - std::numeric_limits<double>::epsilon();
  long gt = 0;
  long matches = 0;
  long fp = 0;
  long fn = 0;
  long idsw = 0;
  double overlap = 0.0;
  // Ids are ints, so a long outside their range stands for none.
  constexpr long none = std::numeric_limits<long>::min();
  long previousframeid = none;    // the id matched in the previous frame
  long lastid = none;             // the id matched most recently
  std::map<int, long> idmatches;  // per result id, the frames it matches the car in
  for (int frame = options.sequencefirst; frame <= options.sequencelast; ++frame) {
    const Rect truth = truebox(frame);
    const auto& boxes = perframe[frame];
    ++gt;
    // A box matched in the previous frame keeps its match while it still overlaps enough;
    // otherwise the box of the largest overlap is matched.
    const TrackedBox* best = nullptr;
    double bestscore = 0.0;
    double bestiou = 0.0;
    for (const TrackedBox& box : boxes) {
      const double overlapofbox = iou(truth, {box.left, box.top, box.width, box.height});
      if (!(overlapofbox >= atleast)) {
        continue;
      }
      ++idmatches[box.id];
      const double scoreofbox = overlapofbox + (previousframeid == box.id ? 1000.0 : 0.0);
      if (scoreofbox > bestscore) {
        best = &box;
        bestscore = scoreofbox;
        bestiou = overlapofbox;
      }
    }
    fp += static_cast<long>(boxes.size()) - (best != nullptr ? 1 : 0);
    if (best == nullptr) {
      ++fn;
      previousframeid = none;
      continue;
    }
    ++matches;
    overlap += bestiou;
    idsw += lastid != none && lastid != best->id ? 1 : 0;
    lastid = best->id;
    previousframeid = best->id;
  }
  // The identity measures: the result track assigned to the car is the one that matches it in
  // the most frames (with one true track, the best one-to-one assignment).
  long idtp = 0;
  for (const auto& [id, count] : idmatches) {
    idtp = std::max(idtp, count);
  }
  const auto boxcount = static_cast<long>(results.size());
  const double mota = 1.0 - ratio(static_cast<double>(fn + fp + idsw), static_cast<double>(gt));
  const double idf1 = ratio(2.0 * static_cast<double>(idtp), static_cast<double>(gt + boxcount));
  Table table{
      {"frames", "gt", "matches", "fp", "fn", "idsw", "mota", "motp", "idf1"},
      {{std::to_string(options.sequencefirst) + "-" + std::to_string(options.sequencelast),
        std::to_string(gt), std::to_string(matches), std::to_string(fp), std::to_string(fn),
        std::to_string(idsw), number(mota, decimals),
        number(ratio(overlap, static_cast<double>(matches)), decimals), number(idf1, decimals)}}};
  table.print(out, options.csv);
  return mota;
}

}  // namespace

int score(const std::vector<std::string_view>& arguments) {
  const Options options = parseoptions(arguments);
  // Scored in full before anything is printed, so that a bad file leaves no table behind.
  std::ostringstream out;
  double pooled = nan;
  std::string name;
  bool met = true;
  switch (options.kind) {
    case Kind::masks:
      pooled = scoremasks(options, out);
      name = "F-measure";
      met = !options.threshold || pooled >= *options.threshold;
      break;
    case Kind::flow:
      pooled = scoreflow(options, out);
      name = "average endpoint error of moving pixels";
      met = !options.threshold || pooled <= *options.threshold;
      break;
    case Kind::boxes:
      pooled = scoreboxes(options, out);
      name = "MOTA";
      met = !options.threshold || pooled >= *options.threshold;
      break;
  }
  std::cout << out.str();
  if (!met) {
    std::cerr << "imggrayscene: " << name << " " << number(pooled, decimals)
              << " does not meet the threshold " << *options.threshold << '\n';
    return 1;
  }
  return 0;
}

}  // namespace scene
