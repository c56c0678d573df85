// imggrayscene: the road scene of imggraybin's frames, rendered with its exact ground truth.
//
//   imggrayscene render FIRST-LAST OUTDIR    frames FIRST to LAST of the car's pass (1 to 60)
//   imggrayscene regenerate SOURCEDIR        imggraybin's frame tables and docs/, for its
//   developers
//
// Where things are: scenery.cpp is the scene (what is where and how it looks), noise.cpp its
// deterministic noise, render.cpp the supersampled rendering, the exposure and what the ground
// truth is made of; frames.cpp, flow.cpp and truth.cpp write the formats, files.cpp the files;
// inputs.cpp reads what other programs write, and score.cpp with its rooms (scoring.h) scores it.
//
// The tables, the ground truth and the motion fields are byte-identical on every run and every
// IEEE-754 machine: the noise comes from a small integer hash with fixed seeds, and they use only
// +, -, *, /, sqrt, floor and fmod, all exactly rounded, with floating-point contraction off (see
// the target's compile options). The motion pictures' colours use atan2 too, which the C library
// need not round exactly; GCC at -O0, -O2 and -O3 -march=native and clang at -O2 all write the
// same pixels, under every condition too (scripts/check-determinism.sh, a CI gate), and a test
// compares pictures pixel for pixel. Only the PNG files' bytes depend on the libdeflate and
// zlib at hand. The frames are rendered on several threads, each frame's bytes a function of its
// number alone.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli/memory.h"
#include "cli/score.h"
#include "dataset/dataset.h"
#include "pass/files.h"
#include "pass/formats.h"
#include "pass/pass.h"
#include "readers/inputs.h"
#include "readers/manifest.h"
#include "readers/record.h"
#include "scene/conditions.h"
#include "support/parallel.h"
#include "support/text.h"

