// The files `imggrayscene score` reads, and which frame each one is. A frame is told from the
// file's name only where that is sure; a name that could mean two frames is refused with what to
// do, since a mask scored against the wrong frame gives a wrong figure and no sign of it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "readers/manifest.h"
#include "scoring/scoring.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

// A file's name without its extension, as runs of digits and the text between them.
struct NameParts {
  std::vector<std::string> texts;   // before each number, and after the last: numbers + 1
  std::vector<std::string> digits;  // the numbers as written
  std::vector<long> numbers;        // and their values (a run too long to be a frame: the most)
};

NameParts partsofname(const fs::path& path) {
  const std::string stem = path.stem().string();
  NameParts parts;
  std::size_t at = 0;
  while (true) {
    const auto start = stem.find_first_of("0123456789", at);
    parts.texts.push_back(
        stem.substr(at, start == std::string::npos ? std::string::npos : start - at));
    if (start == std::string::npos) {
      break;
    }
    auto end = stem.find_first_not_of("0123456789", start);
    end = end == std::string::npos ? stem.size() : end;
    const std::string digits = stem.substr(start, end - start);
    parts.digits.push_back(digits);
    parts.numbers.push_back(digits.size() > 9 ? std::numeric_limits<long>::max()
                                              : std::stol(digits));
    at = end;
  }
  return parts;
}

std::string listnumbers(const NameParts& parts) {
  std::string list;
  for (const std::string& digits : parts.digits) {
    addtolist(list, digits, ", ");
  }
  return list;
}

// Where the frame stands among the numbers of names with more numbers than a frame needs: the one
// number in which the files differ (for fields, or the two that differ and name a pair). All files
// must have the same text around their numbers.
std::optional<std::size_t> placefromdifferences(const std::vector<NameParts>& names, Kind kind) {
  if (names.size() < 2) {
    return std::nullopt;
  }
  const NameParts& first = names.front();
  std::vector<std::size_t> differing;
  for (std::size_t k = 0; k < first.digits.size(); ++k) {
    for (const NameParts& name : names) {
      if (name.texts != first.texts) {
        return std::nullopt;
      }
      if (name.digits[k] != first.digits[k]) {
        differing.push_back(k);
        break;
      }
    }
  }
  // The frames must run without a gap, as a sequence's do: files that differ in one number by
  // more (thr20_000023.png, thr30_000023.png) may as well be one frame's, and are refused.
  const auto runsofframes = [&](std::size_t k) {
    std::vector<long> numbers(names.size());
    std::transform(names.begin(), names.end(), numbers.begin(),
                   [k](const NameParts& name) { return name.numbers[k]; });
    std::sort(numbers.begin(), numbers.end());
    return std::adjacent_find(numbers.begin(), numbers.end(),
                              [](long a, long b) { return b != a + 1; }) == numbers.end();
  };
  if (differing.size() == 1) {
    return runsofframes(differing.front()) ? std::optional<std::size_t>(differing.front())
                                           : std::nullopt;
  }
  const bool pairs = kind == Kind::flow && differing.size() == 2 &&
                     differing[1] == differing[0] + 1 &&
                     std::all_of(names.begin(), names.end(), [&](const NameParts& name) {
                       return name.numbers[differing[1]] == name.numbers[differing[0]] + 1;
                     });
  return pairs && runsofframes(differing[0]) ? std::optional<std::size_t>(differing[0])
                                             : std::nullopt;
}

// Whether a field's name is of the motion back from a frame to the one before (23-22.flo).
bool backwardbyname(const NameParts& parts, Kind kind) {
  const auto& numbers = parts.numbers;
  return kind == Kind::flow && numbers.size() == 2 && numbers[1] == numbers[0] - 1;
}

