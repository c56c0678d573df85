// Fuzz target: a render's manifest, as a later render reads it from a folder anyone may have
// written to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)scene::parsemanifest(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const scene::BadManifest&) {
    // Refusing a file is a right answer.
  }
  return 0;
}
