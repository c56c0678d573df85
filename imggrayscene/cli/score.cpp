// imggrayscene score: the command line. Reads the options, hands the files to the room of their
// kind (scoremasks.cpp, scorefields.cpp, scoretracks.cpp), writes the report (report.cpp), and
// holds the pooled figures to the thresholds given.
#include "cli/score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>

#include "pass/files.h"
#include "report/report.h"
#include "scoring/scoring.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

// Every UsageError thrown in this file carries this text beside its own message. A new option has
// to be named here, in the help texts, and in the branches of takeoption and, if it takes a value,
// takevalue.
constexpr std::string_view scoreusage =
    "imggrayscene score masks|flow|boxes [--csv | --json] [--sequence FIRST[-LAST]] [--frames F-L] "
    "[--frame-number K] [--nonzero] [--class NAME[,NAME...]] [--require 'FIGURE>=X']... [--truth "
    "DIR] "
    "[--condition NAME[=X][,NAME...]] [--size WxH] [--layout kitti|cdnet] [--report FILE.html] "
    "[--threads N] FILE... | --truth DATASET RESULTS";

// Printed when --help or -h is the first argument. After a kind, parseoptions prints kindhelp's
// shorter text instead. The limits quoted here are plain text, while the checks themselves stand
// in the parsing functions, so a changed limit has to be changed in both.
constexpr std::string_view scorehelp =
    "Usage: imggrayscene score masks|flow|boxes [OPTION...] FILE...\n"
    "\n"
    "Scores a program's output against the scene's exact truth, rendered afresh, and prints a\n"
    "row per frame (or pair; for boxes, per object and unmatched box) and a pooled row, \"all\":\n"
    "  masks FILE...   change masks, one per frame: a byte or a 32-bit word per pixel (19200\n"
    "                  or 76800 bytes at 160 x 120), or PNG of the frames' size, read as\n"
    "                  OpenCV's grayscale load reads it; 255 is change (CDnet's rules)\n"
    "  flow FILE...    .flo motion fields, one per consecutive pair\n"
    "  boxes FILE      one tracking results file, frame,id,bb_left,bb_top,bb_width,bb_height,...\n"
    "                  (HOTA, CLEAR MOT and identity measures as TrackEval computes them); -\n"
    "                  reads it from standard input\n"
    "\n"
    "The truth is the render's the files lie in (or --truth names): its size, conditions and\n"
    "frames, recorded in its manifest. A name's frame is its one number (bin000023.png; a\n"
    "field's pair, 22-23.flo), or the one number in which the files differ, if they run as\n"
    "frames do (mog2_000021.png ... mog2_000060.png), or the one --frame-number names. A set\n"
    "with a frame missing is refused.\n"
    "  --truth DIR               score against the render in DIR, as its manifest records it;\n"
    "                            or, DIR a dataset (imggrayscene dataset), every sequence it\n"
    "                            lists: FILE is then one folder of results, RESULTS/SEQ.txt\n"
    "                            (boxes) or a folder RESULTS/SEQ (masks, flow) per sequence,\n"
    "                            scored a row each and combined as the benchmarks combine\n"
    "                            them (TrackEval's sums; CDnet's averages; pixels pooled)\n"
    "  --sequence FIRST[-LAST]   the files count frames from 1 for frames FIRST to LAST\n"
    "                            (default 1-60, the scene's own numbers); boxes: the frames\n"
    "                            scored\n"
    "  --frames F-L              score the files of frames F to L alone (the render's own\n"
    "                            numbers; fields: the pairs from F to L - 1), every one of\n"
    "                            them: say, after the frames a background model learns on\n"
    "  --frame-number K          the frame is the K-th number of each file's name\n"
    "  --layout cdnet            masks: a CDnet results folder, or its binNNNNNN.png files\n"
    "                            (frame N - 100 of the take; its lead-in is left out)\n"
    "  --layout kitti            flow: KITTI's 16-bit PNG fields, a folder of PPPPPP_10.png\n"
    "                            or those files (the pair from frame P of the take, from 0)\n"
    "                            boxes: KITTI tracking's results (label_02's layout, frames\n"
    "                            from 0), scored as TrackEval's Kitti2DBox scores cars\n"
    "  --class NAME[,NAME...]    boxes: score each class apart, a block of rows each, as\n"
    "                            TrackEval scores it: pedestrian, car, van, truck, bus,\n"
    "                            motorbike, bicycle, or all (every object as one, the\n"
    "                            default; KITTI's layout: car). TrackEval's default run is\n"
    "                            --class pedestrian. MOT layout: a class is its gt.txt\n"
    "                            number (1, 3, 4, 5; vans, trucks and buses are its cars),\n"
    "                            results of that class or of none (-1); KITTI: car and\n"
    "                            pedestrian\n"
    "  --nonzero                 masks: any value but 0 is change\n"
    "  --csv                     comma-separated values under a header line\n"
    "  --json                    one JSON document: options, rows and pooled figures\n"
    "  --report FILE.html        also write a page for a browser: the summary, the figure\n"
    "                            frame by frame, and the worst frames drawn with their\n"
    "                            errors; it needs nothing from anywhere else\n"
    "  --threads N               render the truth on N threads (default: all cores)\n"
    "  --condition NAME[=X][,NAME...]  score against the truth under those conditions\n"
    "                            (see imggrayscene render --help)\n"
    "  --size WxH                files of that size, against the truth rendered at it\n"
    "                            (default 160x120; see imggrayscene render --help)\n"
    "  --require 'FIGURE>=X'     status 1 when the pooled FIGURE (a column, e.g. f_measure,\n"
    "                            aee_moving, fl, mota, idf1, frames) is not >=, <=, > or < X;\n"
    "                            repeatable; quoted, or the shell takes > and < for itself\n"
    "  --min-f-measure X, --max-aee-moving X, --min-mota X\n"
    "                            the same as --require 'f_measure>=X', 'aee_moving<=X',\n"
    "                            'mota>=X'\n"
    "\n"
    "Exit status: 0 scored; 1 a figure misses its threshold; 2 wrong usage, or a file that\n"
    "cannot be read or scored. See imggrayscene(1).\n";

