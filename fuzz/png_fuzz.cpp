// Fuzz target: change masks as PNG files, read through the header check and libpng.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)scene::readmask(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const scene::BadInput&) {
    // Refusing a file is a right answer.
  }
  return 0;
}