namespace {

using namespace scene;

constexpr std::string_view program = "imggrayscene";

// What render writes, in both helps.
constexpr std::string_view renderbody =
    "render: renders the road scene whose frames 21 to 25 imggraybin writes: frames FIRST to\n"
    "LAST (1 <= FIRST < LAST <= 60) of the car's whole pass, with their exact ground truth, into\n"
    "OUTDIR (created if missing). NN is a frame number:\n"
    "  frames/imggrayNN.png         the frames, 8-bit grey\n"
    "  raw/imggrayNN_uint.bin       the frames in imggraybin's encodings and names:\n"
    "  raw/imggrayNN_uchar.bin        32-bit little-endian words, and bytes (frames 24 and\n"
    "                                 25: imggray24_char.bin, imggray25_char.bin)\n"
    "  ground-truth.csv             the car's centre and box in view, per frame\n"
    "  background.png               the background plate: no car, no noise\n"
    "  masks/gt0000NN.png           change-detection labels (255 car, 170 unknown, 50 shadow)\n"
    "  flow/NN-MM.flo, NN-MM.png    true motion of each consecutive pair, both ways (MM = NN + 1\n"
    "                                 and NN - 1), and in colour\n"
    "  occlusion/NN-MM.png          255 where a point frame NN shows is hidden in frame MM\n"
    "  instances/0000NN.png         16-bit: 0 none, the vehicle's gt.txt id, 65535 unknown\n"
    "  mot/                         the frames as a multi-object-tracking sequence\n"
    "  kitti/, cdnet/               with --layout kitti,cdnet (either or both), the pass in\n"
    "                                 KITTI's flow and tracking layouts and in CDnet's\n"
    "  .imggrayscene-render         the manifest: the files this render wrote\n"
    "OUTDIR must be new, empty, or hold an earlier render and nothing else: a later render\n"
    "replaces the files an earlier one's manifest names, and refuses a folder holding anything\n"
    "else, naming the first thing in the way. Frames are rendered on all cores, or on N\n"
    "threads with --threads N; the files are the same whatever the threads.\n"
    "--size WxH renders the same take at W x H pixels (4:3, 160x120 to 3840x2880, W a\n"
    "multiple of 4; or 16:9, 256x144 to 3840x2160, W a multiple of 16, which sees more of the\n"
    "road on either side), every file at that size, motion in its pixels; a few frames at a time,\n"
    "with progress on standard error where it is a terminal.\n"
    "--seed N (1 to 4294967295) renders scene N instead of the pass: vehicles of several kinds\n"
    "(cars, vans, trucks, motorbikes) coming and going in both lanes, queueing and stopping,\n"
    "people walking and crossing, the sun setting the shadows; frames FIRST to LAST up to\n"
    "10000, each frame the same whatever the range. scene.json says what the seed drew; every\n"
    "file holds every object (gt.txt by MOTChallenge's classes: 1 person, 3 car, 5 motorbike).\n"
    "A seed's scene takes every condition but traffic and stop, which are the pass's own.\n"
    "--scene-version V refuses to render unless this imggrayscene draws the seeds' scenes of\n"
    "version V: a seed's scene stays the same across releases until the changelog names a new\n"
    "version. The record in the manifest and scene.json name the version that drew a render.\n";

constexpr std::string_view helphead =
    "Usage: imggrayscene render [--size WxH] [--condition NAME[=X][,NAME...]]\n"
    "                           [--layout NAME[,NAME]] [--seed N [--scene-version V]]\n"
    "                           [--threads N] FIRST-LAST OUTDIR\n"
    "       imggrayscene dataset --seeds A-B [--frames F-L] [--shard K/N] [RENDER OPTION...]\n"
    "                            OUTDIR\n"
    "       imggrayscene score masks|flow|boxes [OPTION...] FILE...\n"
    "       imggrayscene verify DIR\n"
    "       imggrayscene regenerate SOURCEDIR\n"
    "       imggrayscene --help | --version\n"
    "\n";

constexpr std::string_view datasethelp =
    "\n"
    "dataset: renders one sequence per seed A to B (render --seed), frames F to L (1-60 unless\n"
    "told, up to 10000), as a tracking benchmark's folder that TrackEval reads as it is:\n"
    "OUTDIR/train/road-NNNNNNNNNN/ (the seed in ten digits) holds the render's truth with img1/,\n"
    "gt/gt.txt and seqinfo.ini at its top; OUTDIR/seqmaps/train.txt lists the sequences and\n"
    "OUTDIR/dataset.txt the options. A sequence appears whole or not at all; a run that stopped\n"
    "is resumed by running it again, which keeps the complete sequences. --shard K/N renders only\n"
    "seeds A + K - 1, A + K - 1 + N, ...: N machines given K = 1 to N write, together, the files\n"
    "one machine would. With --layout kitti, OUTDIR is also KITTI tracking's ground truth for\n"
    "TrackEval's Kitti2DBox: label_02/SEQ.txt, image_02/SEQ/ and the seqmap\n"
    "evaluate_tracking.seqmap.training (SEQ the seed in ten digits). A run with more seeds of\n"
    "the same options grows the dataset; at most 1000000 seeds.\n";

constexpr std::string_view helptail =
    "\n"
    "score: scores a program's output against the scene's exact truth: change masks (CDnet's\n"
    "rules), motion fields (endpoint error, Fl) or tracks (CLEAR MOT and identity measures as\n"
    "TrackEval computes them), as a table, CSV or JSON. See imggrayscene score --help.\n"
    "\n"
    "verify: checks a render's or a dataset's files against the sizes and CRC-32s their\n"
    "manifests record, and names every file that is not as written.\n"
    "\n"
    "regenerate: rewrites the frame tables (src/imggrayNN.cpp) and docs/ of imggraybin's\n"
    "source tree SOURCEDIR, for its developers.\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be written, a score is worse than its threshold,\n"
    "or a file is not as written; 2 wrong usage, or a file that cannot be read or scored. See\n"
    "imggrayscene(1).\n";

constexpr std::string_view renderhead =
    "Usage: imggrayscene render [--size WxH] [--condition NAME[=X][,NAME...]]\n"
    "                           [--layout NAME[,NAME]] [--seed N [--scene-version V]]\n"
    "                           [--threads N] FIRST-LAST OUTDIR\n\n";

constexpr std::string_view rendertail =
    "\n"
    "Exit status: 0 done; 1 a file could not be written, or OUTDIR holds something in the way;\n"
    "2 wrong usage. See imggrayscene(1).\n";

constexpr std::string_view renderusage =
    "imggrayscene render [--size WxH] [--condition NAME[=X][,NAME...]] [--layout NAME[,NAME]] "
    "[--seed N [--scene-version V]] [--threads N] FIRST-LAST OUTDIR (1 <= FIRST < LAST <= 60, or "
    "10000 with --seed)";
constexpr std::string_view datasetusage =
    "imggrayscene dataset --seeds A-B [--frames F-L] [--size WxH] [--condition NAME[=X][,NAME...]] "
    "[--layout NAME[,NAME]] [--scene-version V] [--shard K/N] [--threads N] OUTDIR";
constexpr std::string_view regenerateusage = "imggrayscene regenerate SOURCEDIR";
constexpr std::string_view verifyusage = "imggrayscene verify DIR";
constexpr std::string_view verifyhelp =
    "\n"
    "verify: checks that every file a render (or each sequence of a dataset) wrote into DIR is\n"
    "there with the size and CRC-32 its manifest records, and that each sequence's record is its\n"
    "seed's under the dataset's options; names every file that is not, on standard error.\n"
    "\n"
    "Exit status: 0 every file as written; 1 a file missing, changed or unreadable; 2 wrong\n"
    "usage. See imggrayscene(1).\n";
constexpr std::string_view toplevelusage =
    "imggrayscene render FIRST-LAST OUTDIR | dataset --seeds A-B OUTDIR | score KIND [OPTION...] "
    "FILE... | verify DIR | regenerate SOURCEDIR | --help | --version";

// The conditions, one a line, for the helps.
std::string conditionshelp() {
  std::string text =
      "--condition renders the pass under the benchmarks' challenge conditions, any set of\n"
      "them, with their exact truth:\n";
  for (const ConditionRow& row : conditiontable()) {
    std::string name(row.name);
    name.resize(14, ' ');
    text += "  " + name + std::string(row.what) + "\n";
  }
  text += "NAME=STRENGTH sets a condition's strength (a bare name keeps the one above):\n";
  for (const ConditionRow& row : conditiontable()) {
    if (row.strength.numbers > 0) {
      text += "  " + std::string(row.strength.what) + "\n";
    }
  }
  return text;
}

// A number of threads, 1 to 256.
std::optional<unsigned> threadcount(std::string_view text) {
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int count = std::stoi(std::string(text));
  return count >= 1 && count <= 256 ? std::optional<unsigned>(static_cast<unsigned>(count))
                                    : std::nullopt;
}

// cppcheck does not see these read through std::optional's ->.

// A command's operands: its arguments but for a "--" that ends its options. It takes no
// options, so any other argument that starts with '-' is wrong usage.
std::vector<std::string_view> operands(const std::vector<std::string_view>& arguments,
                                       std::size_t wanted, std::string_view usage) {
  std::vector<std::string_view> found;
  bool optionsended = false;
  for (const std::string_view argument : arguments) {
    if (!optionsended && argument == "--") {
      optionsended = true;
    } else if (!optionsended && argument.size() > 1 && argument.front() == '-') {
      throw UsageError{"unknown option '" + std::string(argument) + "'", usage};
    } else if (argument.empty()) {
      throw UsageError{"empty argument", usage};
    } else {
      found.push_back(argument);
    }
  }
  if (found.size() != wanted) {
    throw UsageError{found.size() < wanted ? "missing argument" : "too many arguments", usage};
  }
  return found;
}

// Whether a progress line stands unfinished on the terminal: a message after it starts a line of
// its own.
bool progressunfinished = false;

void endprogress() {
  if (progressunfinished) {
    std::cerr << '\n';
    progressunfinished = false;
  }
}

// Progress on standard error where it is a terminal: frames done of all, on one line.
std::function<void(int done)> progress(int total) {
  if (isatty(STDERR_FILENO) == 0) {
    return [](int /*done*/) { stopifinterrupted(); };
  }
  return [total](int done) {
    std::cerr << '\r' << program << ": " << done << " of " << total << " frames" << std::flush;
    progressunfinished = true;
    if (done == total) {
      endprogress();
    }
    stopifinterrupted();
  };
}

// Writes a tree into the staging folder, naming in any failure the path the file was meant for.
template <typename Write>
void stage(const Staging& staging, Write write) {
  try {
    write(staging.path());
  } catch (const Failure& failure) {
    throw Failure(staging.destined(failure.path), failure.reason);
  }
}

// Whether the arguments ask for help before any "--".
bool askshelp(const std::vector<std::string_view>& arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--") {
      return false;
    }
    if (argument == "--help" || argument == "-h") {
      return true;
    }
  }
  return false;
}

