// PNG encoded in memory: the pictures of the pass and of a score's report. The rows are filtered
// here and compressed into one zlib stream: by libdeflate, several times faster than zlib at the
// same size, or for a camera's frames by zlib's run-length strategy; every PNG reader decodes the
// same pixels. A fault throws PngError with what went wrong; the caller names the file it was
// for.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene {

struct PngError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The compression level of a PNG: libdeflate's, 1 (fastest) to 12 (smallest); the default
// balances the two for the pass's pictures.
constexpr int defaultlevel = 6;

// An 8-bit PNG, grey (one channel) or RGB (three), compressed at that level.
std::string encodepng(int w, int h, int channels, const std::vector<std::uint8_t>& pixels,
                      int level = defaultlevel);

// A camera's 8-bit grey frame as PNG. Sensor noise in every pixel leaves a search for earlier
// matches little to find, so its rows are compressed by zlib's run-length strategy instead of
// libdeflate's: smaller and faster for such pictures (at 3840 x 2880, 5.06 MB in 0.08 s against
// 5.27 MB in 0.21 s at level 6), as small where the noise is off.
std::string encodegreyframe(int w, int h, const std::vector<std::uint8_t>& pixels);

// A PNG of 16-bit samples (grey, or RGB for 3 channels), each stored as given, most significant
// byte first as PNG has it, with no chunk that asks a reader to change them.
std::string encodepng16(int w, int h, int channels, const std::vector<std::uint16_t>& samples,
                        int level = defaultlevel);

// Bytes as base64 (RFC 4648, with padding), as a data: URL carries them.
std::string base64(const std::string& bytes);

}  // namespace scene
