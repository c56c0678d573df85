// A dataset: one sequence per seed, each a render of its scene with all its truth, laid out as
// the tracking benchmarks lay out a benchmark folder (TrackEval reads it as it is):
//   OUTDIR/dataset.txt               the options that made it, one line
//   OUTDIR/seqmaps/train.txt         "name", then every sequence, one a line
//   OUTDIR/train/SEQ/                a render's files, with the tracking sequence at the top:
//                                    img1/, gt/gt.txt, seqinfo.ini (SEQ is road-NNNNNNNNNN, the
//                                    seed in ten digits)
// A sequence appears whole or not at all: it is written beside its place and renamed into it when
// complete, so a run stopped anywhere leaves complete sequences and one partial folder, which the
// next run replaces. A shard renders every N-th seed, so that machines that share nothing but
// the shard number write the same files as one machine would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pass/files.h"
#include "readers/record.h"
#include "scene/conditions.h"

namespace scene {

struct DatasetOptions {
  std::uint32_t firstseed = 1;
  std::uint32_t lastseed = 1;
  Range frames{1, 60};
  Conditions conditions;  // the size among them, no seed
  Layouts layouts;
  int shard = 1;  // of `shards`, from 1
  int shards = 1;
};

// The most sequences a dataset holds: its list of sequences and the lists a run keeps grow with
// them, and a million already fill terabytes of disk at the smallest size.
constexpr std::uint32_t maxsequences = 1000000;

// A-B of seeds from 1 to 4294967295, A <= B, at most maxsequences of them; K/N with
// 1 <= K <= N <= 65535.
struct SeedRange {
  std::uint32_t first;
  std::uint32_t last;
};
std::optional<SeedRange> parseseeds(std::string_view text);
std::optional<std::pair<int, int>> parseshard(std::string_view text);

// dataset.txt's line: "dataset --seeds A-B --frames F-L --size WxH", then " --condition ..." and
// " --layout ..." where given. The shard is not in it: every shard's is the same.
std::string datasetrecord(const DatasetOptions& options);

// The options of a dataset.txt line as datasetrecord writes it; nothing for another line.
std::optional<DatasetOptions> parsedatasetrecord(std::string_view line);

// The name of a seed's sequence: road- and the seed in ten digits, so that names sort as seeds.
std::string sequencename(std::uint32_t seed);

// What is wrong with seed `seed`'s sequence of the dataset in `outdir` of these options: not
// rendered whole, its record not the seed's under the options, or files not as written
// (damageofrender). Lines "train/SEQ/PATH: what"; none where it is whole and as written.
std::vector<std::string> damageofsequence(const std::filesystem::path& outdir, std::uint32_t seed,
                                          const DatasetOptions& options, const Check& check = {});

// The seed of a sequence's name; nothing for a name sequencename does not give.
std::optional<std::uint32_t> sequenceseed(std::string_view name);

// What is wrong with the sequences `names` of the dataset in `outdir` (damageofsequence, under
// the options its dataset.txt records): lines "PATH: what" with PATH inside `outdir`.
std::vector<std::string> damageofsequences(const std::filesystem::path& outdir,
                                           const std::vector<std::string>& names,
                                           const Check& check = {});

// What is wrong with the dataset in `outdir`: its record, its list of sequences, and each of its
// sequences (damageofsequence), as lines "PATH: what" with PATH inside `outdir`.
std::vector<std::string> damageofdataset(const std::filesystem::path& outdir);

// Writes the shard's sequences that are not complete yet into `outdir`, one after another (each
// on every thread), telling `aftersequence` how many of the shard's are done and how many it
// has; returns how many were already complete and as written. A complete sequence whose files
// are not as written (damageofrender, against the seed's record) is told to `damaged` with what
// is wrong, and rendered again. Fails where `outdir` holds a dataset of other options, naming its
// record.
int writedataset(const std::filesystem::path& outdir, const DatasetOptions& options,
                 const std::function<void(int done, int total)>& aftersequence,
                 const std::function<void(const std::filesystem::path& sequence,
                                          const std::vector<std::string>& damage)>& damaged);

}  // namespace scene
