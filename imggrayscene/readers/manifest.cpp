#include "readers/manifest.h"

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

}  // namespace scene
