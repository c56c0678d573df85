// Readers of what other people's programs write, for scoring against the truth: change masks
// (raw bytes, raw 32-bit words, or PNG), motion fields (.flo) and tracking results (the tracking
// benchmarks' text layout). They read files from anyone, so every fault in a file is a BadInput
// that says what is wrong, never a crash; each has a fuzz target in fuzz/.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "scene/picture.h"

namespace scene {

struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A frame number as people write one: one or two digits.
std::optional<int> framenumber(std::string_view text);

// The values of a change mask of the frames' size (160 x 120 unless told), row-major. The file is
// one byte per pixel (imggraybin's byte files: 19,200 bytes), 32-bit little-endian words holding
// levels 0 to 255 (its word files), or a PNG of that size, read as the change-detection
// benchmark's comparator reads a mask, with OpenCV's grayscale load: 8-bit grey as stored (no
// gamma, transparency or other chunk changes it), other grey widened or narrowed to 8 bits, and
// colour converted to grey as that load has libpng convert it.
std::vector<std::uint8_t> readmask(std::string_view bytes, const PictureSize& size = {});

// The motion of every pixel from a .flo file: the tag PIEH (the float 202021.25), the width and
// height (160 and 120 unless told) as 32-bit integers, then (dx, dy) per pixel as 32-bit floats,
// all little-endian.
std::vector<Flow> readflo(std::string_view bytes, const PictureSize& size = {});

// The tag and the size in a .flo file's header, its first `floheader` bytes, checked as readflo
// checks them: a file of another size is told so before it is read whole.
constexpr std::size_t floheader = 12;
void checkfloheader(std::string_view bytes, const PictureSize& size);

// The motion of every pixel from a flow file of the KITTI benchmark's layout: a PNG of the
// frames' size, 16-bit RGB, red and green holding u and v as 2^15 + 64 x the motion, blue not 0
// where the motion is valid, as KITTI's development kit reads it. An invalid vector is read as
// the .flo layout's unknown (unknownflow), so that it is missing to what scores it.
std::vector<Flow> readkittiflow(std::string_view bytes, const PictureSize& size = {});

// Whether a motion vector holds a value: both components finite and not the .flo layout's unknown
// (above 1e9).
bool holdsvalue(const Flow& vector);

// Fills the vectors of a field that hold no value as KITTI's development kit fills a missing
// estimate before it scores a field (its flow image's background interpolation), so that a
// missing vector is scored, never left out. Row by row: a run of missing vectors with a vector on
// both sides, the left one not at the row's start, takes the smaller of the two, component by
// component; then the row's first vector is copied to its start and its last to its end. Then
// column by column the same outwards: the first vector of each column to the top, the last to the
// bottom. What is still missing (a row without vectors between rows with them) is (0, 0), as the
// kit reads a missing vector. Returns which vectors held no value.
std::vector<bool> fillmissing(std::vector<Flow>& field, const PictureSize& size);

// One line of a tracking result: frame,id,bb_left,bb_top,bb_width,bb_height[,conf,...], the box
// in the benchmarks' 1-based pixel coordinates. Fields after the sixth are not used.
struct TrackedBox {
  int line;  // in the file, from 1
  int frame;
  int id;
  double left;
  double top;
  double width;
  double height;
  // The eighth field, the class as MOTChallenge numbers classes, where it holds a number (as a
  // whole number, its fraction cut off as TrackEval casts it); -1, "no class", where the line
  // has fewer fields or another text there (a tracker's results hold -1 there or nothing).
  int objectclass = -1;
};

// The lines of a results file, in file order; blank lines are skipped. The fields are separated
// as TrackEval's reader separates them: by the first of a comma, a tab, a semicolon, a space or
// a colon that the first line holds, spaces at a field's start skipped. A malformed line is a
// BadInput naming its line number.
std::vector<TrackedBox> readresults(std::string_view text);

// One line of KITTI tracking's results, in its labels' layout (label_02): frame (from 0), track
// id, type, truncated, occluded, alpha, the box's left, top, right and bottom in 0-based pixel
// coordinates, then fields not used here (the 3D box, a score).
struct KittiTrackedBox {
  int line;  // in the file, from 1
  int frame;
  int id;
  std::string type;  // lower case: one of kittitypes
  double left;
  double top;
  double right;
  double bottom;
};

// The types a line may name, in lower case, as TrackEval's Kitti2DBox reads them (any case);
// "car_2" is its second name for a car.
constexpr std::array<std::string_view, 10> kittitypes{
    "car", "van", "truck", "pedestrian", "person", "cyclist", "tram", "misc", "dontcare", "car_2"};

// The lines of a KITTI tracking results file, in file order; blank lines are skipped. Fields
// are separated as readresults separates them (KITTI's are by spaces). A malformed line, one of
// fewer than 10 fields, of a type not in kittitypes, or of a box of negative size, is a BadInput
// naming its line number.
std::vector<KittiTrackedBox> readkittiresults(std::string_view text);

}  // namespace scene