// What each kind scores, for `score KIND --help`.
std::string kindhelp(Kind kind) {
  // Taken from the same list that parserequirement checks names against, so the help cannot name
  // other columns than --require knows.
  std::string columns;
  for (const std::string_view column : columnsof(kind)) {
    addtolist(columns, column, ",");
  }
  // Boxes show a single FILE because parseoptions refuses any other number of files for that kind.
  std::string usage = "Usage: imggrayscene score " + std::string(kindname(kind)) +
                      " [OPTION...] FILE" + (kind == Kind::boxes ? "" : "...") + "\n\n";
  switch (kind) {
    case Kind::masks:
      usage +=
          "Change masks, one per frame, scored with the change-detection benchmark's (CDnet)\n"
          "rules: pixels labelled unknown (170) left out, shadow (50) counted as background.\n"
          "255 is change (--nonzero: any value but 0). Threshold option: --min-f-measure X.\n";
      break;
    case Kind::flow:
      usage +=
          "Motion fields (.flo), one per consecutive pair: the average endpoint and angular\n"
          "errors over moving and still pixels apart, and Fl (KITTI's outlier rate, percent).\n"
          "Pixels whose truth is unknown are left out. Threshold option: --max-aee-moving X.\n";
      break;
    case Kind::boxes:
      usage +=
          "One results file of the tracking benchmark's layout, 1-based pixel coordinates,\n"
          "scored as TrackEval scores it: HOTA, CLEAR MOT and the identity measures. A row per\n"
          "frame per true object (the result id it matched, or none) and per unmatched box,\n"
          "and the pooled row; --class NAME[,NAME...] scores each class apart, as TrackEval\n"
          "scores it (--class pedestrian is TrackEval's default run). Threshold option:\n"
          "--min-mota X.\n";
      break;
  }
  return usage + "Columns: " + columns +
         "\nOptions: --truth DIR, --sequence FIRST[-LAST], --frame-number K, --csv, --json,\n"
         "--report FILE.html, --require 'FIGURE>=X', --condition NAME[=X][,NAME...], --size WxH,\n"
         "--threads N (see imggrayscene score --help).\n";
}

// Reads a finite number that fills the whole text, or refuses it. std::stod stops at the first
// character it cannot use, so `used` is compared with the length: for "0.9x" it is 3 of 4
// characters, and the value is refused. "nan" and "inf" do parse, and the finite check turns them
// away.
double numbervalue(std::string_view option, std::string_view text) {
  const std::string value(text);
  std::size_t used = 0;
  double parsed = std::numeric_limits<double>::quiet_NaN();
  try {
    parsed = std::stod(value, &used);
  } catch (const std::logic_error&) {
    // std::logic_error is the base of both exceptions std::stod throws, for text that is no number
    // and for a value out of double's range. Either way `parsed` is still NaN, so the test below
    // refuses the text.
    used = 0;
  }
  if (value.empty() || used != value.size() || !std::isfinite(parsed)) {
    throw UsageError{std::string(option) + " takes a number, not '" + value + "'", scoreusage};
  }
  return parsed;
}

