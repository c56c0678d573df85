// Fuzz target: motion fields in KITTI's 16-bit PNG layout, read and their invalid vectors filled.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "readers/inputs.h"

// Each input is read as a field of 160 x 120 and of 164 x 123, the smallest size past it (an odd
// height, rows not a multiple of 8 pixels).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const scene::PictureSize picture : {scene::PictureSize{}, scene::PictureSize{164, 123}}) {
    try {
      auto field = scene::readkittiflow(std::string_view(reinterpret_cast<const char*>(data), size),
                                        picture);
      (void)scene::fillmissing(field, picture);
    } catch (const scene::BadInput&) {
      // Refusing a file is a right answer.
    }
  }
  return 0;
}