// The number of a file that is its frame (a field's: its pair's first frame), by the documented
// naming: a mask's one number; a field's one number, or two consecutive ones, forward (22-23.flo)
// or backward (23-22.flo).
long numberbyname(const fs::path& path, const NameParts& parts, Kind kind) {
  const auto& numbers = parts.numbers;
  if (backwardbyname(parts, kind)) {
    return numbers[1];
  }
  if (numbers.size() == 2 && kind == Kind::flow && numbers[1] != numbers[0] + 1) {
    badfile(path,
            "names the pair by " + parts.digits[0] + " and " + parts.digits[1] +
                ", which are not consecutive frames (a pair is NN-MM, MM = NN + 1 or NN - 1)");
  }
  return numbers.front();
}

std::string framesof(const Range& range, std::string_view between = " to ") {
  return std::to_string(range.first) + std::string(between) + std::to_string(range.last);
}

// What a file of the kind scores: "frame 24", "the pair 24-25", or backward "the pair 25-24".
std::string unitof(int frame, Kind kind, bool backward) {
  if (kind != Kind::flow) {
    return "frame " + std::to_string(frame);
  }
  const std::string earlier = std::to_string(frame);
  const std::string later = std::to_string(frame + 1);
  return "the pair " + (backward ? later + "-" + earlier : earlier + "-" + later);
}

// What a file of the kind is for, in a refusal: "a mask for frame 24", "a field for the pair
// 24-25", and where files count frames from 1 for a sequence, the number the file would carry.
std::string wanted(int frame, const Options& options, bool backward) {
  std::string what = (options.kind == Kind::flow ? "a field for " : "a mask for ") +
                     unitof(frame, options.kind, backward);
  if (options.sequencefirst != passfirstframe) {
    what += " (the sequence's " + std::to_string(frame - options.sequencefirst + 1) + ")";
  }
  return what;
}

// A set of files scored together holds every frame (every pair) from its first to its last, and
// with a sequence given, every one of the sequence: figures pooled over a set with a hole in it
// would pass for figures of the whole. Refuses (BadInput) naming the first one missing.
void refusegaps(const std::vector<FrameFile>& files, const Options& options) {
  if (files.empty()) {
    return;
  }
  const bool backward = files.front().backward;
  // The frames the files must cover: the sequence's, or the render's; or else their own. A
  // field is named by its pair's first frame, so fields cover all but the last.
  const int pairs = options.kind == Kind::flow ? 1 : 0;
  const Range stretch = options.framesasked     ? *options.framesasked
                        : options.sequencegiven ? Range{options.sequencefirst, options.sequencelast}
                        : options.rendered      ? *options.rendered
                                           : Range{files.front().frame, files.back().frame + pairs};
  const int last = stretch.last - pairs;
  int expected = stretch.first;
  for (const FrameFile& file : files) {
    if (file.frame != expected) {
      break;
    }
    ++expected;
  }
  if (expected <= last) {
    const std::string range =
        options.framesasked
            ? "--frames " + framesof(*options.framesasked, "-") + " asks for every one"
        : options.sequencegiven ? "--sequence " + std::to_string(options.sequencefirst) + "-" +
                                      std::to_string(options.sequencelast) + " asks for every one"
        : options.rendered
            ? "the render in " + options.truth->string() + " holds frames " +
                  framesof(*options.rendered) + ", and every one is scored"
            : "the files given run from " + unitof(files.front().frame, options.kind, backward) +
                  " to " + unitof(files.back().frame, options.kind, backward);
    throw BadInput("no file is " + wanted(expected, options, backward) + ": " + range +
                   "; score a set without gaps, or name the frames to score with --frames F-L");
  }
}

}  // namespace

std::uintmax_t sizelimit(Kind kind, const PictureSize& size) {
  switch (kind) {
    case Kind::masks:
      // A PNG can carry other chunks; a raw mask is at most 4 bytes a pixel.
      return std::max(std::uintmax_t{16} << 20U, std::uintmax_t{size.pixelcount()} * 8);
    case Kind::flow:
      return 12 + size.pixelcount() * 8;  // exactly one .flo of the frames' size
    case Kind::boxes:
      break;
  }
  return std::uintmax_t{64} << 20U;
}

namespace {

// A stream's bytes, at most one past `limit`.
std::string readupto(std::istream& in, std::uintmax_t limit) {
  std::string content;
  std::array<char, 1 << 16> chunk{};
  while (in && content.size() <= limit) {
    in.read(chunk.data(), chunk.size());
    content.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    throw BadInput(std::strerror(errno));
  }
  return content;
}

}  // namespace