// What a render's options set.
struct RenderOptions {
  std::optional<PictureSize> size;
  std::uint32_t seed = 0;
  std::optional<int> sceneversion;
  Conditions conditions;
  Layouts layouts;
};

// Takes one of the render's options with its value.
void takerenderoption(std::string_view name, std::string_view value, RenderOptions& options,
                      std::string_view usage) {
  std::string error;
  if (name == "--threads") {
    const auto count = threadcount(value);
    if (!count) {
      throw UsageError{"--threads takes a number from 1 to 256, not '" + std::string(value) + "'",
                       usage};
    }
    setthreads(*count);
  } else if (name == "--size") {
    options.size = parsesize(value);
    if (!options.size) {
      throw UsageError{notasize(value), usage};
    }
  } else if (name == "--seed") {
    const auto seed = parseseed(value);
    if (!seed) {
      throw UsageError{
          "--seed takes a number from 1 to 4294967295, not '" + std::string(value) + "'", usage};
    }
    options.seed = *seed;
  } else if (name == "--scene-version") {
    options.sceneversion = parsesceneversion(value);
    if (!options.sceneversion) {
      throw UsageError{
          "--scene-version takes a number from 1 to 99999, not '" + std::string(value) + "'",
          usage};
    }
  } else if (name == "--layout") {
    const auto parsed = parselayouts(value, error);
    if (!parsed) {
      throw UsageError{error, usage};
    }
    options.layouts = *parsed;
  } else {
    auto parsed = parseconditions(value, error);
    if (!parsed) {
      throw UsageError{error, usage};
    }
    options.conditions = std::move(*parsed);
  }
}

