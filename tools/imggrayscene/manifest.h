// The manifest a render leaves in its output folder: a first line that says what the file is,
// then the files the render wrote there, one path a line, relative and inside the folder. A later
// render reads it from the folder, which anyone may have written to, so every fault is a
// BadManifest, never a crash; it has a fuzz target in fuzz/.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

struct BadManifest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The first line of every manifest.
inline constexpr std::string_view manifestheader = "imggrayscene render: the files it wrote here";

// The largest manifest read: a render of the whole pass lists under 30,000 bytes.
inline constexpr std::size_t manifestlimit = std::size_t{1} << 20U;

// The files a manifest's text names. Throws BadManifest, saying what is wrong, where the text is
// not a manifest or names a path that is empty, absolute, reaches outside the folder or is not
// written plainly.
std::vector<std::filesystem::path> parsemanifest(std::string_view text);

// The text of a manifest naming these files.
std::string manifest(const std::vector<std::filesystem::path>& files);

}  // namespace scene
