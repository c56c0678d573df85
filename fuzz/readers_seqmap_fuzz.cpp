// Fuzz target: a benchmark folder's list of sequences (seqmaps/train.txt), as score reads it
// from a dataset anyone may have written to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "readers/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)scene::parseseqmap(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const scene::BadManifest&) {
    // Refusing a file is a right answer.
  }
  return 0;
}
