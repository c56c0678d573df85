#include "dataset/dataset.h"

#include <unistd.h>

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

// Writes a small file whole or not at all: beside it under this process's name, then renamed, so
// that shards writing the same file at once each leave it whole.
void writewhole(const fs::path& path, const std::string& text) {
  std::string name = ".";  // appended piece by piece: GCC 12 warns wrongly of a + chain here
  name += path.filename().string();
  name += '.';
  name += std::to_string(getpid());
  name += ".new";
  const fs::path beside = path.parent_path() / name;
  writefile(beside, text);
  renameorfail(beside, path);
}

std::string readwhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
    const Manifest contents{recordline({options.frames, conditions, options.layouts}),
                            fileswithin(partial)};
    writefile(partial / manifestname, manifest(contents));
    stopifinterrupted();
    renameorfail(partial, traindir / name);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    throw;
  }
}

}  // namespace

std::optional<SeedRange> parseseeds(std::string_view text) {
  const auto numbers = twonumbers(text, '-', 4294967295L);
  if (!numbers || numbers->first < 1 || numbers->first > numbers->second) {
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

std::string sequencename(std::uint32_t seed) {
  const std::string digits = std::to_string(seed);
  return "road-" + std::string(10 - digits.size(), '0') + digits;
}

int writedataset(const fs::path& outdir, const DatasetOptions& options,
                 const std::function<void(int done, int total)>& aftersequence) {
  const fs::path record = outdir / "dataset.txt";
  const std::string line = datasetrecord(options) + "\n";
  if (fs::exists(record)) {
    const std::string theirs = readwhole(record);
    if (theirs != line) {
      throw Failure(record, "holds a dataset of other options, '" +
                                theirs.substr(0, theirs.find('\n')) + "'");
    }
  } else {
    makefolders(outdir);
    writewhole(record, line);
  }
  // Every sequence of the dataset, whichever shard renders it: each shard writes the same list.
  std::string seqmap = "name\n";
  for (std::uint64_t seed = options.firstseed; seed <= options.lastseed; ++seed) {
    seqmap += sequencename(static_cast<std::uint32_t>(seed)) + "\n";
  }
  const fs::path seqmappath = outdir / "seqmaps" / "train.txt";
  if (!fs::exists(seqmappath) || readwhole(seqmappath) != seqmap) {
    makefolders(seqmappath.parent_path());
    writewhole(seqmappath, seqmap);
  }
  const fs::path traindir = outdir / "train";
  makefolders(traindir);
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
    if (fs::exists(traindir / sequencename(seed) / manifestname)) {
      ++kept;  // complete: it was renamed into place whole
    } else {
      writesequence(traindir, seed, options);
    }
    aftersequence(++done, total);
  }
  return kept;
}

}  // namespace scene