// The render's options, taken from its arguments before any "--": --threads N, --size WxH,
// --condition NAME[=X][,NAME...] and --layout NAME[,NAME] (each also as --option=VALUE). Returns
// the other arguments.
// Takes the options named, each with its value (--option VALUE or --option=VALUE), from the
// arguments before any "--", handing each to `take`; returns the other arguments.
template <typename Take>
std::vector<std::string_view> takeoptions(const std::vector<std::string_view>& arguments,
                                          std::initializer_list<std::string_view> names,
                                          std::string_view usage, Take take) {
  std::vector<std::string_view> rest;
  bool optionsended = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    optionsended = optionsended || argument == "--";
    const std::string_view name = argument.substr(0, argument.find('='));
    if (optionsended || std::find(names.begin(), names.end(), name) == names.end()) {
      rest.push_back(argument);
      continue;
    }
    std::string_view value;
    if (name.size() < argument.size()) {
      value = argument.substr(name.size() + 1);
    } else if (k + 1 < arguments.size()) {
      value = arguments[++k];
    } else {
      throw UsageError{std::string(name) + " needs a value", usage};
    }
    take(name, value);
  }
  return rest;
}

std::vector<std::string_view> takerenderoptions(const std::vector<std::string_view>& arguments,
                                                Conditions& conditions, Layouts& layouts,
                                                std::string_view usage = renderusage) {
  RenderOptions options;
  std::vector<std::string_view> rest = takeoptions(
      arguments, {"--threads", "--condition", "--size", "--layout", "--seed", "--scene-version"},
      usage, [&](std::string_view name, std::string_view value) {
        takerenderoption(name, value, options, usage);
      });
  // A script that names the scene version it was written for is refused by an imggrayscene
  // that draws another, rather than handed other scenes under the same seeds.
  if (options.sceneversion && options.seed == 0) {
    throw UsageError{"--scene-version goes with --seed: the pass is the same in every release",
                     usage};
  }
  if (options.sceneversion && *options.sceneversion != sceneversion) {
    throw UsageError{"--scene-version " + std::to_string(*options.sceneversion) +
                         ": this imggrayscene draws the seeds' scenes of scene version " +
                         std::to_string(sceneversion) + " (the changelog says what each draws)",
                     usage};
  }
  conditions = std::move(options.conditions);
  conditions.size = options.size.value_or(PictureSize{});
  conditions.seed = options.seed;
  if (const std::string wrong = clasheswithscene(conditions); !wrong.empty()) {
    throw UsageError{wrong, usage};
  }
  layouts = options.layouts;
  return rest;
}

