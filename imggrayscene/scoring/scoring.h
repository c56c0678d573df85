// What the rooms of `imggrayscene score` share: the options a run was given, the files it scores
// and the frames they are, the truth rendered on demand, and the report every room fills in and
// report.cpp writes out (a table, CSV or JSON).
//
// The rooms: scorefiles.cpp reading the files and telling which frame each is; scoremasks.cpp
// change masks (the change-detection benchmark's rules); scorefields.cpp motion fields (endpoint
// error and KITTI's Fl); scoretracks.cpp tracks (CLEAR MOT and the identity measures as TrackEval
// computes them); scoredataset.cpp a dataset's sequences; report.cpp the output; pictures.cpp
// what the pictures of the errors are drawn in. The command line is cli/score.cpp, the page of
// HTML report/.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "metrics/flowmetrics.h"
#include "metrics/trackmetrics.h"
#include "readers/inputs.h"
#include "readers/record.h"
#include "render/render.h"
#include "scene/conditions.h"

namespace scene {

namespace fs = std::filesystem;

enum class Kind { masks, flow, boxes };
enum class Format { table, csv, json };

// How the files are laid out and named: as the scene's own files are (a frame's number in each
// name), or as a benchmark lays out its results, which --layout names: KITTI's flow fields
// (PPPPPP_10.png, pair P from 0) and tracking results (label_02's text), CDnet's change masks
// (binNNNNNN.png, the take's frames from cdnetleadin + 1).
enum class ResultsLayout { own, kitti, cdnet };

// A class of objects whose tracks are scored apart (--class), or every object whatever its class.
enum class TrackClass { all, pedestrian, car, van, truck, bus, motorbike, bicycle };

// A class as --class names it, its number in MOTChallenge's gt.txt (0 where MOTChallenge has
// none: it labels vans, trucks and buses as cars), the classes whose matched results its
// preparation removes (TrackEval's distractors, for pedestrians), and the class TrackEval's
// Kitti2DBox scores it as (none for a class that it does not score).
struct TrackClassName {
  TrackClass trackclass;
  std::string_view name;
  int motclass;
  std::vector<int> motdistractors;
  std::optional<KittiRule> kittirule;
};
const std::vector<TrackClassName>& trackclasses();
const TrackClassName& trackclassname(TrackClass trackclass);

// A threshold on a pooled figure: `figure` compared with `bound` by `comparison`.
struct Requirement {
  std::string figure;
  std::string comparison;  // >=, <=, > or <
  double bound;
  std::string text;  // as given, for messages
};

struct Options {
  Kind kind = Kind::masks;
  Format format = Format::table;
  bool nonzero = false;  // masks: any value but 0 is change, not 255 alone
  // The files count frames from 1 for the sequence of frames sequencefirst to sequencelast; by
  // default that is the whole pass, so their numbers are the scene's.
  int sequencefirst = passfirstframe;
  int sequencelast = passlastframe;
  bool sequencegiven = false;
  // --frames F-L: only the files of frames F to L are scored (of fields, the pairs from F to
  // L - 1; of tracks, the frames F to L), and every one of them must be there; frames are the
  // render's own numbers.
  std::optional<Range> framesasked;
  // The frame is the k-th number of each file's name (from 1), where the user says so.
  std::optional<int> framenumber;
  std::vector<Requirement> requirements;
  Conditions conditions;  // the truth's, its size the files'
  PictureSize size;       // as given
  bool sizegiven = false;
  bool conditiongiven = false;
  // The render whose truth the files were made for, as --truth names it or as the folder the
  // files lie in says; its record then fixes the size, the conditions and the frames.
  std::optional<fs::path> truth;
  bool dataset = false;           // the truth is a dataset's, the one file its results' folder
  std::optional<Range> rendered;  // the frames that render holds: files must cover them
  // The render's own gt.txt, its files checked against their manifest, whose boxes are the
  // truth's (its frame 1 the render's first): read instead of working the boxes out again.
  std::optional<fs::path> truthboxes;
  ResultsLayout layout = ResultsLayout::own;
  // Tracks: the classes --class asks for, each scored apart in a block of its own (none: every
  // object, or in KITTI's layout cars, as a report without blocks); and the class being scored.
  std::vector<TrackClass> classesasked;
  TrackClass trackclass = TrackClass::all;
  std::vector<fs::path> files;
  std::optional<fs::path> report;  // the HTML report to write, where asked for
};

// The columns of each kind's report, in order. The first names the row (a frame, a pair, or
// "all" for the pooled row).
const std::vector<std::string_view>& columnsof(Kind kind);

// One cell of a report: empty, a count, a figure (NaN where it has no value) or a text.
using Cell = std::variant<std::monostate, long, double, std::string>;
using Row = std::vector<Cell>;  // one cell per column

// A frame's boxes as tracks were scored in it: the true objects' and the results'.
struct FrameTracks {
  int frame;
  FrameBoxes truth;
  FrameBoxes results;
};

// A mask's counts of pixels against the labels (CDnet's confusion matrix and its shadow count),
// or the sum of several masks'.
struct MaskCounts {
  long tp = 0;
  long fp = 0;
  long fn = 0;
  long tn = 0;
  long shadow = 0;
  long shadowflagged = 0;

