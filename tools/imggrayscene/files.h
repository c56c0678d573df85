// Writing files. Every failure throws a Failure naming the path and the system's reason, which
// main reports in one line; no writer checks twice.
//
// A tree of files is written into a staging folder beside its destination and only then moved
// into place, entry by entry, each with one rename: a reader never sees half a file, a failure
// leaves the destination as it was, and a new tree replaces every entry of the old one that it
// owns while other files in the destination are left alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene {

struct Failure : std::runtime_error {
  Failure(const std::filesystem::path& where, const std::string& why)
      : std::runtime_error(where.string() + ": " + why), path(where), reason(why) {}
  std::filesystem::path path;
  std::string reason;
};

// A number with leading zeros to `digits` digits, as file names carry frame numbers.
std::string zeropadded(int number, int digits);

// Writes a whole file, creating its folder.
void writefile(const std::filesystem::path& path, const std::string& content);

// Writes an 8-bit PNG, grey (one channel) or RGB (three), encoded by libpng.
void writepng(const std::filesystem::path& path, int w, int h, int channels,
              const std::vector<std::uint8_t>& pixels);

// A hidden folder inside `destination` (created if missing) to write a tree into, removed with
// the object whatever happened.
class Staging {
 public:
  explicit Staging(const std::filesystem::path& destination);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Moves each entry (a file or a folder, relative to both folders) from the staging folder
  // into the destination, replacing what the destination holds under that name.
  void moveintoplace(const std::vector<std::filesystem::path>& entries) const;

  // The path a staged path will have in the destination, for messages.
  [[nodiscard]] std::filesystem::path destined(const std::filesystem::path& staged) const;

 private:
  std::filesystem::path destination_;
  std::filesystem::path path_;
};

}  // namespace scene
