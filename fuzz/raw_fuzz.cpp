// Fuzz target: change masks in imggraybin's raw layouts (19,200 bytes, or 76,800 bytes of
// 32-bit words), and whatever else arrives where a mask is expected.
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