void render(const std::vector<std::string_view>& arguments) {
  if (askshelp(arguments)) {
    std::cout << renderhead << renderbody << conditionshelp() << rendertail;
    return;
  }
  Conditions conditions;
  Layouts layouts;
  const auto given = operands(takerenderoptions(arguments, conditions, layouts), 2, renderusage);
  const auto range = parserange(given[0], conditions.seed == 0 ? passlastframe : seededlastframe);
  if (!range) {
    throw UsageError{notarange("range", given[0]), renderusage};
  }
  const fs::path outdir(given[1]);
  catchinterrupts();
  Staging staging{outdir};
  refuseunlessrendered(outdir);
  const Renderer renderer(conditions, Renderer::Output::pictures, range->last);
  stage(staging, [&](const fs::path& dir) {
    writepass(dir, renderer, range->first, range->last, true, layouts,
              progress(range->last - range->first + 1));
  });
  // While the entries move, the manifest names the files of both renders, so that no file of
  // either is ever in the folder unlisted; then it names the new render's alone.
  // The record says what fixes the render's truth, for scoring against it later.
  const Manifest written =
      manifestwithin(staging.path(), recordline({*range, conditions, layouts}));
  Manifest both = readmanifest(outdir);
  both.record = written.record;
  both.files.insert(both.files.end(), written.files.begin(), written.files.end());
  for (const auto& [file, sum] : written.sums) {
    both.sums[file] = sum;
  }
  std::sort(both.files.begin(), both.files.end());
  both.files.erase(std::unique(both.files.begin(), both.files.end()), both.files.end());
  stage(staging, [&](const fs::path& dir) { writefile(dir / manifestname, manifest(both)); });
  staging.moveintoplace({manifestname});
  stage(staging, [&](const fs::path& dir) { writefile(dir / manifestname, manifest(written)); });
  std::vector<fs::path> entries = passentries;
  entries.push_back(manifestname);
  staging.moveintoplace(entries);
  // A signal that came while the entries moved ends the run as it asked, the render in place.
  stopifinterrupted();
}

// Progress on standard error where it is a terminal: sequences done of all, and how many a
// second.
std::function<void(int done, int total)> sequenceprogress() {
  if (isatty(STDERR_FILENO) == 0) {
    return [](int /*done*/, int /*total*/) { stopifinterrupted(); };
  }
  const auto start = std::chrono::steady_clock::now();
  return [start](int done, int total) {
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    std::cerr << '\r' << program << ": " << done << " of " << total << " sequences, "
              << exactnumber(std::round(done / spent.count() * 100.0) / 100.0) << " a second"
              << std::flush;
    progressunfinished = true;
    if (done == total) {
      endprogress();
    }
    stopifinterrupted();
  };
}

// Takes one of dataset's own options with its value.
void takedatasetoption(std::string_view name, std::string_view value, DatasetOptions& options,
                       bool& seedsgiven) {
  const std::string wrong = std::string(name) + " takes ";
  if (name == "--seeds") {
    const auto seeds = parseseeds(value);
    if (!seeds) {
      throw UsageError{wrong + "A-B, 1 <= A <= B <= 4294967295, at most " +
                           std::to_string(maxsequences) + " seeds (a sequence each), not '" +
                           std::string(value) + "'",
                       datasetusage};
    }
    options.firstseed = seeds->first;
    options.lastseed = seeds->last;
    seedsgiven = true;
  } else if (name == "--frames") {
    const auto frames = parserange(value, seededlastframe);
    if (!frames) {
      throw UsageError{notarange("--frames", value), datasetusage};
    }
    options.frames = *frames;
  } else {
    const auto shard = parseshard(value);
    if (!shard) {
      throw UsageError{wrong + "K/N, 1 <= K <= N <= 65535, not '" + std::string(value) + "'",
                       datasetusage};
    }
    std::tie(options.shard, options.shards) = *shard;
  }
}