  void add(const MaskCounts& other);
  // A row of the masks' report: these counts and CDnet's statistics of them.
  [[nodiscard]] Row row(Cell name, Cell frames, Cell file) const;
};

// A row of the flow's report of the sums of one or more pairs.
Row flowrow(const FlowSums& sums, Cell name, Cell pairs, Cell file);

// The pooled row of the boxes' report of a tracking, over `frames` frames.
Row trackingrow(const Tracking& tracking, Cell name, long frames);

struct Report {
  Kind kind = Kind::masks;
  // A dataset's report: a row per sequence, named in its first column, "sequence".
  bool bysequence = false;
  std::vector<std::pair<std::string, Cell>> options;  // the options that shaped the scores
  std::vector<Row> rows;                              // one per frame or pair
  Row pooled;                                         // over them all
  std::vector<std::string> warnings;                  // one line each, for standard error
  std::vector<FrameTracks> tracks;                    // boxes: each frame's, for the pictures
  // boxes: the coordinate of the picture's left and top edges (1 for the tracking benchmark's
  // boxes, 0 for KITTI's)
  double boxorigin = 0.0;
  // The counts the pooled row was worked out of, from which sequences are combined (a tracking
  // without its frames).
  std::variant<std::monostate, MaskCounts, FlowSums, Tracking> totals;
};

// The columns of a report as it prints them: its kind's, the first "sequence" for a dataset's.
std::vector<std::string_view> headerof(const Report& report);

// The name of a kind as the command line spells it.
std::string_view kindname(Kind kind);

// Writes the report as an aligned table, as comma-separated values under a header line, or as
// one JSON document.
void writereport(std::ostream& out, const Report& report, Format format);

// The reports of tracks scored for several classes, each a block: in a table, each class's
// table under a line "class NAME", a blank line between; in CSV, one header line and every row
// under a first column "class"; in JSON, the options once and a list "classes" of each class's
// rows and pooled row.
struct ClassReport {
  std::string name;
  const Report* report;
};
void writeclassreports(std::ostream& out, const std::vector<ClassReport>& blocks, Format format);

// The figure of that column in a row of the kind's report, if it is a number (NaN where it has
// none); and of the pooled row.
std::optional<double> figurein(const Row& row, Kind kind, std::string_view column);
std::optional<double> pooledfigure(const Report& report, std::string_view column);

// A figure as the table and the CSV show it: six decimals, or nan.
std::string fixedtext(double value);

// A cell as the table and the CSV show it; an empty cell is `empty`.
std::string celltext(const Cell& cell, std::string_view empty);

// The largest file each kind reads of pictures of that size: past it a file is refused unread
// (a link to /dev/zero would otherwise be read without end).
std::uintmax_t sizelimit(Kind kind, const PictureSize& size);

// The bytes of a file, at most `limit`; the caller names the file in what it throws.
std::string readinput(const fs::path& path, std::uintmax_t limit);

// The first `count` bytes of a file, or all of a shorter one (none where it cannot be read).
std::string readhead(const fs::path& path, std::size_t count);

// Refuses a file (or folder) given to score: a BadInput that names it and says what is wrong.
[[noreturn]] void badfile(const fs::path& path, const std::string& what);

// Refuses the truth in `truth` where `damage` (lines "PATH: what", PATH inside it) says its files
// are not as written: names the first, how many more, and how to see and repair them all.
void refuseanydamage(const fs::path& truth, const std::vector<std::string>& damage);

// A file's bytes read by `read`; any BadInput is said with the file's name.
template <typename Read>
auto readfile(const fs::path& path, std::uintmax_t limit, Read read) {
  try {
    return read(readinput(path, limit));
  } catch (const BadInput& error) {
    throw BadInput(path.string() + ": " + error.what());
  }
}

// Takes the truth from the render the files were made for: the one --truth names, or the one
// whose folder (or a folder inside it) holds the files. Its record fixes the size, the conditions
// and the frames (a --sequence may name a stretch of them); an option that contradicts it is
// refused (BadInput), as is a render that records no truth. Files outside every render, without
// --truth, keep the options as given.
void taketruthofrender(Options& options);

// A file and the frame it is (for a motion field, the first frame of its pair).
struct FrameFile {
  int frame;  // a field's: its pair's first frame, the earlier of the two
  fs::path path;
  bool backward = false;  // a field of the motion from the later frame back to the earlier
};

// The files named by a benchmark's layout that the folders given hold, in their place among the
// files (each folder's in name order); files given themselves are kept. Refuses (BadInput) a
// folder that holds none.
void takefolders(Options& options);

// Each file given with its frame, in frame order (fields: those of forward motion first, then
// those of backward motion, named MM-NN with MM = NN + 1). Refuses (BadInput) a name whose frame
// cannot be told for sure, a frame outside the pass or the sequence, two files of one frame (one
// pair in one direction), and a set with a gap. Files of a benchmark's layout are numbered as it
// numbers them, from the first frame of the sequence, or else of the render: CDnet's lead-in,
// before the take, is left out, as CDnet's comparator scores only its temporal region of
// interest.
std::vector<FrameFile> framesoffiles(const Options& options);

// The scene's frame that a file's frame number stands for, within the sequence; `where` names
// the file (and line) in the refusal.
int sceneframe(long number, const Options& options, const std::string& where);

// The scene's frames that a score needs, rendered on all cores a few at a time: the background
// is worked out once, and each render holds the frames asked, keeping those it held already and
// letting the others go. The scene holds what it holds up to the last frame the files need
// (and the frame after it, a pair's second).
class Truth {
 public:
  Truth(const Conditions& conditions, const std::vector<FrameFile>& files)
      : renderer_(conditions, Renderer::Output::coverage, horizonof(files)) {}
  void render(const std::vector<int>& frames);
  [[nodiscard]] const Rendered& frame(int number) const { return rendered_.at(number); }