// FIRST or FIRST-LAST, 1 <= FIRST <= LAST <= 60.
void parsesequence(std::string_view text, Options& options) {
  // Without a dash `dash` is npos, and substr(0, npos) is the whole text. So "5" means frame 5 to
  // the pass's last frame, as if 5-60 had been written, while "20-40" gives both ends.
  const auto dash = text.find('-');
  const auto first = framenumber(text.substr(0, dash));
  const auto last = dash == std::string_view::npos ? std::optional<int>(passlastframe)
                                                   : framenumber(text.substr(dash + 1));
  // The upper limit is tested on LAST alone and the lower on FIRST alone; with FIRST <= LAST in
  // between, both numbers lie in the range.
  if (!first || !last || *first < passfirstframe || *first > *last || *last > passlastframe) {
    throw UsageError{notarange("--sequence", text), scoreusage};
  }
  options.sequencefirst = *first;
  options.sequencelast = *last;
  // Kept apart from the two numbers because they have defaults: scoresequence must tell a range
  // the user gave from the default one, which gives way to a render's own frames.
  options.sequencegiven = true;
}

// A frame of a seed's scene: up to five digits.
std::optional<int> seededframenumber(std::string_view text) {
  // Digits alone, at most five of them, so std::stoi below has no sign, blank or overflow to meet:
  // the largest value it sees is 99999. The range itself is left to the caller.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(text));
}

// F-L, 1 <= F <= L <= 10000: the frames scored.
void parseframes(std::string_view text, Options& options) {
  const auto dash = text.find('-');
  // Both ends are required here, unlike in --sequence. "30" has no dash and gives no number at
  // all; "30-" leaves an empty text after the dash, which seededframenumber refuses. "21-60"
  // becomes Range{21, 60}.
  const auto first =
      dash == std::string_view::npos ? std::nullopt : seededframenumber(text.substr(0, dash));
  const auto last =
      dash == std::string_view::npos ? std::nullopt : seededframenumber(text.substr(dash + 1));
  if (!first || !last || *first < 1 || *first > *last || *last > seededlastframe) {
    throw UsageError{"--frames takes F-L, 1 <= F <= L <= " + std::to_string(seededlastframe) +
                         ", not '" + std::string(text) + "'",
                     scoreusage};
  }
  options.framesasked = Range{*first, *last};
}

// The files of a render's folders and the render's truth; a render --truth names must have every
// file of its manifest there with the size written (its truth is rendered from the record).
void takerender(Options& options) {
  // Read before the calls below, so that it holds what the command line said, whatever they then
  // do to the options. Only a render named with --truth goes through the check for damaged files.
  const bool truthgiven = options.truth.has_value();
  takefolders(options);
  taketruthofrender(options);
  if (truthgiven) {
    refuseanydamage(*options.truth, damageofrender(*options.truth, {}, Check{false, {}}));
  }
}

// Whether a column of the kind holds a pooled figure: not the row's name, a file or an id.
bool isfigure(std::string_view column, Kind kind) {
  // Tells only which of the kind's columns are not figures; a name that is no column at all
  // passes. That is why parserequirement also looks the name up in the list.
  return column != columnsof(kind).front() && column != "file" && column != "id" &&
         column != "gt_id";
}

// FIGURE followed by >=, <=, > or < and a number; FIGURE one of the kind's numeric columns.
Requirement parserequirement(std::string_view text, Kind kind) {
  // For "f_measure>=0.9" `at` is 9: the figure is the nine characters before it, the comparison
  // the two characters from there, and the number starts at 11. For "mota>0.5" `at` is 4, the
  // comparison is one character, and the number starts at 5.
  const auto at = text.find_first_of("<>");
  const auto& columns = columnsof(kind);
  const std::string figure(text.substr(0, at));
  const bool known =
      isfigure(figure, kind) && std::find(columns.begin(), columns.end(), figure) != columns.end();
  if (at == std::string_view::npos && known) {
    // An unquoted `--require f_measure>=0.9` reaches here as `f_measure`: the shell took the
    // rest for a redirection (and made a file of it).
    throw UsageError{"--require " + figure + " has no comparison: quote it, as in --require '" +
                         figure + ">=X', or the shell takes > and < for redirections",
                     scoreusage};
  }
  // Past this test `at` is a real position in the text, which the indexing below relies on. The
  // message lists the figures of this kind alone, since a figure of another kind is refused as
  // unknown.
  if (at == std::string_view::npos || !known) {
    std::string figures;
    for (const std::string_view column : columns) {
      if (isfigure(column, kind)) {
        addtolist(figures, column, ", ");
      }
    }
    throw UsageError{"--require takes FIGURE>=X, <=, > or <, FIGURE one of " + figures + ", not '" +
                         std::string(text) + "'",
                     scoreusage};
  }
  // The bound check comes first because the text may end with its comparison. "mota>" then gives
  // ">" and an empty number, which numbervalue refuses.
  const bool orequal = at + 1 < text.size() && text[at + 1] == '=';
  const std::string comparison(text.substr(at, orequal ? 2 : 1));
  // The text is kept as the user typed it, so that a missed requirement is reported in the same
  // words.
  return {figure, comparison,
          numbervalue("--require " + figure + comparison, text.substr(at + comparison.size())),
          std::string(text)};
}