// A file's bytes, or standard input's for "-".
std::string readinput(const fs::path& path, std::uintmax_t limit) {
  std::string content;
  if (path == "-") {
    content = readupto(std::cin, limit);
  } else {
    std::error_code error;
    if (fs::is_directory(path, error)) {
      throw BadInput("is a folder");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      throw BadInput(std::strerror(errno));
    }
    content = readupto(in, limit);
  }
  if (content.size() > limit) {
    throw BadInput("more than " + std::to_string(limit) +
                   " bytes, larger than any file of its kind");
  }
  return content;
}

std::string readhead(const fs::path& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string head(count, '\0');
  in.read(head.data(), static_cast<std::streamsize>(count));
  if (in.bad()) {
    return {};  // what cannot be read is said by the whole read
  }
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

namespace {

// The folder of the render that holds `path` (in itself or a folder inside it), if one does.
std::optional<fs::path> enclosingrender(const fs::path& path) {
  std::error_code error;
  fs::path folder = fs::absolute(path, error).lexically_normal().parent_path();
  while (!error) {
    std::error_code missing;  // set where there is none
    if (fs::exists(fs::symlink_status(folder / manifestname, missing))) {
      // Named as the user would name it: from the working folder, where it lies in it.
      const fs::path here = fs::current_path(error);
      const fs::path relative = folder.lexically_relative(here);
      const bool inside = !error && !relative.empty() && *relative.begin() != "..";
      return inside ? relative : folder;
    }
    if (folder == folder.root_path() || !folder.has_relative_path()) {
      break;
    }
    folder = folder.parent_path();
  }
  return std::nullopt;
}

bool samefolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// The record of the render in `folder`, read as a file from anyone.
RenderRecord recordof(const fs::path& folder) {
  const fs::path path = folder / manifestname;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    throw BadInput(folder.string() + ": not a render's folder (it holds no " +
                   manifestname.string() + ")");
  }
  const Manifest contents = readfile(path, manifestlimit, [](const std::string& text) {
    try {
      return parsemanifest(text);
    } catch (const BadManifest& bad) {
      throw BadInput(bad.what());
    }
  });
  if (contents.record.empty()) {
    throw BadInput(folder.string() +
                   ": rendered by an earlier imggrayscene, which did not record the frames, size "
                   "and conditions of its truth: render it again to score against it");
  }
  const auto record = parserecord(contents.record);
  if (!record) {
    throw BadInput(path.string() + ": its record '" + contents.record +
                   "' is not one imggrayscene writes");
  }
  if (record->conditions.seed != 0 && record->version != sceneversion) {
    throw BadInput(folder.string() + ": seed " + std::to_string(record->conditions.seed) +
                   "'s scene as scene version " + std::to_string(record->version) +
                   " draws it; this imggrayscene draws scene version " +
                   std::to_string(sceneversion) +
                   ": score it with the imggrayscene that rendered it, or render it again");
  }
  return *record;
}

}  // namespace

void badfile(const fs::path& path, const std::string& what) {
  throw BadInput(path.string() + ": " + what);
}

void refuseanydamage(const fs::path& truth, const std::vector<std::string>& damage) {
  if (damage.empty()) {
    return;
  }
  const std::size_t more = damage.size() - 1;
  const std::string others = more == 0 ? std::string()
                             : more == 1
                                 ? " (1 more file is not either)"
                                 : " (" + std::to_string(more) + " more files are not either)";
  throw BadInput((truth / damage.front()).string() + "; the truth is not as it was written" +
                 others + ": imggrayscene verify " + truth.string() +
                 " names every file, and rendering it again repairs it");
}

// Refuses frames --frames names outside the frames of the render.
void refuseframesoutside(const Options& options, const Range& rendered, const std::string& render) {
  if (options.framesasked &&
      (options.framesasked->first < rendered.first || options.framesasked->last > rendered.last)) {
    throw BadInput("--frames " + framesof(*options.framesasked, "-") + " reaches outside " +
                   render + ", of frames " + framesof(rendered));
  }
}

