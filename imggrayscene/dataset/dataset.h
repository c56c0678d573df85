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

// A-B of seeds from 1 to 4294967295, A <= B; K/N with 1 <= K <= N <= 65535.
struct SeedRange {
  std::uint32_t first;
  std::uint32_t last;
};
std::optional<SeedRange> parseseeds(std::string_view text);
std::optional<std::pair<int, int>> parseshard(std::string_view text);

// dataset.txt's line: "dataset --seeds A-B --frames F-L --size WxH", then " --condition ..." and
// " --layout ..." where given. The shard is not in it: every shard's is the same.
std::string datasetrecord(const DatasetOptions& options);

// The name of a seed's sequence: road- and the seed in ten digits, so that names sort as seeds.
std::string sequencename(std::uint32_t seed);

// Writes the shard's sequences that are not complete yet into `outdir`, one after another (each
// on every thread), telling `aftersequence` how many of the shard's are done and how many it
// has; returns how many were already complete. Fails where `outdir` holds a dataset of other
// options, naming its record.
int writedataset(const std::filesystem::path& outdir, const DatasetOptions& options,
                 const std::function<void(int done, int total)>& aftersequence);

}  // namespace scene