void dataset(const std::vector<std::string_view>& arguments) {
  if (askshelp(arguments)) {
    std::cout << "Usage: " << datasetusage << "\n"
              << datasethelp
              << "The render's options are render's: see imggrayscene render --help.\n";
    return;
  }
  DatasetOptions options;
  bool seedsgiven = false;
  // dataset's own options (--seeds A-B, --frames F-L, --shard K/N), then render's.
  const auto rest = takeoptions(arguments, {"--seeds", "--frames", "--shard"}, datasetusage,
                                [&](std::string_view name, std::string_view value) {
                                  takedatasetoption(name, value, options, seedsgiven);
                                });
  const auto given = operands(
      takerenderoptions(rest, options.conditions, options.layouts, datasetusage), 1, datasetusage);
  if (options.conditions.seed != 0) {
    throw UsageError{"dataset takes its seeds as --seeds A-B, not --seed", datasetusage};
  }
  if (!seedsgiven) {
    throw UsageError{"dataset needs --seeds A-B", datasetusage};
  }
  // The pass's own vehicles are no seed's: refused as render refuses them with a seed.
  Conditions seeded = options.conditions;
  seeded.seed = options.firstseed;
  if (const std::string wrong = clasheswithscene(seeded); !wrong.empty()) {
    throw UsageError{wrong, datasetusage};
  }
  catchinterrupts();
  writedataset(fs::path(given[0]), options, sequenceprogress(),
               [](const fs::path& sequence, const std::vector<std::string>& damage) {
                 endprogress();
                 std::cerr << program << ": " << sequence.string()
                           << ": not as written, rendered again: " << damage.front()
                           << (damage.size() > 1
                                   ? " (and " + std::to_string(damage.size() - 1) + " more)"
                                   : std::string())
                           << '\n';
               });
}

// Checks a render's or a dataset's files against what was written: every damaged file on
// standard error, status 1; a line saying how many were checked on standard output, status 0.
int verify(const std::vector<std::string_view>& arguments) {
  if (askshelp(arguments)) {
    std::cout << "Usage: " << verifyusage << "\n" << verifyhelp;
    return 0;
  }
  const fs::path folder(operands(arguments, 1, verifyusage)[0]);
  std::error_code error;
  const bool isdataset = fs::is_regular_file(folder / "dataset.txt", error);
  if (!isdataset && !fs::is_regular_file(folder / manifestname, error)) {
    if (!fs::is_directory(folder, error)) {
      throw Failure(folder, error ? error.message() : "not a folder");
    }
    throw Failure(folder, "neither a render's folder (it holds no " + manifestname.string() +
                              ") nor a dataset's (no dataset.txt)");
  }
  const std::vector<std::string> damage =
      isdataset ? damageofdataset(folder) : damageofrender(folder);
  for (const std::string& line : damage) {
    std::cerr << program << ": " << (folder / line).string() << '\n';
  }
  if (!damage.empty()) {
    std::cerr << program << ": " << folder.string() << ": " << damage.size()
              << (damage.size() == 1 ? " file is" : " files are") << " not as written\n";
    return 1;
  }
  std::cout << folder.string() << ": every file as written\n";
  return 0;
}

// The frame docs/sizes.png shows at two sizes.
constexpr int sizesframe = 23;

// What of docs/ no render draws, kept as it is when docs/ is written anew: a report as a browser
// shows it (scripts/report-picture.sh), methods' figures against the conditions' strengths
// (methods/strengthsweep.py), a dozen seeds' scenes (methods/contactsheet.py), and the guide's
// pages, written by hand.
constexpr std::array<std::string_view, 5> keptindocs{"report.png", "sweeps.png", "seeds.png",
                                                     "strengths.png", "guide"};

