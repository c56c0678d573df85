// Fuzz target: a render's manifest, as a later render reads it from a folder anyone may have
// written to, and its record, as score reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "readers/manifest.h"
#include "readers/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto contents =
        scene::parsemanifest(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)scene::parserecord(contents.record);
  } catch (const scene::BadManifest&) {
    // Refusing a file is a right answer.
  }
  return 0;
}