 private:
  static int horizonof(const std::vector<FrameFile>& files);

  Renderer renderer_;
  std::map<int, Rendered> rendered_;
};

// The rooms: each scores the files the options name and returns its report.
Report scoremasks(const Options& options);
Report scorefields(const Options& options);
Report scoretracks(const Options& options);

// The report's colours: Okabe and Ito's palette ("Color Universal Design", 2008), whose colours
// people with each common form of colour blindness tell apart. Each also differs in its label or
// its line, never in colour alone.
using Rgb = std::array<std::uint8_t, 3>;
namespace okabeito {
constexpr Rgb orange{230, 159, 0};
constexpr Rgb skyblue{86, 180, 233};
constexpr Rgb yellow{240, 228, 66};
constexpr Rgb blue{0, 114, 178};
constexpr Rgb vermillion{213, 94, 0};
constexpr Rgb reddishpurple{204, 121, 167};
}  // namespace okabeito

// The colours of a mask's pixels in its picture: found change (true positive), change found where
// there is none (false positive), change missed (false negative).
constexpr Rgb truepositive = okabeito::yellow;
constexpr Rgb falsepositive = okabeito::vermillion;
constexpr Rgb falsenegative = okabeito::blue;

// An endpoint error's colour on a scale from 0 to errorscaletop pixels (KITTI's outlier
// threshold) and above: matplotlib's viridis, readable by colour-blind people and in grey, as its
// five stops at 0, 1/4, 1/2, 3/4 and 1, with straight lines between them. Pixels of unknown truth
// are unknowncolour, which the scale does not hold.
constexpr double errorscaletop = 3.0;
constexpr std::array<Rgb, 5> viridisstops{
    {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}}};
