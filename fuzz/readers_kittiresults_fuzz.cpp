// Fuzz target: tracking results in KITTI tracking's text layout (label_02).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "readers/inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)scene::readkittiresults(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const scene::BadInput&) {
    // Refusing a file is a right answer.
  }
  return 0;
}
