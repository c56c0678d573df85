/*
 * Puts finished text and pixels on disk, creating the target's folder first; a stream or libpng
 * error goes to fail, which exits with status 1, so callers get no result to check.
 */
#include "files.h"

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace scenegen {

void fail(const std::string& what) {
  std::cerr << "scenegen: " << what << '\n';
  std::exit(1);
}

std::string zeropadded(int number, int digits) {
  std::ostringstream text;
  // The width is a minimum: 7 with six digits gives 000007, while a longer number stays whole.
  text << std::setw(digits) << std::setfill('0') << number;
  return text.str();
}

void writefile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
  // Closing flushes the buffer, so the check below also catches errors that surface only then.
  out.close();
  if (!out) {
    fail("cannot write " + path.string());
  }
}

void writepng(const std::filesystem::path& path, int w, int h, int channels,
              const std::vector<std::uint8_t>& pixels) {
  std::filesystem::create_directories(path.parent_path());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  // Stride 0 means tightly packed rows: pixels must hold w * h * channels bytes.
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) == 0) {
    fail("cannot write " + path.string() + ": " + image.message);
  }
}

}  // namespace scenegen