// The threshold options of earlier versions, one per kind.
struct LegacyThreshold {
  Kind kind;
  std::string_view option;
  std::string_view figure;
  std::string_view comparison;
};
// These names go into the requirements without parserequirement's lookup, so each has to be
// spelled as a pooled column of its kind, and each comparison as one that meets() knows.
constexpr std::array<LegacyThreshold, 3> legacythresholds{{
    {Kind::masks, "--min-f-measure", "f_measure", ">="},
    {Kind::flow, "--max-aee-moving", "aee_moving", "<="},
    {Kind::boxes, "--min-mota", "mota", ">="},
}};

// Both the option and the kind must match. "--min-mota" given with masks therefore finds nothing,
// and takeoption refuses it as an unknown option. The pointer leads into the constant table, so it
// stays valid for the whole run.
const LegacyThreshold* legacythreshold(std::string_view option, Kind kind) {
  const auto* legacy =
      std::find_if(legacythresholds.begin(), legacythresholds.end(),
                   [&](const LegacyThreshold& l) { return l.option == option && l.kind == kind; });
  return legacy == legacythresholds.end() ? nullptr : legacy;
}

// A whole number from 1 to `most` given to an option.
int wholevalue(std::string_view option, std::string_view text, int most) {
  // The number is read as a double, so "4.0" and "1e1" are taken as 4 and 10, while 2.5 fails the
  // comparison with its floor. The range is tested before the cast, so the cast cannot overflow an
  // int.
  const double number = numbervalue(option, text);
  if (number < 1 || number > most || number != std::floor(number)) {
    throw UsageError{std::string(option) + " takes a whole number from 1 to " +
                         std::to_string(most) + ", not '" + std::string(text) + "'",
                     scoreusage};
  }
  return static_cast<int>(number);
}

// The layouts --layout names, and the kinds whose results come in them: CDnet's masks, KITTI's
// flow and tracks.
struct ResultsLayoutName {
  Kind kind;
  std::string_view name;
  ResultsLayout layout;  // cppcheck-suppress unusedStructMember
};
// A name may stand for several kinds, so parseresultslayout looks for kind and name together.
// layoutcell searches by layout alone and takes the first match: entries that share a layout need
// to share its name too.
constexpr std::array<ResultsLayoutName, 3> resultslayouts{{
    {Kind::masks, "cdnet", ResultsLayout::cdnet},
    {Kind::flow, "kitti", ResultsLayout::kitti},
    {Kind::boxes, "kitti", ResultsLayout::kitti},
}};

// The layout --layout names for results of the kind.
ResultsLayout parseresultslayout(std::string_view text, Kind kind) {
  const auto* found = std::find_if(
      resultslayouts.begin(), resultslayouts.end(),
      [&](const ResultsLayoutName& entry) { return entry.kind == kind && entry.name == text; });
  if (found != resultslayouts.end()) {
    return found->layout;
  }
  std::string layouts;
  for (const ResultsLayoutName& entry : resultslayouts) {
    if (entry.kind == kind) {
      addtolist(layouts, entry.name, " or ");
    }
  }
  throw UsageError{"--layout for " + std::string(kindname(kind)) + " takes " + layouts + ", not '" +
                       std::string(text) + "'",
                   scoreusage};
}

// --class NAME[,NAME...]: the classes whose tracks are scored, each apart, in the order given.
void parseclasses(std::string_view value, Options& options) {
  // A second --class replaces the list of the first instead of adding to it, and the check for
  // duplicates below covers one list only.
  options.classesasked.clear();
  for (const std::string_view name : splitlist(value, ',')) {
    const auto& classes = trackclasses();
    const auto found =
        std::find_if(classes.begin(), classes.end(),
                     [&](const TrackClassName& entry) { return entry.name == name; });
    if (found == classes.end()) {
      std::string names;
      for (const TrackClassName& entry : classes) {
        addtolist(names, entry.name, ", ");
      }
      throw UsageError{"--class takes NAME[,NAME...], each one of " + names + ", not '" +
                           std::string(name) + "'",
                       scoreusage};
    }
    // score() runs one full scoring per entry, so a repeated class would be scored and printed
    // twice. It is compared by class, not by spelling.
    if (std::find(options.classesasked.begin(), options.classesasked.end(), found->trackclass) !=
        options.classesasked.end()) {
      throw UsageError{"--class names " + std::string(name) + " twice", scoreusage};
    }
    options.classesasked.push_back(found->trackclass);
  }
}

