// Fuzz target: change masks in imggraybin's raw layouts (19,200 bytes, or 76,800 bytes of
// 32-bit words), and whatever else arrives where a mask is expected.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "readers/inputs.h"

// Each input is read as a mask of 160 x 120 and of 164 x 123, the smallest size past it (an odd
// height, rows not a multiple of 8 pixels).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const scene::PictureSize picture : {scene::PictureSize{}, scene::PictureSize{164, 123}}) {
    try {
      (void)scene::readmask(std::string_view(reinterpret_cast<const char*>(data), size), picture);
    } catch (const scene::BadInput&) {
      // Refusing a file is a right answer.
    }
  }
  return 0;
}
