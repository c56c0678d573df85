// Writing files: every failure ends the generator with a message, so no writer checks twice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scenegen {

[[noreturn]] void fail(const std::string& what);

// A number with leading zeros to `digits` digits, as file names carry frame numbers.
std::string zeropadded(int number, int digits);

// Writes a whole file, creating its folder.
void writefile(const std::filesystem::path& path, const std::string& content);

// Writes an 8-bit PNG, grey (one channel) or RGB (three), through libpng.
void writepng(const std::filesystem::path& path, int w, int h, int channels,
              const std::vector<std::uint8_t>& pixels);

}  // namespace scenegen