// Refuses a class that the layout's benchmark does not score: MOTChallenge numbers no vans,
// trucks or buses (they are its cars, class 3), and TrackEval's Kitti2DBox scores cars and
// pedestrians alone; and a page of several classes, which draws one.
void refuseunscoredclasses(const Options& options) {
  // Depends on both --class and other options, so it can run only once all arguments are read;
  // that way the order they were given in makes no difference.
  if (options.report && options.classesasked.size() > 1) {
    throw UsageError{"--report draws one class's tracks: give --class one class", scoreusage};
  }
  for (const TrackClass trackclass : options.classesasked) {
    const TrackClassName& entry = trackclassname(trackclass);
    const std::string name(entry.name);
    if (options.layout == ResultsLayout::kitti && !entry.kittirule) {
      throw UsageError{"--class " + name +
                           ": KITTI tracking results are scored for car and pedestrian, the "
                           "classes TrackEval's Kitti2DBox scores",
                       scoreusage};
    }
    // "all" is excused from needing a class number here because it is no single class of the file.
    // Under KITTI's layout there is no such exception: the check above asks each class for its
    // rule.
    if (options.layout != ResultsLayout::kitti && trackclass != TrackClass::all &&
        entry.motclass == 0) {
      throw UsageError{"--class " + name +
                           ": MOTChallenge's gt.txt has no such class; it labels vans, trucks "
                           "and buses as cars (class 3), which --class car scores",
                       scoreusage};
    }
  }
}

// Sets what an option with a value says.
void takevalue(std::string_view name, std::string_view value, const LegacyThreshold* legacy,
               Options& options) {
  // Called for options that take a value and are allowed for the kind; takeoption has settled
  // both. An option given again overwrites its earlier value, except --require and the threshold
  // options, which add one requirement each time.
  if (name == "--sequence") {
    parsesequence(value, options);
  } else if (name == "--frames") {
    parseframes(value, options);
  } else if (name == "--frame-number") {
    options.framenumber = wholevalue(name, value, 99);
  } else if (name == "--condition") {
    std::string error;
    auto conditions = parseconditions(value, error);
    if (!conditions) {
      throw UsageError{error, scoreusage};
    }
    // This replaces the whole set of conditions, the size in it included. parseoptions puts the
    // size back after the last option, so --size may come before or after --condition.
    options.conditions = std::move(*conditions);
    options.conditiongiven = true;
  } else if (name == "--size") {
    const auto size = parsesize(value);
    if (!size) {
      throw UsageError{notasize(value), scoreusage};
    }
    options.size = *size;
    options.sizegiven = true;
  } else if (name == "--truth") {
    if (value.empty()) {
      throw UsageError{"--truth needs a render's folder", scoreusage};
    }
    options.truth = fs::path(value);
  } else if (name == "--layout") {
    // Checked against the kind, which is known by now because it is the first argument.
    options.layout = parseresultslayout(value, options.kind);
  } else if (name == "--report") {
    if (value.empty()) {
      throw UsageError{"--report needs a file to write", scoreusage};
    }
    options.report = fs::path(value);
  } else if (name == "--threads") {
    // Takes effect at once instead of being kept in the options, so it holds for all the rendering
    // that follows.
    setthreads(static_cast<unsigned>(wholevalue(name, value, 256)));
  } else if (name == "--class") {
    parseclasses(value, options);
  } else if (name == "--require") {
    options.requirements.push_back(parserequirement(value, options.kind));
  } else {
    // Only a threshold option gets this far, so `legacy` is not null. That holds as long as each
    // name listed in takeoption's `takesvalue` has its own branch above. "--min-mota 0.5" becomes
    // the figure "mota", the comparison ">=", the bound 0.5 and the text "mota>=0.5", just as
    // --require 'mota>=0.5' would.
    options.requirements.push_back(
        {std::string(legacy->figure), std::string(legacy->comparison), numbervalue(name, value),
         std::string(legacy->figure) + std::string(legacy->comparison) + std::string(value)});
  }
}