void taketruthofrender(Options& options) {
  std::optional<fs::path> folder = options.truth;
  for (const fs::path& file : options.files) {
    const auto holder = file == "-" ? std::nullopt : enclosingrender(file);
    if (!holder) {
      continue;
    }
    if (!folder) {
      folder = holder;
    } else if (!samefolder(*folder, *holder)) {
      throw BadInput(file.string() + ": lies in the render in " + holder->string() +
                     ", not the one in " + folder->string() +
                     (options.truth ? " that --truth names" : " the other files lie in") +
                     ": score each render's files against it apart");
    }
  }
  if (!folder) {
    return;
  }
  const RenderRecord record = recordof(*folder);
  const std::string render = "the render in " + folder->string();
  const PictureSize& size = record.conditions.size;
  if (options.sizegiven && !(options.size == size)) {
    throw BadInput("--size " + std::to_string(options.size.width) + "x" +
                   std::to_string(options.size.height) + " contradicts " + render +
                   ", rendered at " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
  }
  if (options.conditiongiven && options.conditions.name() != record.conditions.name()) {
    throw BadInput("--condition " + options.conditions.name() + " contradicts " + render +
                   ", rendered " +
                   (record.conditions.any() ? "under " + record.conditions.name()
                                            : std::string("without conditions")));
  }
  // A sequence may be any stretch of the render's frames.
  const bool sequenceinside =
      options.sequencefirst >= record.frames.first && options.sequencelast <= record.frames.last;
  if (options.sequencegiven && !sequenceinside) {
    throw BadInput("--sequence " + std::to_string(options.sequencefirst) + "-" +
                   std::to_string(options.sequencelast) + " reaches outside " + render +
                   ", of frames " + framesof(record.frames));
  }
  refuseframesoutside(options, record.frames, render);
  options.truth = folder;
  options.size = size;
  options.conditions = record.conditions;
  options.rendered = record.frames;
  if (options.kind == Kind::boxes && !options.sequencegiven) {
    // A render's tracking sequence counts its frames from 1.
    options.sequencefirst = record.frames.first;
    options.sequencelast = record.frames.last;
    options.sequencegiven = true;
  }
}

int Truth::horizonof(const std::vector<FrameFile>& files) {
  int last = passlastframe;
  for (const FrameFile& file : files) {
    last = std::max(last, file.frame + 1);
  }
  return last;
}

void Truth::render(const std::vector<int>& frames) {
  // A frame held already is kept, not rendered again: a batch of pairs starts with the frame the
  // last batch ended with.
  std::map<int, Rendered> kept;
  std::vector<int> fresh;
  for (const int number : frames) {
    const auto held = rendered_.find(number);
    if (held != rendered_.end()) {
      kept.insert(rendered_.extract(held));
    } else {
      fresh.push_back(number);
    }
  }
  std::vector<Rendered> rendered = renderer_.render(fresh);
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    kept.emplace(fresh[k], std::move(rendered[k]));
  }
  rendered_ = std::move(kept);
}

int sceneframe(long number, const Options& options, const std::string& where) {
  const long length = options.sequencelast - options.sequencefirst + 1;
  // Against a render, a file's number is the render's own frame: a seed's reach past frame 60.
  if (options.rendered && !options.sequencegiven) {
    if (number < options.rendered->first || number > options.rendered->last) {
      throw BadInput(where + ": frame " + std::to_string(number) + " is outside the render in " +
                     options.truth->string() + ", of frames " + framesof(*options.rendered));
    }
    return static_cast<int>(number);
  }
  if (number < 1 || number > length) {
    std::ostringstream why;
    why << "frame " << number << " is outside ";
    if (options.sequencegiven) {
      why << "the sequence of frames " << options.sequencefirst << " to " << options.sequencelast
          << " (numbered 1 to " << length << ")";
    } else {
      why << "frames 1 to 60";
    }
    throw BadInput(where + ": " + why.str());
  }
  return options.sequencefirst + static_cast<int>(number) - 1;
}

