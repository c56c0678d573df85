// Baseline JPEG of grey pictures, in memory, by libjpeg: the frames of a layout that takes
// JPEG, and a camera's codec, each frame compressed on its own as CDnet's inputs are. A fault
// throws JpegError with libjpeg's message; the caller names what it was for.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene {

struct JpegError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A w x h grey picture as JPEG at libjpeg's quality (1 to 100), its default tables scaled.
std::string encodejpeg(int w, int h, const std::vector<std::uint8_t>& pixels, int quality);

// A grey JPEG of w x h pixels as libjpeg decodes it (its integer inverse DCT, the same pixels
// with every build); a picture of another size or kind is a fault.
std::vector<std::uint8_t> decodejpeg(const std::string& encoded, int w, int h);

}  // namespace scene