// Takes the option at arguments[k], and its value (after '=' or in the next argument); returns
// the index of the last argument it took.
std::size_t takeoption(const std::vector<std::string_view>& arguments, std::size_t k,
                       Options& options) {
  const std::string_view argument = arguments[k];
  // The split is at the first '=', so "--require=f_measure>=0.9" gives the name "--require" and
  // the value "f_measure>=0.9" with its own '=' intact.
  const auto equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const LegacyThreshold* legacy = legacythreshold(name, options.kind);
  // Decided before the value is read, since it says whether the next argument belongs to this
  // option. A name missing here would be refused as unknown even with a branch in takevalue.
  const bool takesvalue = name == "--sequence" || name == "--frames" || name == "--frame-number" ||
                          name == "--require" || name == "--threads" || name == "--condition" ||
                          name == "--size" || name == "--truth" || name == "--layout" ||
                          name == "--report" || name == "--class" || legacy != nullptr;
  std::string_view value;
  if (equals != std::string_view::npos) {
    if (!takesvalue) {
      throw UsageError{std::string(name) + " takes no value", scoreusage};
    }
    value = argument.substr(equals + 1);
  } else if (takesvalue) {
    // The next argument is taken whatever it looks like, even if it starts with a dash, so a
    // negative bound needs no special form. Only the end of the list counts as a missing value.
    if (k + 1 == arguments.size()) {
      throw UsageError{std::string(name) + " needs a value", scoreusage};
    }
    // The index moves on with the value and is returned, so parseoptions does not read the value
    // again as a file.
    value = arguments[++k];
  }
  if (name == "--csv" || name == "--json") {
    const Format format = name == "--csv" ? Format::csv : Format::json;
    // Repeating the same format is accepted; only two different ones contradict each other. The
    // table is the default, so it stands for no choice yet.
    if (options.format != Format::table && options.format != format) {
      throw UsageError{"--csv and --json: give one of them", scoreusage};
    }
    options.format = format;
  } else if (name == "--nonzero" && options.kind == Kind::masks) {
    options.nonzero = true;
  } else if (!takesvalue || (name == "--frame-number" && options.kind == Kind::boxes) ||
             (name == "--class" && options.kind != Kind::boxes)) {
    // An option that exists for another kind is refused in the same words as one that does not
    // exist: --nonzero outside masks, --class outside boxes, --frame-number with boxes, or another
    // kind's threshold.
    throw UsageError{
        "unknown option '" + std::string(name) + "' for " + std::string(kindname(options.kind)),
        scoreusage};
  } else {
    takevalue(name, value, legacy, options);
  }
  return k;
}

// A report written over a file given to score would destroy it.
void refusereportoverinput(const Options& options) {
  if (!options.report) {
    return;
  }
  std::error_code error;
  for (const fs::path& file : options.files) {
    // Equal paths are matched first, without asking the file system. fs::equivalent then finds the
    // same file under another name, such as a link. With an error code it returns false instead of
    // throwing when the report does not exist yet, the usual case.
    if (file == *options.report || fs::equivalent(file, *options.report, error)) {
      throw UsageError{"--report " + options.report->string() + " is a file given to score",
                       scoreusage};
    }
  }
}

bool ishelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// The options, or none where help was asked for (and printed).
std::optional<Options> parseoptions(const std::vector<std::string_view>& arguments,
                                    std::ostream& out) {
  if (arguments.empty()) {
    throw UsageError{"score what: masks, flow or boxes?", scoreusage};
  }
  if (ishelp(arguments.front())) {
    out << scorehelp;
    return std::nullopt;
  }
  Options options;
  const std::map<std::string_view, Kind> kinds{
      {"masks", Kind::masks}, {"flow", Kind::flow}, {"boxes", Kind::boxes}};
  const auto kind = kinds.find(arguments.front());
  if (kind == kinds.end()) {
    throw UsageError{"unknown kind '" + std::string(arguments.front()) + "'", scoreusage};
  }
  // Set before any option is read: takeoption and takevalue choose the allowed options, layouts
  // and columns by it.
  options.kind = kind->second;
  bool optionsended = false;
  for (std::size_t k = 1; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    if (argument.empty()) {
      throw UsageError{"empty argument", scoreusage};
    }
    // Help ends the parsing at once, so it works without any file. After "--" the same word is a
    // file name, and right after an option that needs a value it is that value.
    if (!optionsended && ishelp(argument)) {
      out << kindhelp(options.kind);
      return std::nullopt;
    }
    // A lone "-" is a file, not an option: it is how standard input is named. After "--"
    // everything is a file, so a name that starts with a dash can still be given.
    if (optionsended || argument.front() != '-' || argument == "-") {
      options.files.emplace_back(argument);
    } else if (argument == "--") {
      optionsended = true;
    } else {
      // takeoption returns the last index it used, and the loop's own step moves past it: for
      // "--size 320x240" at index 1 it returns 2, and reading goes on at 3.
      k = takeoption(arguments, k, options);
    }
  }
  if (options.files.empty()) {
    throw UsageError{"no files to score", scoreusage};
  }
  if (options.kind == Kind::boxes && options.files.size() != 1) {
    throw UsageError{"boxes are scored from one results file", scoreusage};
  }
  refuseunscoredclasses(options);
  // Done after the loop because --condition may have replaced the conditions after --size was
  // read. Without it the conditions could hold another size than the options.
  options.conditions.size = options.size;
  refusereportoverinput(options);
  options.dataset = options.truth && isdataset(*options.truth);
  if (options.dataset) {
    std::error_code error;
    // The form of is_directory with an error code returns false for a path that cannot be
    // examined, so a missing folder gets this message too.
    if (options.files.size() != 1 || !fs::is_directory(options.files.front(), error)) {
      throw UsageError{
          "--truth " + options.truth->string() +
              " is a dataset: give the one folder of its results (" +
              (options.kind == Kind::boxes ? "RESULTS/SEQ.txt" : "a folder RESULTS/SEQ") +
              " for each sequence)",
          scoreusage};
    }
    // A dataset leaves before takerender, which deals with the folder of one render. Its sequences
    // are taken one by one in scoredataset.
    return options;
  }
  takerender(options);
  return options;
}

