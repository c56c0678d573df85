#include "files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <system_error>

namespace scene {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failwitherrno(const fs::path& path) { throw Failure(path, std::strerror(errno)); }

void makefolders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    throw Failure(folder, error.message());
  }
}

}  // namespace

std::string zeropadded(int number, int digits) {
  std::ostringstream text;
  text << std::setw(digits) << std::setfill('0') << number;
  return text.str();
}

void writefile(const fs::path& path, const std::string& content) {
  makefolders(path.parent_path());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    failwitherrno(path);
  }
  const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size() &&
                       std::fflush(out) == 0;
  const int writeerror = errno;
  if (std::fclose(out) != 0 || !written) {
    errno = written ? errno : writeerror;
    failwitherrno(path);
  }
}

void writepng(const fs::path& path, int w, int h, int channels,
              const std::vector<std::uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call measures, the second encodes.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) {
    throw Failure(path, image.message);
  }
  std::string encoded(size, '\0');
  if (png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr) == 0) {
    throw Failure(path, image.message);
  }
  encoded.resize(size);
  writefile(path, encoded);
}

Staging::Staging(const fs::path& destination) : destination_(destination) {
  makefolders(destination);
  std::string pattern = (destination / ".imggrayscene-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    failwitherrno(destination);
  }
  path_ = pattern;
}

Staging::~Staging() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void Staging::moveintoplace(const std::vector<fs::path>& entries) const {
  // What is replaced goes into the staging folder first, and goes with it.
  const fs::path replaced = path_ / ".replaced";
  makefolders(replaced);
  int count = 0;
  for (const fs::path& entry : entries) {
    const fs::path target = destination_ / entry;
    makefolders(target.parent_path());
    std::error_code error;
    const fs::path old = replaced / std::to_string(count++);
    const bool replacing = fs::exists(fs::symlink_status(target));
    if (replacing) {
      fs::rename(target, old, error);
      if (error) {
        throw Failure(target, error.message());
      }
    }
    fs::rename(path_ / entry, target, error);
    if (error) {
      if (replacing) {
        std::error_code ignored;  // put the old entry back, where that still can be done
        fs::rename(old, target, ignored);
      }
      throw Failure(target, error.message());
    }
  }
}

fs::path Staging::destined(const fs::path& staged) const {
  return destination_ / staged.lexically_relative(path_);
}

}  // namespace scene
