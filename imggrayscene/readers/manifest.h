// The manifest a render leaves in its output folder: a first line that says what the file is, a
// second that records what fixes the render's truth, as the command line gives it ("render 21-60
// --size 640x480 --condition noise"), then the files the render wrote there, one a line: its
// path, relative and inside the folder, then a tab, its size in bytes, a tab and its CRC-32 (the
// checksum of zlib and PNG, eight lowercase hexadecimal digits), as it was written. Manifests of
// earlier versions lack the record, or the sizes and checksums (a line is then the path alone).
// A later render, `verify` and `score` read it from the folder, which anyone may have written
// to, so every fault is a BadManifest, never a crash; it has a fuzz target in fuzz/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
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

// The largest manifest read: a render of the whole pass lists under 40,000 bytes, one of a
// seed's 10,000 frames in both layouts under 10 MB.
inline constexpr std::size_t manifestlimit = std::size_t{64} << 20U;

// A file as written: its size and CRC-32.
struct FileSum {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool operator==(const FileSum&) const = default;
};

struct Manifest {
  std::string record;  // empty in a manifest of an earlier version
  std::vector<std::filesystem::path> files;
  // Of each file whose size and checksum it holds: all of them, but in a manifest of an
  // earlier version.
  std::map<std::filesystem::path, FileSum> sums;
};

// The record, the files and their sums a manifest's text names. Throws BadManifest, saying what
// is wrong, where the text is not a manifest, names a path that is empty, absolute, reaches
// outside the folder or is not written plainly, or gives a size or checksum not written as
// above.
Manifest parsemanifest(std::string_view text);

// The text of a manifest with this record and naming these files, each with its sum where it
// has one.
std::string manifest(const Manifest& contents);

// The sequences a benchmark folder's seqmap lists (seqmaps/train.txt, as TrackEval reads it): a
// header line, then a name a line, blank lines and a line end of \r\n taken as TrackEval takes
// them. Each name is a folder's of its own (letters, digits, '.', '_' and '-', not beginning
// with '.'), so that the list cannot lead a path elsewhere. Throws BadManifest, saying which line
// is wrong, for another name, a name listed twice, and a list of none.
std::vector<std::string> parseseqmap(std::string_view text);

}  // namespace scene
