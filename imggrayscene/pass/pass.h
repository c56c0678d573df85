// The pass of frames in its layouts: the frames (and raw files), labels, motion fields, plate,
// ground truth and tracking sequence, written a few frames at a time.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "readers/record.h"
#include "render/render.h"

namespace scene {

// The files and folders a render owns in its output folder, the benchmarks' layouts among them
// whether it writes them or not.
extern const std::vector<std::filesystem::path> passentries;

// Writes the pass of frames first to last into `dir`, with raw/ where `raw` says and the
// benchmarks' layouts `layouts` asks for, a few frames at a time; `afterbatch` is told how many
// frames are done.
void writepass(const std::filesystem::path& dir, const Renderer& renderer, int first, int last,
               bool raw, const Layouts& layouts = {},
               const std::function<void(int done)>& afterbatch = {});

}  // namespace scene