// The layout as --layout names it; none for the scene's own.
Cell layoutcell(ResultsLayout layout) {
  const auto* found =
      std::find_if(resultslayouts.begin(), resultslayouts.end(),
                   [&](const ResultsLayoutName& entry) { return entry.layout == layout; });
  return found == resultslayouts.end() ? Cell{} : Cell{std::string(found->name)};
}

// A NaN figure fails all four comparisons, so a requirement on a figure with no value counts as
// missed. The last line takes anything not matched before as "<", which holds because
// parserequirement makes only these four.
bool meets(double figure, const Requirement& requirement) {
  const std::string& comparison = requirement.comparison;
  if (comparison == ">=") {
    return figure >= requirement.bound;
  }
  if (comparison == "<=") {
    return figure <= requirement.bound;
  }
  return comparison == ">" ? figure > requirement.bound : figure < requirement.bound;
}

// Scores one sequence's files in the room of their kind, the options that shaped the scores
// first among the report's.
Report scoresequence(const Options& options) {
  Report report;
  try {
    switch (options.kind) {
      case Kind::masks:
        report = scoremasks(options);
        break;
      case Kind::flow:
        report = scorefields(options);
        break;
      case Kind::boxes:
        report = scoretracks(options);
        break;
    }
  } catch (const std::bad_alloc&) {
    // Said in the user's words: what could not be scored, and why.
    const std::string what = options.files.size() == 1
                                 ? options.files.front().string()
                                 : std::to_string(options.files.size()) + " files";
    // Only running out of memory is reworded; other exceptions pass through as they are. A single
    // file is named, several are counted, as in "40 files".
    throw std::runtime_error(what + ": too large to score in the memory this machine allows");
  }
  // The frames the files count: the sequence's where one is given (and a render's tracks'),
  // else the render's, else the pass's.
  const Range numbering = options.sequencegiven || !options.rendered
                              ? Range{options.sequencefirst, options.sequencelast}
                              : *options.rendered;
  // Put before whatever the kind's scoring has already listed. An empty cell marks what was not
  // given, and a seed of 0 counts as none. With --frames 21-60 the "frames" entry reads "21-60".
  report.options.insert(
      report.options.begin(),
      {{"sequence", std::to_string(numbering.first) + "-" + std::to_string(numbering.last)},
       {"frames", options.framesasked ? Cell{std::to_string(options.framesasked->first) + "-" +
                                             std::to_string(options.framesasked->last)}
                                      : Cell{}},
       {"frame_number", options.framenumber ? Cell{long{*options.framenumber}} : Cell{}},
       {"condition", options.conditions.name()},
       {"seed", options.conditions.seed != 0 ? Cell{long{options.conditions.seed}} : Cell{}},
       {"truth", options.truth ? Cell{options.truth->string()} : Cell{}},
       {"size", std::to_string(options.size.width) + "x" + std::to_string(options.size.height)},
       {"layout", layoutcell(options.layout)}});
  if (!options.classesasked.empty()) {
    // Names the one class of this scoring, which score() sets in `trackclass`, not the list asked
    // for. Without --class there is no such entry.
    report.options.emplace_back("class", std::string(trackclassname(options.trackclass).name));
  }
  return report;
}

// One scoring of the files: of every object, or of one class asked; of a dataset, its sequences
// and their combination.
struct Scoring {
  // Its own copy, since score() gives each class a different `trackclass`. The outcomes below are
  // read together with it.
  Options options;
  std::optional<DatasetScore> dataset;
  Report report;
  // In the order of the options' requirements, one for each: sayoutcomes pairs the two by index.
  std::vector<RequirementOutcome> outcomes;
};

Scoring scoreonce(Options options) {
  Scoring scoring{std::move(options), std::nullopt, {}, {}};
  if (scoring.options.dataset) {
    // scoresequence is handed over as the function that scores one sequence, so a dataset's
    // sequences and a plain set of files go through the same code.
    scoring.dataset = scoredataset(scoring.options, scoresequence);
  }
  // A dataset's combined report is copied here, so the requirements, the warnings and the printed
  // table read `report` alike in both cases.
  scoring.report = scoring.dataset ? scoring.dataset->combined : scoresequence(scoring.options);
  for (const Requirement& requirement : scoring.options.requirements) {
    // A figure with no pooled value becomes NaN, which meets() always fails: a missing figure
    // cannot let a threshold pass.
    const double figure = pooledfigure(scoring.report, requirement.figure).value_or(std::nan(""));
    scoring.outcomes.push_back({requirement.text, figure, meets(figure, requirement)});
  }
  return scoring;
}

