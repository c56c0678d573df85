// PNG encoded in memory by libpng: the pictures of the pass and of a score's report. A fault
// throws PngError with libpng's message; the caller names the file it was for.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene {

struct PngError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// zlib's compression level of a PNG: 1 (fastest) to 9 (smallest), or zlib's default (-1, which
// is 6).
constexpr int zlibdefaultlevel = -1;

// An 8-bit PNG, grey (one channel) or RGB (three), encoded at that level. At zlib's default
// level through libpng's simplified writer: the bytes every render has written since the first.
std::string encodepng(int w, int h, int channels, const std::vector<std::uint8_t>& pixels,
                      int level = zlibdefaultlevel);

// A PNG of 16-bit samples (grey, or RGB for 3 channels), each stored as given, most significant
// byte first as PNG has it, with no chunk that asks a reader to change them.
std::string encodepng16(int w, int h, int channels, const std::vector<std::uint16_t>& samples,
                        int level = zlibdefaultlevel);

// Bytes as base64 (RFC 4648, with padding), as a data: URL carries them.
std::string base64(const std::string& bytes);

}  // namespace scene