void regenerate(const std::vector<std::string_view>& arguments) {
  const fs::path sourcedir(operands(arguments, 1, regenerateusage)[0]);
  if (!fs::exists(sourcedir / "src" / "imggray.h")) {
    throw Failure(sourcedir, "not imggraybin's source tree (it has no src/imggray.h)");
  }
  Staging staging{sourcedir};
  const Take take = shoot(firstframe, lastframe);
  stage(staging, [&](const fs::path& dir) {
    writetables(dir / "src", take);
    writesheet(dir / "docs" / "frames" / "sheet.png", take);
    writepass(dir / "docs", Renderer(), firstframe, lastframe, false);
    // One frame at 640 x 480 beside the same at 160 x 120.
    Conditions large;
    large.size = {640, 480};
    const Renderer largerenderer(large);
    const Rendered largeframe = largerenderer.render(sizesframe);
    const auto builtin = static_cast<std::size_t>(sizesframe - firstframe);
    writesizes(dir / "docs" / "sizes.png", {take.rendered[builtin], take.frames[builtin]},
               {largeframe, largerenderer.expose(largeframe)});
    writelayoutstrip(dir / "docs" / "layouts.png", Renderer(), take);
    // Each condition shown by a frame, its labels and its motion.
    for (const ConditionRow& row : conditiontable()) {
      std::string ignored;
      Conditions conditions = *parseconditions(row.name, ignored);
      if (!clasheswithscene(conditions).empty()) {
        conditions.seed = 1;  // a condition of a seed's world, shown in seed 1's
      }
      writeconditionstrip(dir / "docs" / "conditions" / (std::string(row.name) + ".png"),
                          shoot(row.shownframe, row.shownframe + 1, conditions));
    }
    for (const std::string_view kept : keptindocs) {
      std::error_code missing;
      fs::copy(sourcedir / "docs" / kept, dir / "docs" / kept, fs::copy_options::recursive,
               missing);
      if (missing && missing != std::errc::no_such_file_or_directory) {
        throw Failure(sourcedir / "docs" / kept, missing.message());
      }
    }
  });
  std::vector<fs::path> entries;
  for (int frame = firstframe; frame <= lastframe; ++frame) {
    entries.push_back(fs::path("src") / ("imggray" + zeropadded(frame, 2) + ".cpp"));
  }
  entries.emplace_back("docs");
  staging.moveintoplace(entries);
}

// The exit status of a run: 0, or 1 where `score` finds a threshold not met.
int run(const std::vector<std::string_view>& arguments) {
  if (arguments.empty()) {
    throw UsageError{"no command", toplevelusage};
  }
  const std::string_view command = arguments.front();
  const std::vector<std::string_view> rest(arguments.begin() + 1, arguments.end());
  int status = 0;
  if ((command == "--help" || command == "-h") && rest.empty()) {
    std::cout << helphead << renderbody << conditionshelp() << datasethelp << helptail;
  } else if (command == "--version" && rest.empty()) {
    std::cout << program << ' ' << IMGGRAYSCENE_VERSION << '\n';
  } else if (command == "render") {
    render(rest);
  } else if (command == "dataset") {
    dataset(rest);
  } else if (command == "score") {
    status = score(rest, std::cout, std::cerr);
  } else if (command == "verify") {
    status = verify(rest);
  } else if (command == "regenerate") {
    regenerate(rest);
  } else {
    throw UsageError{"unknown command '" + std::string(command) + "'", toplevelusage};
  }
  std::cout.flush();
  if (!std::cout) {
    throw Failure("standard output", "write error");
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write fails and is reported, instead of killing us.
  (void)std::signal(SIGXFSZ, SIG_IGN);
  keeplargebuffers();
  try {
    return run(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    endprogress();
    std::cerr << program << ": " << error.what << "; usage: " << error.usage << '\n';
    return 2;
  } catch (const BadInput& error) {
    endprogress();
    std::cerr << program << ": " << error.what() << '\n';
    return 2;
  } catch (const Interrupted& interrupted) {
    endprogress();
    // What was being written is gone: end as the signal would have ended us.
    (void)std::signal(interrupted.signal, SIG_DFL);
    (void)std::raise(interrupted.signal);
    return 128 + interrupted.signal;
  } catch (const std::exception& error) {
    endprogress();
    std::cerr << program << ": " << error.what() << '\n';
    return 1;
  }
}
