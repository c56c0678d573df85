// The manifest a render leaves in its output folder: a first line that says what the file is, a
// second that records what fixes the render's truth, as the command line gives it ("render 21-60
// --size 640x480 --condition noise"), then the files the render wrote there, one path a line,
// relative and inside the folder. Manifests of earlier versions lack the record. A later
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

// The manifest's name in a render's folder.
extern const std::filesystem::path manifestname;

// The first line of every manifest.
inline constexpr std::string_view manifestheader = "imggrayscene render: the files it wrote here";

// The record's line starts with this; no file a render writes has a name that does.
inline constexpr std::string_view recordprefix = "render ";

// The largest manifest read: a render of the whole pass lists under 30,000 bytes.
inline constexpr std::size_t manifestlimit = std::size_t{1} << 20U;

struct Manifest {
  std::string record;  // empty in a manifest of an earlier version
  std::vector<std::filesystem::path> files;
};

// The record and the files a manifest's text names. Throws BadManifest, saying what is wrong,
// where the text is not a manifest or names a path that is empty, absolute, reaches outside the
// folder or is not written plainly.
Manifest parsemanifest(std::string_view text);

// The text of a manifest with this record and naming these files.
std::string manifest(const Manifest& contents);

// The sequences a benchmark folder's seqmap lists (seqmaps/train.txt, as TrackEval reads it): a
// header line, then a name a line, blank lines and a line end of \r\n taken as TrackEval takes
// them. Each name is a folder's of its own (letters, digits, '.', '_' and '-', not beginning
// with '.'), so that the list cannot lead a path elsewhere. Throws BadManifest, saying which line
// is wrong, for another name, a name listed twice, and a list of none.
std::vector<std::string> parseseqmap(std::string_view text);

}  // namespace scene
