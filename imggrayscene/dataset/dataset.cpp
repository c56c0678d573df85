#include "dataset/dataset.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "pass/files.h"
#include "pass/pass.h"
#include "readers/manifest.h"
#include "render/render.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace fs = std::filesystem;

namespace {

// A whole number of decimal digits, no leading zero, up to `most`; or nothing.
std::optional<long> wholenumber(std::string_view text, long most) {
  if (text.empty() || text.size() > std::to_string(most).size() || text.front() == '0' ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const long value = std::stol(std::string(text));
  return value <= most ? std::optional<long>(value) : std::nullopt;
}

// The two numbers of A<separator>B, each as wholenumber takes it.
std::optional<std::pair<long, long>> twonumbers(std::string_view text, char separator, long most) {
  const auto at = text.find(separator);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const auto first = wholenumber(text.substr(0, at), most);
  const auto second = wholenumber(text.substr(at + 1), most);
  if (!first || !second) {
    return std::nullopt;
  }
  return std::pair{*first, *second};
}

// Renames, naming the destination and the system's reason where it fails.
void renameorfail(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error) {
    throw Failure(to, error.message());
  }
}

void removeorfail(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) {
    throw Failure(path, error.message());
  }
}

// Where a file or link is made before it is renamed into place: beside it, hidden, under this
// process's name, so that shards making the same one at once never share it.
fs::path besidepath(const fs::path& path) {
  std::string name = ".";  // appended piece by piece: GCC 12 warns wrongly of a + chain here
  name += path.filename().string();
  name += '.';
  name += std::to_string(getpid());
  name += ".new";
  return path.parent_path() / name;
}

// Writes a small file whole or not at all: beside it under this process's name, then renamed, so
// that shards writing the same file at once each leave it whole.
void writewhole(const fs::path& path, const std::string& text) {
  const fs::path beside = besidepath(path);
  writefile(beside, text);
  renameorfail(beside, path);
}

// A symbolic link at `path` to `target` (relative to the link's folder), made beside it and
// renamed over whatever is there, so that shards making the same link at once each leave it.
void linkwhole(const fs::path& path, const fs::path& target) {
  const fs::path beside = besidepath(path);
  std::error_code error;
  fs::remove(beside, error);
  fs::create_symlink(target, beside, error);
  if (error) {
    throw Failure(beside, error.message());
  }
  renameorfail(beside, path);
}

// KITTI tracking's name of a seed's sequence in the layout gathered at the dataset's top: the
// seed in ten digits, as in its MOT name.
std::string kittisequencename(std::uint32_t seed) { return sequencename(seed).substr(5); }

// The dataset's KITTI tracking layout at its top, for TrackEval's Kitti2DBox (GT_FOLDER the
// dataset): label_02/SEQ.txt and image_02/SEQ/, links into the sequence's own kitti/ (its
// sequence 0000), for each of the shard's complete sequences.
void gatherkitti(const fs::path& outdir, std::uint32_t seed) {
  const fs::path inside = fs::path("..") / "train" / sequencename(seed) / "kitti";
  const std::string name = kittisequencename(seed);
  makefolders(outdir / "label_02");
  makefolders(outdir / "image_02");
  linkwhole(outdir / "label_02" / (name + ".txt"), inside / "label_02" / "0000.txt");
  linkwhole(outdir / "image_02" / name, inside / "image_02" / "0000");
}

// The seqmap of the gathered KITTI layout: every sequence of the dataset, each as long as the
// take, in the line KITTI's own seqmaps have ("SEQ empty 000000 LENGTH").
std::string kittiseqmap(const DatasetOptions& options) {
  std::string seqmap;
  const std::string length = zeropadded(options.frames.last - options.frames.first + 1, 6);
  for (std::uint64_t seed = options.firstseed; seed <= options.lastseed; ++seed) {
    seqmap +=
        kittisequencename(static_cast<std::uint32_t>(seed)) + " empty 000000 " + length + "\n";
  }
  return seqmap;
}

std::string readwhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The record of seed `seed`'s sequence in a dataset of these options.
std::string sequencerecord(std::uint32_t seed, const DatasetOptions& options) {
  Conditions conditions = options.conditions;
  conditions.seed = seed;
  return recordline({options.frames, conditions, options.layouts});
}