constexpr Rgb unknowncolour{160, 160, 160};
Rgb errorcolour(double error);

// What the HTML report draws over a picture: a box (of a true object or a result) with its label,
// or an arrow of motion from (x0, y0) to (x1, y1), in the picture's pixels (0, 0 its top-left
// corner).
struct Mark {
  enum class Style { truth, missed, result, falsebox, switched, truearrow, scoredarrow };
  Style style;
  double x0;
  double y0;
  double x1;
  double y1;
  std::string label;
};

// A picture of the HTML report: RGB pixels, what is drawn over them, and what it shows.
struct ReportPicture {
  std::string caption;
  PictureSize size;
  std::vector<std::uint8_t> rgb;
  std::vector<Mark> marks;
};

// A rendered frame as the camera delivers it, in RGB, for a picture to be drawn over.
std::vector<std::uint8_t> framepicture(const Renderer& renderer, const Rendered& rendered);

// The pictures of one scored file, its frames rendered by `renderer` (of the options'
// conditions): a mask's frame with its errors coloured over it; a field's error per pixel, with
// the true and the scored motion over the frame.
std::vector<ReportPicture> maskpictures(const Options& options, const Renderer& renderer,
                                        const FrameFile& file);
std::vector<ReportPicture> fieldpictures(const Options& options, const Renderer& renderer,
                                         const FrameFile& file);
// A frame of tracks: the frame with the true and the result boxes drawn over it, labelled by id,
// what was missed, false or an identity switch said in the label.
std::vector<ReportPicture> trackpictures(const Options& options, const Renderer& renderer,
                                         const Report& report, int frame);

// A dataset (imggrayscene dataset's folder): its record dataset.txt, its list of sequences
// seqmaps/train.txt and a render per sequence in train/SEQ.
bool isdataset(const fs::path& folder);

// A sequence of a dataset as it was scored: its name, the options it was scored with (its truth
// and files found) and its report.
struct SequenceScore {
  std::string name;
  Options options;
  Report report;
};

struct DatasetScore {
  Report combined;  // a row per sequence and the combined row
  std::vector<SequenceScore> sequences;
};

// Scores a dataset: `options.truth` the dataset, `options.files` the one folder of results that
// holds each sequence's (for boxes RESULTS/SEQ.txt, as TrackEval reads a tracker's; for masks
// and fields a folder RESULTS/SEQ), each scored by `scoresequence` against its own render, one
// after another. The combined row is the benchmarks': for boxes TrackEval's combination of the
// sequences' counts; for masks the change-detection benchmark's, the sequences' statistics
// averaged over each category (a category being the sequences' conditions) and those averaged
// over the categories, the counts summed; for fields the pixels of every pair pooled, as KITTI's
// and Sintel's errors pool them over all pictures. Refuses (BadInput), before scoring any, a
// dataset with a sequence not complete and results that miss a sequence, naming them.
DatasetScore scoredataset(const Options& options,
                          const std::function<Report(const Options&)>& scoresequence);

// Writes a file whole or not at all: into a new file beside it, then renamed over it. Throws a
// runtime_error naming the path and the system's reason.
void writewhole(const fs::path& path, const std::string& content);

}  // namespace scene
