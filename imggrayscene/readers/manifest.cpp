#include "readers/manifest.h"

#include <algorithm>
#include <unordered_set>

namespace scene {

namespace fs = std::filesystem;

const fs::path manifestname = ".imggrayscene-render";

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
    const fs::path file = fs::path(line).lexically_normal();
    if (line.empty() || file.is_absolute() || file.begin()->string() == ".." ||
        file != fs::path(line)) {
      throw BadManifest("not the manifest of a render (it names '" + line + "')");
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
    text += file.string() + "\n";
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