// Says on standard error the scorings' warnings and the requirements they miss: a warning given
// for every class alike once, one of some classes with the class; returns 1 where a requirement
// is missed, else 0.
int sayoutcomes(const Options& options, const std::vector<Scoring>& scorings, std::ostream& err) {
  // A warning given for every class alike is said once; one of some classes, with the class.
  const auto ofevery = [&](const std::string& warning) {
    // Asked for car and pedestrian, a warning found in both reports is printed once without a
    // class, and one found in car's alone is printed with " (class car)". With a single scoring
    // every warning counts as common to all.
    return std::all_of(scorings.begin(), scorings.end(), [&](const Scoring& scoring) {
      const auto& warnings = scoring.report.warnings;
      return std::find(warnings.begin(), warnings.end(), warning) != warnings.end();
    });
  };
  // The first report is enough to search, since a warning common to all is in it too. At least one
  // scoring must exist; score() sees to that.
  for (const std::string& warning : scorings.front().report.warnings) {
    if (ofevery(warning)) {
      err << "imggrayscene: warning: " << warning << '\n';
    }
  }
  int status = 0;
  for (const Scoring& scoring : scorings) {
    const std::string ofclass =
        options.classesasked.empty()
            ? std::string()
            : " (class " + std::string(trackclassname(scoring.options.trackclass).name) + ")";
    for (const std::string& warning : scoring.report.warnings) {
      if (!ofevery(warning)) {
        err << "imggrayscene: warning: " << warning << ofclass << '\n';
      }
    }
    // The figure's name comes from the options and its value from the outcome with the same index.
    // Each scoring holds a copy of the same requirements, so the index fits every class.
    for (std::size_t k = 0; k < scoring.outcomes.size(); ++k) {
      const RequirementOutcome& outcome = scoring.outcomes[k];
      if (!outcome.met) {
        err << "imggrayscene: " << options.requirements[k].figure << ofclass << " "
            << (std::isnan(outcome.figure) ? "nan (no value)" : exactnumber(outcome.figure))
            << " does not meet " << outcome.text << '\n';
        // Recorded without leaving the loops, so that every missed requirement of every class is
        // reported in one run.
        status = 1;
      }
    }
  }
  return status;
}

}  // namespace

// Returns 0 for help or when all requirements are met, and 1 when one is missed. Wrong usage and
// unreadable input leave as exceptions for the caller to handle.
int score(const std::vector<std::string_view>& arguments, std::ostream& output, std::ostream& err) {
  const auto options = parseoptions(arguments, output);
  if (!options) {
    return 0;
  }
  // Scored in full, every class asked, before anything is printed, so that a bad file leaves no
  // table behind.
  std::vector<Scoring> scorings;
  // Exactly one scoring without --class, otherwise one per class in the order given, so the list
  // is never empty when the code below takes its front.
  if (options->classesasked.empty()) {
    scorings.push_back(scoreonce(*options));
  }
  for (const TrackClass trackclass : options->classesasked) {
    // Each class starts from a fresh copy because scoreonce keeps the options it is given; the
    // shared ones stay unchanged for the next class.
    Options ofclass = *options;
    ofclass.trackclass = trackclass;
    scorings.push_back(scoreonce(std::move(ofclass)));
  }
  // The report first: where it cannot be written, the run fails before it prints anything.
  if (options->report) {
    // The first scoring is the only one here: refuseunscoredclasses has refused --report with more
    // than one class.
    const Scoring& first = scorings.front();
    writewhole(*options->report,
               first.dataset ? htmldatasetreport(first.options, *first.dataset, first.outcomes)
                             : htmlreport(first.options, first.report, first.outcomes));
  }
  // Written to a string first and sent out in one piece, so an exception while formatting leaves
  // nothing half printed.
  std::ostringstream out;
  if (options->classesasked.empty()) {
    writereport(out, scorings.front().report, options->format);
  } else {
    // The blocks point at the reports inside `scorings`, so that vector must not grow or be moved
    // from until writeclassreports is done.
    std::vector<ClassReport> blocks(scorings.size());
    std::transform(scorings.begin(), scorings.end(), blocks.begin(), [](const Scoring& scoring) {
      return ClassReport{std::string(trackclassname(scoring.options.trackclass).name),
                         &scoring.report};
    });
    writeclassreports(out, blocks, options->format);
  }
  output << out.str();
  // Comes after the table, so a run that misses a threshold still prints its scores in full; only
  // the status and the lines on standard error tell of the miss.
  return sayoutcomes(*options, scorings, err);
}

}  // namespace scene
