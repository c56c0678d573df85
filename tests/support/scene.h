// What the tests know of the built-in scene: the five tables by frame number, the published
// ground truth of the car, and small readers for the files beside them.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imggray.h"

constexpr int framewidth = 160;
constexpr int frameheight = 120;

struct Frame {
  int number;
  const std::uint32_t* table;
};

// How GoogleTest names a frame in its messages: by its number, never by the table's address.
inline void PrintTo(const Frame& frame, std::ostream* out) { *out << "frame " << frame.number; }

inline const std::array<Frame, 5> frames{
    {{21, imggray21}, {22, imggray22}, {23, imggray23}, {24, imggray24}, {25, imggray25}}};

// The frame of a number from 21 to 25.
inline const Frame& framenumbered(int number) {
  return frames.at(static_cast<std::size_t>(number - frames[0].number));
}

// Index of pixel (column, row) in a row-major picture of the frames' size, or `width` wide.
inline std::size_t pixelindex(int column, int row, int width = framewidth) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(column);
}

inline std::uint32_t pixel(const Frame& frame, int column, int row) {
  return frame.table[row * framewidth + column];
}

// Sensor noise: the sum of two uniform steps of -2..2 grey levels, so never more than 4.
constexpr int noiselimit = 4;

// The pixels whose values every built-in frame is given: row 0, columns 0 to 15; row 119,
// columns 152 to 159. They are exact, so they differ from the background by more than noise.
inline bool isgiven(int column, int row) {
  return (row == 0 && column < 16) || (row == frameheight - 1 && column >= 152);
}

// A number with leading zeros to `digits` digits, as the published file names carry frame numbers.
std::string zeropadded(int number, int digits);

// A rectangle of whole pixels; right and bottom are exclusive.
struct Box {
  int left;
  int top;
  int right;
  int bottom;
  [[nodiscard]] bool contains(int column, int row) const {
    return column >= left && column < right && row >= top && row < bottom;
  }
  [[nodiscard]] Box grown(int margin) const {
    return {left - margin, top - margin, right + margin, bottom + margin};
  }
  bool operator==(const Box&) const = default;
};

// One row of docs/ground-truth.csv.
struct CarTruth {
  int frame;
  double centrex;
  double centrey;
  Box box;
  int id = 1;  // the vehicle's, where the file has the column (a scene with the van)
};

std::filesystem::path sourcepath(const std::string& relative);

// Reads a ground-truth CSV (docs/ground-truth.csv unless told), checking its header; one entry
// per line, in file order: per frame, or with an id column, per vehicle in view in each frame.
std::vector<CarTruth> readgroundtruth(const std::filesystem::path& path = {});

// One line of a tracking sequence's gt/gt.txt.
struct TrackLine {
  int frame;
  int id;
  int left;  // 1-based, as the tracking benchmarks count
  int top;
  int width;
  int height;
  int conf;
  int objectclass;
  double visibility;
};

std::vector<TrackLine> readtracklines(const std::filesystem::path& path);

// A tracking line's box, back in 0-based pixel coordinates.
Box trackbox(const TrackLine& line);

// The pooled row (the last) of a score's CSV report, by column name.
std::map<std::string, std::string> pooled(const std::string& csv);

// Every regular file below root/under, as paths relative to root.
std::set<std::string> fileswithin(const std::filesystem::path& root,
                                  const std::filesystem::path& under);

// Why a freshly generated file differs from its reference, or "" if it does not: pictures are
// compared pixel for pixel (their bytes depend on the libpng and zlib at hand), other files
// byte for byte.
std::string whatdiffers(const std::filesystem::path& fresh, const std::filesystem::path& reference);

// What a file holds, as a CRC-32 in hex: "pixels XXXXXXXX" of a PNG's samples as stored (8 or 16
// bits each, whatever libpng and zlib made of the bytes), "bytes XXXXXXXX" of any other file.
std::string contentsum(const std::filesystem::path& path);