namespace {

// The number in a file's name that is its frame: the one --frame-number picks, the one the
// naming gives, or the one the names differ in (`place`).
long numberofname(const fs::path& path, const NameParts& parts, const Options& options,
                  std::optional<std::size_t> place) {
  if (options.framenumber) {
    const auto at = static_cast<std::size_t>(*options.framenumber);
    if (at > parts.numbers.size()) {
      badfile(path, "its name holds " + std::to_string(parts.numbers.size()) +
                        " numbers, not the --frame-number " + std::to_string(at));
    }
    return parts.numbers[at - 1];
  }
  if (parts.numbers.size() <= (options.kind == Kind::flow ? 2U : 1U)) {
    return numberbyname(path, parts, options.kind);
  }
  if (!place) {
    badfile(path, "its name holds the numbers " + listnumbers(parts) +
                      ": say which is the frame with --frame-number K (the K-th number)");
  }
  return parts.numbers[*place];
}

}  // namespace

namespace {

// How a benchmark's layout names a result file: the text before and after its six digits, and
// its first number, the take's first frame.
struct LayoutName {
  std::string_view before;
  std::string_view after;
  long first;
  std::string_view example;
};

LayoutName layoutname(ResultsLayout layout) {
  if (layout == ResultsLayout::cdnet) {
    return {"bin", ".png", cdnetindex(passfirstframe, passfirstframe), "CDnet's binNNNNNN.png"};
  }
  return {"", "_10.png", kittiindex(passfirstframe, passfirstframe), "KITTI's PPPPPP_10.png"};
}

// The number in a file's name where it is named as the layout names its results.
std::optional<long> layoutnumber(const fs::path& path, const LayoutName& name) {
  constexpr std::size_t digits = 6;
  const std::string file = path.filename().string();
  if (file.size() != name.before.size() + digits + name.after.size() ||
      !file.starts_with(name.before) || !file.ends_with(name.after)) {
    return std::nullopt;
  }
  const std::string number = file.substr(name.before.size(), digits);
  if (number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stol(number);
}

// The scene's frame of a file named by a benchmark's layout, or nothing for one before the take
// (CDnet's lead-in). The layout counts from the first frame of the sequence given, or else of
// the render.
std::optional<int> layoutframe(const fs::path& path, const Options& options) {
  const LayoutName name = layoutname(options.layout);
  const auto number = layoutnumber(path, name);
  if (!number) {
    badfile(path, "not named as " + std::string(name.example) + " names a result");
  }
  const long offset = *number - name.first;
  if (offset < 0) {
    return std::nullopt;
  }
  const int first = options.rendered ? options.rendered->first : passfirstframe;
  return sceneframe(options.sequencegiven ? offset + 1 : first + offset, options, path.string());
}

// The numbers in the files' names, for names of the scene's own files: where names hold more
// numbers than a frame needs, the place of the frame's among them, if the names tell it.
struct OwnNames {
  std::vector<NameParts> names;
  std::optional<std::size_t> place;
};

OwnNames ownnames(const Options& options) {
  const std::size_t allowed = options.kind == Kind::flow ? 2 : 1;
  OwnNames own;
  own.names.reserve(options.files.size());
  std::vector<NameParts> crowded;  // names with more numbers than a frame needs
  for (const fs::path& path : options.files) {
    std::error_code error;
    if (path != "-" && fs::is_directory(path, error)) {
      // A folder's name is no frame's, even where it holds a number (res7).
      badfile(path, "is a folder: give the files in it (" + (path / "*").string() +
                        "), or name a benchmark's layout with --layout");
    }
    own.names.push_back(partsofname(path));
    if (own.names.back().numbers.empty()) {
      badfile(path, "its name carries no frame number");
    }
    if (own.names.back().numbers.size() > allowed) {
      crowded.push_back(own.names.back());
    }
  }
  own.place = crowded.empty() || options.framenumber ? std::nullopt
                                                     : placefromdifferences(crowded, options.kind);
  return own;
}

// Refuses a file of a frame (a pair in one direction) that an earlier file is of.
void refuserepeat(const std::vector<FrameFile>& files, const FrameFile& file, Kind kind) {
  const auto same = std::find_if(files.begin(), files.end(), [&](const FrameFile& earlier) {
    return earlier.frame == file.frame && earlier.backward == file.backward;
  });
  if (same != files.end()) {
    badfile(file.path, "a second file for " +
                           (kind == Kind::flow ? unitof(file.frame, kind, file.backward)
                                               : "frame " + std::to_string(file.frame)) +
                           " (the first is " + same->path.string() + ")");
  }
}

}  // namespace

void takefolders(Options& options) {
  if (options.layout == ResultsLayout::own || options.kind == Kind::boxes) {
    return;
  }
  const LayoutName name = layoutname(options.layout);
  std::vector<fs::path> files;
  for (const fs::path& given : options.files) {
    std::error_code error;
    if (given == "-" || !fs::is_directory(given, error)) {
      files.push_back(given);
      continue;
    }
    std::vector<fs::path> held;
    for (fs::directory_iterator entry(given, error), end; !error && entry != end;
         entry.increment(error)) {
      if (layoutnumber(entry->path(), name)) {
        held.push_back(entry->path());
      }
    }
    if (error) {
      badfile(given, error.message());
    }
    if (held.empty()) {
      badfile(given, "a folder that holds no file named as " + std::string(name.example) +
                         " names a result");
    }
    std::sort(held.begin(), held.end());
    files.insert(files.end(), held.begin(), held.end());
  }
  options.files = std::move(files);
}

// Whether the file of a frame (of a field, its pair's first) is scored: all are, but those
// outside the frames --frames names.
bool asked(int frame, const Options& options) {
  const int pairs = options.kind == Kind::flow ? 1 : 0;
  return !options.framesasked ||
         (frame >= options.framesasked->first && frame + pairs <= options.framesasked->last);
}

std::vector<FrameFile> framesoffiles(const Options& options) {
  const bool own = options.layout == ResultsLayout::own;
  const OwnNames names = own ? ownnames(options) : OwnNames{};
  // The last frame of the files' frames: a pair must end by it.
  const int filesend =
      options.rendered && !options.sequencegiven ? options.rendered->last : options.sequencelast;
  std::vector<FrameFile> files;
  for (std::size_t k = 0; k < options.files.size(); ++k) {
    const fs::path& path = options.files[k];
    bool backward = false;
    int frame = 0;
    if (own) {
      const NameParts& parts = names.names[k];
      backward = !options.framenumber && backwardbyname(parts, options.kind);
      frame = sceneframe(numberofname(path, parts, options, names.place), options, path.string());
    } else if (const auto numbered = layoutframe(path, options)) {
      frame = *numbered;
    } else {
      continue;  // CDnet's lead-in
    }
    if (!asked(frame, options)) {
      continue;
    }
    if (options.kind == Kind::flow && frame == filesend) {
      badfile(path, "the pair from frame " + std::to_string(frame) + " has no second frame in " +
                        (options.sequencegiven ? "the sequence"
                         : options.rendered    ? "the render in " + options.truth->string()
                                               : std::string("the pass")));
    }
    refuserepeat(files, {frame, path, backward}, options.kind);
    files.push_back({frame, path, backward});
  }
  if (files.empty() && options.framesasked) {
    throw BadInput("no file given is of --frames " + framesof(*options.framesasked, "-"));
  }
  if (files.empty()) {
    throw BadInput("every file given is of CDnet's lead-in (bin000001.png to bin" +
                   zeropadded(cdnetleadin, 6) +
                   ".png), before the take: no file is of a frame scored");
  }
  std::sort(files.begin(), files.end(), [](const FrameFile& a, const FrameFile& b) {
    return std::pair{a.backward, a.frame} < std::pair{b.backward, b.frame};
  });
  // Each direction without gaps.
  const auto firstbackward =
      std::find_if(files.begin(), files.end(), [](const FrameFile& file) { return file.backward; });
  refusegaps({files.begin(), firstbackward}, options);
  refusegaps({firstbackward, files.end()}, options);
  return files;
}

}  // namespace scene
