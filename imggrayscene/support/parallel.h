// Independent frames spread over the machine's cores: one parallel loop, nothing more. What a
// frame's work makes depends on its index alone, never on the thread or the order, so the
// output is the same for any number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace scene {

// The number of threads parallelloop uses: by default the cores this process may run on (its
// CPU affinity, as taskset or a Slurm task sets it).
void setthreads(unsigned count);
unsigned threads();

// Runs body(k) for every k from 0 to count - 1, on up to threads() threads. Where bodies throw,
// the exception of the lowest k is rethrown once all have finished, so that a failure is told
// the same way whatever the threads.
void parallelloop(std::size_t count, const std::function<void(std::size_t)>& body);

// Runs body(first, end) over rows 0 to rows - 1 of a picture of `pixels` pixels: for a large
// picture (a million pixels or more) in a stretch of rows per thread, for a smaller one on the
// calling thread alone, whose frame is then one of many at once. Rows must not depend on each
// other.
void forrows(std::size_t rows, std::size_t pixels,
             const std::function<void(std::size_t first, std::size_t end)>& body);

}  // namespace scene