// Every file under `sub` of `a` equals the same file of `b` (pictures pixel for pixel, the rest
// byte for byte); "" or the first that differs.
std::string treediffers(const std::filesystem::path& a, const std::filesystem::path& b,
                        const std::filesystem::path& sub = "");

// A file's bytes, or its text; throws where it cannot be opened or read.
std::vector<unsigned char> readbytes(const std::filesystem::path& path);
std::string readtext(const std::filesystem::path& path);

// Little-endian numbers in a byte string, at a byte offset.
std::uint32_t le32(const std::vector<unsigned char>& bytes, std::size_t at);
float lefloat(const std::vector<unsigned char>& bytes, std::size_t at);

// One pixel's motion in a .flo file; a component above 1e9 means unknown.
struct Motion {
  float dx;
  float dy;
  [[nodiscard]] bool known() const { return std::fabs(dx) <= 1e9F && std::fabs(dy) <= 1e9F; }
  [[nodiscard]] bool still() const { return dx == 0.0F && dy == 0.0F; }
};

// The motion of every pixel, row-major, from a .flo file (its header is not checked here).
std::vector<Motion> readflo(const std::filesystem::path& path);

struct Png {
  int width = 0;
  int height = 0;
  unsigned format = 0;  // libpng's PNG_FORMAT_*: PNG_FORMAT_GRAY is 8-bit grey
  std::vector<unsigned char> pixels;
};

// Reads a PNG file as it is stored: 8-bit channels, in the file's own format.
Png readpng(const std::filesystem::path& path);

// Reads an 8-bit grey picture of the frames' size, or of the size given; anything else throws.
Png readgray(const std::filesystem::path& path, int width = framewidth, int height = frameheight);

// Reads a PNG of 16-bit grey samples, without interlacing, of the size given, as stored; anything
// else throws.
std::vector<std::uint16_t> readgray16(const std::filesystem::path& path, int width = framewidth,
                                      int height = frameheight);

// Decodes a JPEG picture of one grey channel, with libjpeg; anything else throws.
Png readgreyjpeg(const std::filesystem::path& path);

// The same of 1 (grey) or 3 (RGB) channels, the samples of a pixel side by side.
std::vector<std::uint16_t> readpng16(const std::filesystem::path& path, int channels, int width,
                                     int height);

// Writes samples (row-major, `channels` a pixel: 1 grey or 3 RGB) as a 16-bit PNG.
void writepng16(const std::filesystem::path& path, int channels, int width, int height,
                const std::vector<std::uint16_t>& samples);

// The mean difference between each known moving pixel's level, on the car (labelled 255) or
// off it as `car` says, and the level its motion, moved by (offsetx, offsety), carries it to in
// the next frame (bilinear), brought back to this frame's light; and how many pixels it is taken
// over. The pictures are of any one size.
std::pair<double, int> carriedmismatch(const Png& first, const Png& second, const Png& labels,
                                       bool car, const std::vector<Motion>& motion, double relight,
                                       double offsetx, double offsety);

// The box of the pixels labelled car (255) or unknown (170) in a change-detection label picture:
// the part of the car in view.
Box labelledspan(const Png& labels);

// Checks a render's occlusion masks against its motion both ways, by a route of their own, for
// every pair of frames first to last, in both directions (from a frame a to a frame b):
// - a pixel whose motion to b is known and lands out of view, or where the nearest pixel of b is
//   known to move back elsewhere (another object is there), is occluded;
// - with a still camera, road that a vehicle covers wholly in b (by the labels) is occluded;
// - a pixel whose motion lands amid four pixels of b, each in view and known to move back to where
//   it came from, is not: its samples land on the same object, in view.
// Returns the first disagreement ("" for none) and how many pixels each rule judged.
struct OcclusionCheck {
  std::string fault;
  long hidden = 0;  // judged occluded by the first rule
  long seen = 0;    // judged visible by the second
};
OcclusionCheck checkocclusion(const std::filesystem::path& render, int first, int last,
                              bool stillcamera, int width = framewidth, int height = frameheight);