// The words of a line, split at single spaces.
std::vector<std::string_view> wordsof(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at <= line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The lock a run of one shard holds on a dataset's folder for as long as it runs (an flock, which
// dies with its process), with the process's id and host in it, so that a second run of the same
// shard is refused naming the first. Shards cooperate: each holds its own. The run removes its
// lock file when it ends; one left by a killed run is taken over.
class RunLock {
 public:
  RunLock(const fs::path& outdir, const DatasetOptions& options)
      : path_(outdir / (".imggrayscene-dataset-" + std::to_string(options.shard) + "-of-" +
                        std::to_string(options.shards) + ".lock")) {
    const std::string shard = std::to_string(options.shard) + "/" + std::to_string(options.shards);
    while (true) {
      descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (descriptor_ < 0) {
        throw Failure(path_, std::strerror(errno));
      }
      if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        std::string holder = readwhole(path_);
        holder.resize(std::min({holder.find('\n'), holder.size(), std::size_t{200}}));
        ::close(descriptor_);
        if (error != EWOULDBLOCK) {
          throw Failure(path_, std::strerror(error));
        }
        throw Failure(outdir, "shard " + shard +
                                  " of this dataset is being written by another run (" +
                                  (holder.empty() ? std::string("imggrayscene dataset") : holder) +
                                  "): run it again once that one has ended");
      }
      // Locked; but the run that held it may have removed the file between our open and our
      // lock: then the lock is of a file no other run will find, and the one named is taken.
      struct stat held {};
      struct stat named {};
      if (::fstat(descriptor_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        break;
      }
      ::close(descriptor_);
    }
    std::array<char, 256> host{};
    (void)::gethostname(host.data(), host.size() - 1);
    const std::string holder = "imggrayscene dataset, process " + std::to_string(::getpid()) +
                               " on " + std::string(host.data()) + "\n";
    if (::ftruncate(descriptor_, 0) != 0 || ::pwrite(descriptor_, holder.data(), holder.size(),
                                                     0) != static_cast<ssize_t>(holder.size())) {
      const int error = errno;
      ::close(descriptor_);
      throw Failure(path_, std::strerror(error));
    }
  }
  // Removed while still locked, so that no run takes the lock of a file about to go.
  ~RunLock() {
    (void)::unlink(path_.c_str());
    ::close(descriptor_);
  }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  fs::path path_;
  int descriptor_ = -1;
};

// A lock on each seed's sequence while a run looks at it or writes it: the byte at the seed's
// offset of one file that all runs share and leave in place (OUTDIR/.imggrayscene-sequences.lock,
// empty), locked by an open-file-description lock, which dies with its process. Runs of different
// shardings that meet at a sequence take turns: the second waits, then finds it complete.
class SequenceLocks {
 public:
  explicit SequenceLocks(const fs::path& outdir)
      : path_(outdir / ".imggrayscene-sequences.lock"),
        descriptor_(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (descriptor_ < 0) {
      throw Failure(path_, std::strerror(errno));
    }
  }
  ~SequenceLocks() { ::close(descriptor_); }
  SequenceLocks(const SequenceLocks&) = delete;
  SequenceLocks& operator=(const SequenceLocks&) = delete;

  // The seed's lock, held while it lives.
  class Held {
   public:
    Held(const SequenceLocks& locks, std::uint32_t seed) : locks_(locks), seed_(seed) {
      // Waits for it; a signal that ends the run ends the wait too.
      while (::fcntl(locks_.descriptor_, F_OFD_SETLKW, &range(F_WRLCK)) != 0) {
        if (errno != EINTR) {
          throw Failure(locks_.path_, std::strerror(errno));
        }
        stopifinterrupted();
      }
    }
    ~Held() { (void)::fcntl(locks_.descriptor_, F_OFD_SETLK, &range(F_UNLCK)); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    struct flock& range(short type) {
      range_ = {};
      range_.l_type = type;
      range_.l_whence = SEEK_SET;
      range_.l_start = static_cast<off_t>(seed_);
      range_.l_len = 1;
      return range_;
    }

    const SequenceLocks& locks_;
    std::uint32_t seed_;
    struct flock range_ {};
  };

 private:
  fs::path path_;
  int descriptor_;
};

// One seed's sequence, written beside its place and renamed into it when complete.
void writesequence(const fs::path& traindir, std::uint32_t seed, const DatasetOptions& options) {
  const std::string name = sequencename(seed);
  const fs::path partial = traindir / ("." + name + ".partial");
  removeorfail(partial);  // what a stopped run left
  Conditions conditions = options.conditions;
  conditions.seed = seed;
  try {
    const Renderer renderer(conditions, Renderer::Output::pictures, options.frames.last);
    writepass(partial, renderer, options.frames.first, options.frames.last, false, options.layouts,
              [](int /*done*/) { stopifinterrupted(); });
    // The tracking sequence at the sequence's top, as the benchmarks' folders hold it.
    for (const char* entry : {"img1", "gt", "seqinfo.ini"}) {
      renameorfail(partial / "mot" / entry, partial / entry);
    }
    removeorfail(partial / "mot");
    // Its seqinfo.ini names it as its folder does, as MOTChallenge's sequences are named.
    std::string info = readwhole(partial / "seqinfo.ini");
    const std::size_t at = info.find("\nname=") + 6;
    info.replace(at, info.find('\n', at) - at, name);
    writefile(partial / "seqinfo.ini", info);
    const Manifest contents = manifestwithin(partial, sequencerecord(seed, options));
    writefile(partial / manifestname, manifest(contents));
    stopifinterrupted();
    renameorfail(partial, traindir / name);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    throw;
  }
}

// Whether the dataset recorded by `record` (dataset.txt's text) is one of these options but for
// fewer seeds, all among these: its sequences stay, and the others are added.
bool grows(const std::string& record, const DatasetOptions& options) {
  const auto theirs = parsedatasetrecord(record.substr(0, record.find('\n')));
  if (!theirs || record.find('\n') + 1 != record.size() || theirs->firstseed < options.firstseed ||
      theirs->lastseed > options.lastseed) {
    return false;
  }
  DatasetOptions same = options;
  same.firstseed = theirs->firstseed;
  same.lastseed = theirs->lastseed;
  return datasetrecord(same) == datasetrecord(*theirs);
}

// The dataset's lists of its sequences, each written where it is not as it should be: every
// sequence of the dataset, whichever shard renders it (each shard writes the same lists), in
// MOTChallenge's seqmap and, with KITTI's layout, in KITTI's.
void writelists(const fs::path& outdir, const DatasetOptions& options) {
  std::string seqmap = "name\n";
  for (std::uint64_t seed = options.firstseed; seed <= options.lastseed; ++seed) {
    seqmap += sequencename(static_cast<std::uint32_t>(seed)) + "\n";
  }
  const fs::path seqmappath = outdir / "seqmaps" / "train.txt";
  if (!fs::exists(seqmappath) || readwhole(seqmappath) != seqmap) {
    makefolders(seqmappath.parent_path());
    writewhole(seqmappath, seqmap);
  }
  const fs::path kittiseqmappath = outdir / "evaluate_tracking.seqmap.training";
  if (options.layouts.kitti) {
    const std::string kittimap = kittiseqmap(options);
    if (!fs::exists(kittiseqmappath) || readwhole(kittiseqmappath) != kittimap) {
      writewhole(kittiseqmappath, kittimap);
    }
  }
}

}  // namespace

std::optional<SeedRange> parseseeds(std::string_view text) {
  const auto numbers = twonumbers(text, '-', 4294967295L);
  if (!numbers || numbers->first < 1 || numbers->first > numbers->second ||
      numbers->second - numbers->first >= long{maxsequences}) {
    return std::nullopt;
  }
  return SeedRange{static_cast<std::uint32_t>(numbers->first),
                   static_cast<std::uint32_t>(numbers->second)};
}

std::optional<std::pair<int, int>> parseshard(std::string_view text) {
  const auto numbers = twonumbers(text, '/', 65535L);
  if (!numbers || numbers->first < 1 || numbers->first > numbers->second) {
    return std::nullopt;
  }
  return std::pair{static_cast<int>(numbers->first), static_cast<int>(numbers->second)};
}

std::string datasetrecord(const DatasetOptions& options) {
  const PictureSize& size = options.conditions.size;
  std::string line = "dataset --seeds " + std::to_string(options.firstseed) + "-" +
                     std::to_string(options.lastseed) + " --frames " +
                     std::to_string(options.frames.first) + "-" +
                     std::to_string(options.frames.last) + " --size " + std::to_string(size.width) +
                     "x" + std::to_string(size.height);
  if (options.conditions.any()) {
    line += " --condition " + options.conditions.name();
  }
  if (options.layouts.any()) {
    line += " --layout " + options.layouts.name();
  }
  return line;
}

std::optional<DatasetOptions> parsedatasetrecord(std::string_view line) {
  const std::vector<std::string_view> words = wordsof(line);
  if (words.size() < 7 || words.size() % 2 == 0 || words[0] != "dataset") {
    return std::nullopt;
  }
  DatasetOptions options;
  std::string error;
  for (std::size_t k = 1; k + 1 < words.size(); k += 2) {
    const std::string_view name = words[k];
    const std::string_view value = words[k + 1];
    if (name == "--seeds") {
      const auto seeds = parseseeds(value);
      if (!seeds) {
        return std::nullopt;
      }
      options.firstseed = seeds->first;
      options.lastseed = seeds->last;
    } else if (const auto frames = parserange(value, seededlastframe);
               name == "--frames" && frames) {
      options.frames = *frames;
    } else if (const auto size = parsesize(value); name == "--size" && size) {
      options.conditions.size = *size;
    } else if (const auto conditions = parseconditions(value, error);
               name == "--condition" && conditions) {
      const PictureSize given = options.conditions.size;
      options.conditions = *conditions;
      options.conditions.size = given;
    } else if (const auto layouts = parselayouts(value, error); name == "--layout" && layouts) {
      options.layouts = *layouts;
    } else {
      return std::nullopt;
    }
  }
  // Only the line datasetrecord writes: every option once, in its place.
  if (datasetrecord(options) != line) {
    return std::nullopt;
  }
  return options;
}

std::vector<std::string> damageofsequence(const fs::path& outdir, std::uint32_t seed,
                                          const DatasetOptions& options, const Check& check) {
  const std::string name = sequencename(seed);
  const fs::path folder = outdir / "train" / name;
  std::error_code error;
  if (!fs::is_regular_file(folder / manifestname, error)) {
    return {(fs::path("train") / name).string() + ": not rendered whole"};
  }
  std::vector<std::string> damage = damageofrender(folder, sequencerecord(seed, options), check);
  for (std::string& line : damage) {
    line = (fs::path("train") / name / line).string();
  }
  return damage;
}

namespace {

// The options dataset.txt in `outdir` records; nothing where it is missing or holds another line.
std::optional<DatasetOptions> recordedoptions(const fs::path& outdir) {
  const fs::path record = outdir / "dataset.txt";
  std::error_code error;
  if (!fs::is_regular_file(record, error)) {
    return std::nullopt;
  }
  const std::string text = readwhole(record);
  if (text.empty() || text.find('\n') != text.size() - 1) {
    return std::nullopt;
  }
  return parsedatasetrecord(std::string_view(text).substr(0, text.size() - 1));
}

}  // namespace

std::optional<std::uint32_t> sequenceseed(std::string_view name) {
  constexpr std::string_view prefix = "road-";
  constexpr std::size_t digits = 10;
  if (!name.starts_with(prefix) || name.size() != prefix.size() + digits ||
      name.find_first_not_of("0123456789", prefix.size()) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::uint64_t seed = std::stoull(std::string(name.substr(prefix.size())));
  if (seed < 1 || seed > 4294967295U) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(seed);
}

std::vector<std::string> damageofsequences(const fs::path& outdir,
                                           const std::vector<std::string>& names,
                                           const Check& check) {
  const auto options = recordedoptions(outdir);
  if (!options) {
    return {"dataset.txt: missing, or not the record of a dataset"};
  }
  std::vector<std::vector<std::string>> ofsequence(names.size());
  parallelloop(names.size(), [&](std::size_t k) {
    const auto seed = sequenceseed(names[k]);
    if (!seed || *seed < options->firstseed || *seed > options->lastseed) {
      ofsequence[k] = {(fs::path("train") / names[k]).string() +
                       ": not a sequence of the dataset's seeds"};
    } else {
      ofsequence[k] = damageofsequence(outdir, *seed, *options, check);
    }
  });
  std::vector<std::string> damage;
  for (const auto& lines : ofsequence) {
    damage.insert(damage.end(), lines.begin(), lines.end());
  }
  return damage;
}

std::vector<std::string> damageofdataset(const fs::path& outdir) {
  const auto options = recordedoptions(outdir);
  if (!options) {
    return {"dataset.txt: missing, or not the record of a dataset"};
  }
  std::vector<std::string> names;
  std::string seqmap = "name\n";
  for (std::uint64_t seed = options->firstseed; seed <= options->lastseed; ++seed) {
    names.push_back(sequencename(static_cast<std::uint32_t>(seed)));
    seqmap += names.back() + "\n";
  }
  std::vector<std::string> damage;
  std::error_code error;
  if (!fs::is_regular_file(outdir / "seqmaps" / "train.txt", error) ||
      readwhole(outdir / "seqmaps" / "train.txt") != seqmap) {
    damage.emplace_back("seqmaps/train.txt: missing, or not the list of the dataset's sequences");
  }
  const std::vector<std::string> ofsequences = damageofsequences(outdir, names);
  damage.insert(damage.end(), ofsequences.begin(), ofsequences.end());
  return damage;
}

std::string sequencename(std::uint32_t seed) {
  const std::string digits = std::to_string(seed);
  return "road-" + std::string(10 - digits.size(), '0') + digits;
}

int writedataset(const fs::path& outdir, const DatasetOptions& options,
                 const std::function<void(int done, int total)>& aftersequence,
                 const std::function<void(const fs::path& sequence,
                                          const std::vector<std::string>& damage)>& damaged) {
  const fs::path record = outdir / "dataset.txt";
  const std::string line = datasetrecord(options) + "\n";
  if (fs::exists(record)) {
    const std::string theirs = readwhole(record);
    if (theirs != line) {
      if (!grows(theirs, options)) {
        throw Failure(record, "holds a dataset of other options, '" +
                                  theirs.substr(0, theirs.find('\n')) + "'");
      }
      writewhole(record, line);
    }
  } else {
    makefolders(outdir);
    writewhole(record, line);
  }
  writelists(outdir, options);
  const fs::path traindir = outdir / "train";
  makefolders(traindir);
  const RunLock running(outdir, options);
  const SequenceLocks sequencelocks(outdir);
  // The shard's seeds: every shards-th from the shard's own place.
  std::vector<std::uint32_t> seeds;
  for (std::uint64_t seed = options.firstseed + static_cast<std::uint64_t>(options.shard - 1);
       seed <= options.lastseed; seed += static_cast<std::uint64_t>(options.shards)) {
    seeds.push_back(static_cast<std::uint32_t>(seed));
  }
  int kept = 0;
  int done = 0;
  const auto total = static_cast<int>(seeds.size());
  for (const std::uint32_t seed : seeds) {
    const fs::path sequence = traindir / sequencename(seed);
    const SequenceLocks::Held held(sequencelocks, seed);
    bool whole = false;
    if (fs::exists(sequence / manifestname)) {
      // Complete (it was renamed into place whole), and kept where its files are as written.
      const std::vector<std::string> damage =
          damageofrender(sequence, sequencerecord(seed, options));
      whole = damage.empty();
      if (!whole) {
        damaged(sequence, damage);
        removeorfail(sequence);
      }
    }
    if (whole) {
      ++kept;
    } else {
      writesequence(traindir, seed, options);
    }
    if (options.layouts.kitti) {
      gatherkitti(outdir, seed);
    }
    aftersequence(++done, total);
  }
  return kept;
}

}  // namespace scene
