#include "readers/manifest.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_set>

namespace scene {

namespace fs = std::filesystem;

const fs::path manifestname = ".imggrayscene-render";

namespace {

// "SIZE\tCRC": the size in decimal digits, no leading zero but for 0 itself, and the CRC-32 in
// eight lowercase hexadecimal digits.
std::optional<FileSum> parsesum(std::string_view text) {
  const std::size_t tab = text.find('\t');
  if (tab == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view size = text.substr(0, tab);
  const std::string_view crc = text.substr(tab + 1);
  const auto digits = [](std::string_view part, std::string_view allowed) {
    return !part.empty() && part.find_first_not_of(allowed) == std::string_view::npos;
  };
  if (!digits(size, "0123456789") || (size.size() > 1 && size.front() == '0') || crc.size() != 8 ||
      !digits(crc, "0123456789abcdef")) {
    return std::nullopt;
  }
  FileSum sum;
  if (std::from_chars(size.data(), size.data() + size.size(), sum.size).ec != std::errc{} ||
      std::from_chars(crc.data(), crc.data() + crc.size(), sum.crc, 16).ec != std::errc{}) {
    return std::nullopt;  // a size past 64 bits
  }
  return sum;
}

// Whether a path is relative, inside the folder and written plainly: names that are not empty,
// "." or "..", between single slashes. Read from the text, with nothing allocated: a manifest
// lists thousands.
bool plainpath(std::string_view path) {
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

Manifest parsemanifest(std::string_view text) {
  if (text.size() > manifestlimit) {
    throw BadManifest("not the manifest of a render (larger than any)");
  }
  Manifest contents;
  std::vector<fs::path>& files = contents.files;
  bool header = true;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line(text.substr(start, end - start));
    start = end + 1;
    if (header) {
      if (line != manifestheader) {
        throw BadManifest("not the manifest of a render");
      }
      header = false;
      continue;
    }
    if (files.empty() && contents.record.empty() && line.starts_with(recordprefix)) {
      contents.record = line;
      continue;
    }
    const std::size_t tab = line.find('\t');
    const std::string name = line.substr(0, tab);
    if (!plainpath(name)) {
      throw BadManifest("not the manifest of a render (it names '" + name + "')");
    }
    const fs::path file(name);
    if (tab != std::string::npos) {
      const auto sum = parsesum(std::string_view(line).substr(tab + 1));
      if (!sum) {
        throw BadManifest("not the manifest of a render (the size and checksum of '" + name +
                          "' are not a size and a CRC-32)");
      }
      contents.sums[file] = *sum;
    }
    files.push_back(file);
  }
  if (header) {
    throw BadManifest("not the manifest of a render");
  }
  return contents;
}

std::string manifest(const Manifest& contents) {
  std::string text = std::string(manifestheader) + "\n";
  if (!contents.record.empty()) {
    text += contents.record + "\n";
  }
  for (const fs::path& file : contents.files) {
    text += file.string();
    if (const auto sum = contents.sums.find(file); sum != contents.sums.end()) {
      // The checksum in hexadecimal digits, at the right of eight zeros.
      std::array<char, 8> digits{};
      const auto count = static_cast<std::size_t>(
          std::to_chars(digits.data(), digits.data() + digits.size(), sum->second.crc, 16).ptr -
          digits.data());
      std::string crc(digits.size() - count, '0');
      crc.append(digits.data(), count);
      text += '\t' + std::to_string(sum->second.size) + '\t' + crc;
    }
    text += '\n';
  }
  return text;
}

namespace {

bool plainname(std::string_view name) {
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

}  // namespace

std::vector<std::string> parseseqmap(std::string_view text) {
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;
  std::size_t at = 0;
  long line = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view name = text.substr(at, end - at);
    at = end + 1;
    ++line;
    if (!name.empty() && name.back() == '\r') {
      name.remove_suffix(1);
    }
    if (line == 1 || name.empty()) {
      continue;  // the header, "name", and blank lines
    }
    const std::string where = "line " + std::to_string(line) + ": ";
    if (!plainname(name)) {
      throw BadManifest(where + "'" + std::string(name.substr(0, 80)) +
                        "' is not a sequence's name");
    }
    if (!seen.insert(name).second) {
      throw BadManifest(where + std::string(name) + " is listed twice");
    }
    names.emplace_back(name);
  }
  if (names.empty()) {
    throw BadManifest("lists no sequence");
  }
  return names;
}

}  // namespace scene
