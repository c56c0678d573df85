#include "readers/inputs.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace scene {

namespace {

// A size as messages say it: 160 x 120.
std::string sizetext(const PictureSize& size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// What a file of w x h pixels is not, and where the scene renders at its size, how to score it.
std::string notofsize(std::uint32_t w, std::uint32_t h, const PictureSize& size) {
  std::string why = "not " + sizetext(size);
  const std::string given = std::to_string(w) + "x" + std::to_string(h);
  if (w <= largestwidth && parsesize(given)) {
    why += " (score it with --size " + given + ")";
  }
  return why;
}

constexpr std::size_t wordsize = 4;
constexpr std::string_view pngsignature{"\x89PNG\r\n\x1a\n", 8};

std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < wordsize; ++k) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
  }
  return value;
}

std::uint32_t be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < wordsize; ++k) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  }
  return value;
}

float lefloat(std::string_view bytes, std::size_t at) {
  const std::uint32_t bits = le32(bytes, at);
  float value = 0.0F;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// libpng's state for reading one PNG from memory. libpng reports a fault by calling the error
// function, which must not return: it keeps the message and jumps back to readsamples.
struct PngSource {
  std::string_view bytes;
  std::size_t at = 0;
  char message[128] = {};
};

void pngerror(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  (void)std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

void pngwarning(png_structp /*png*/, png_const_charp /*message*/) {}

void pngread(png_structp png, png_bytep into, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->bytes.size() - source->at) {
    png_error(png, "the file ends too soon");
  }
  std::memcpy(into, source->bytes.data() + source->at, length);
  source->at += length;
}

// How a PNG's samples are handed over.
enum class Samples {
  // One byte a pixel, converted as OpenCV's grayscale load (cv::imread with IMREAD_GRAYSCALE,
  // which the change-detection benchmark's comparator uses) asks libpng to convert it: 16-bit
  // samples to their high byte, alpha and transparency dropped, 1-, 2- and 4-bit grey widened to
  // 8 bits, a palette to its colours, and colour to grey by libpng's weights for 0.299 red and
  // 0.587 green. Grey of 8 bits is handed over as stored, whatever gAMA, tRNS, sBIT or other
  // chunks say.
  greylikeopencv,
  // As stored, unconverted: 16-bit samples most significant byte first, as PNG holds them.
  asstored,
};

// Decodes the image into `rows`, each `rowbytes` long once converted, with `channels` samples a
// pixel. Returns false with source.message on a fault. Kept free of C++ objects, as libpng's
// faults return by longjmp.
bool readsamples(PngSource& source, png_bytep* rows, png_size_t rowbytes, png_byte channels,
                 Samples samples) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngerror, pngwarning);
  if (png == nullptr) {
    (void)std::snprintf(source.message, sizeof source.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // cppcheck-suppress setjmpCalled
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {  // NOLINT(cert-err52-cpp)
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, pngread);
  png_read_info(png, info);
  const png_byte colourtype = png_get_color_type(png, info);
  const png_byte bitdepth = png_get_bit_depth(png, info);
  if (samples == Samples::greylikeopencv) {
    if (bitdepth == 16) {
      png_set_strip_16(png);
    }
    png_set_strip_alpha(png);
    if (colourtype == PNG_COLOR_TYPE_PALETTE) {
      png_set_palette_to_rgb(png);
    }
    if ((colourtype & PNG_COLOR_MASK_COLOR) == 0 && bitdepth < 8) {
      png_set_expand_gray_1_2_4_to_8(png);
    }
    png_set_rgb_to_gray(png, 1, 0.299, 0.587);
  }
  (void)png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != channels || png_get_rowbytes(png, info) != rowbytes) {
    png_error(png, "not of the samples expected");
  }
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// A PNG's colour type in words, and its bit depth.
std::string pngkind(unsigned bitdepth, unsigned colourtype) {
  static const std::array<std::pair<unsigned, std::string_view>, 5> words{{
      {PNG_COLOR_TYPE_GRAY, "grey"},
      {PNG_COLOR_TYPE_RGB, "RGB"},
      {PNG_COLOR_TYPE_PALETTE, "palette"},
      {PNG_COLOR_TYPE_GRAY_ALPHA, "grey with alpha"},
      {PNG_COLOR_TYPE_RGB_ALPHA, "RGB with alpha"},
  }};
  const auto* word = std::find_if(words.begin(), words.end(),
                                  [&](const auto& entry) { return entry.first == colourtype; });
  return (word == words.end() ? "colour type " + std::to_string(colourtype)
                              : std::string(word->second)) +
         ", " + std::to_string(bitdepth) + "-bit";
}

// What a PNG's header chunk says, read before anything is decoded. IHDR follows the signature:
// length, "IHDR", width, height, bit depth, colour type.
struct PngHeader {
  std::uint32_t width;
  std::uint32_t height;
  unsigned bitdepth;
  unsigned colourtype;
};

PngHeader pngheader(std::string_view bytes) {
  constexpr std::size_t ihdr = 8;
  if (bytes.size() < ihdr + 8 + 10 || bytes.substr(ihdr + 4, 4) != "IHDR") {
    throw BadInput("not a PNG file (no header chunk)");
  }
  return {be32(bytes, ihdr + 8), be32(bytes, ihdr + 12),
          static_cast<unsigned char>(bytes[ihdr + 16]),
          static_cast<unsigned char>(bytes[ihdr + 17])};
}

// Refuses a PNG (its kind in words, or none) that is not of the frames' size.
void checkpngsize(const PngHeader& header, const std::string& kind, const PictureSize& size) {
  const std::uint32_t w = header.width;
  const std::uint32_t h = header.height;
  if (w != static_cast<std::uint32_t>(size.width) || h != static_cast<std::uint32_t>(size.height)) {
    throw BadInput("PNG" + kind + " of " + std::to_string(w) + " x " + std::to_string(h) +
                   " pixels, " + notofsize(w, h, size));
  }
}

// The pictures' rows, each `rowbytes` long, in one block of memory.
std::vector<png_bytep> rowsof(std::uint8_t* data, const PictureSize& size, std::size_t rowbytes) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(size.height));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = data + row * rowbytes;
  }
  return rows;
}

// The grey levels of a PNG of the frames' size, read as OpenCV's grayscale load reads them.
std::vector<std::uint8_t> readpngmask(std::string_view bytes, const PictureSize& size) {
  const PngHeader header = pngheader(bytes);
  const std::string kind = header.bitdepth == 8 && header.colourtype == PNG_COLOR_TYPE_GRAY
                               ? std::string()
                               : " (" + pngkind(header.bitdepth, header.colourtype) + ")";
  checkpngsize(header, kind, size);
  const auto w = static_cast<std::size_t>(size.width);
  std::vector<std::uint8_t> levels(size.pixelcount());
  std::vector<png_bytep> rows = rowsof(levels.data(), size, w);
  PngSource source{bytes};
  if (!readsamples(source, rows.data(), w, 1, Samples::greylikeopencv)) {
    throw BadInput("bad PNG" + kind + ": " + source.message);
  }
  return levels;
}

// One field of a results line: its text, without the blanks around it, and the number it holds.
struct Field {
  std::string text;
  double value;
};

Field numberfield(std::string_view field, const char* name) {
  const auto first = field.find_first_not_of(" \t");
  const auto last = field.find_last_not_of(" \t");
  Field parsed{std::string(first == std::string_view::npos ? std::string_view{}
                                                           : field.substr(first, last - first + 1)),
               0.0};
  std::size_t used = 0;
  try {
    parsed.value = std::stod(parsed.text, &used);
  } catch (const std::logic_error&) {
    used = 0;  // not a number, or out of range
  }
  if (parsed.text.empty() || used != parsed.text.size()) {
    throw BadInput(std::string(name) + " '" + parsed.text + "' is not a number");
  }
  return parsed;
}

// A whole number, within int's range.
int wholenumber(const Field& field, const char* name) {
  const double value = field.value;
  if (!std::isfinite(value) || value != std::floor(value)) {
    throw BadInput(std::string(name) + " '" + field.text + "' is not a whole number");
  }
  constexpr double most = std::numeric_limits<int>::max();
  constexpr double least = std::numeric_limits<int>::min();
  if (value > most || value < least) {
    throw BadInput(std::string(name) + " '" + field.text + "' is beyond the " + name +
                   "s taken here, " + std::to_string(std::numeric_limits<int>::min()) + " to " +
                   std::to_string(std::numeric_limits<int>::max()));
  }
  return static_cast<int>(value);
}

double finitenumber(const Field& field, const char* name) {
  if (!std::isfinite(field.value)) {
    throw BadInput(std::string(name) + " '" + field.text + "' is not a finite number");
  }
  return field.value;
}

// The separator of a results file's fields, told from its first line as TrackEval tells it
// (Python's csv.Sniffer, which prefers a comma, then a tab, a semicolon, a space, a colon).
char separatorof(std::string_view line) {
  constexpr std::string_view preferred = ",\t; :";
  const auto* found = std::find_if(preferred.begin(), preferred.end(), [&](char separator) {
    return line.find(separator) != std::string_view::npos;
  });
  return found == preferred.end() ? ',' : *found;
}

// The first `count` fields of a line (fewer where it has fewer), as TrackEval's reader splits
// it: at each separator, spaces at a field's start skipped.
std::vector<std::string_view> splitfields(std::string_view line, char separator,
                                          std::size_t count) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (fields.size() < count) {
    start = std::min(line.find_first_not_of(' ', start), line.size());
    const auto end = line.find(separator, start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return fields;
}

// A results line's class field as a whole number, its fraction cut off; -1 where it holds no
// number, or one beyond the classes' range.
int classnumber(std::string_view field) {
  const auto first = field.find_first_not_of(" \t");
  const auto last = field.find_last_not_of(" \t");
  if (first == std::string_view::npos) {
    return -1;
  }
  const std::string text(field.substr(first, last - first + 1));
  std::size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::logic_error&) {
    return -1;
  }
  if (used != text.size() || !(std::fabs(value) < 1e6)) {
    return -1;
  }
  return static_cast<int>(value);
}

TrackedBox parseline(std::string_view line, char separator) {
  constexpr std::size_t usedfields = 6;
  static constexpr const char* names[usedfields] = {"frame",  "id",       "bb_left",
                                                    "bb_top", "bb_width", "bb_height"};
  constexpr std::size_t classfield = 7;
  const std::vector<std::string_view> texts = splitfields(line, separator, classfield + 1);
  if (texts.size() < usedfields) {
    throw BadInput(std::to_string(texts.size()) +
                   " fields, not frame,id,bb_left,bb_top,bb_width,bb_height,...");
  }
  std::vector<Field> fields;
  for (std::size_t k = 0; k < usedfields; ++k) {
    fields.push_back(numberfield(texts[k], names[k]));
  }
  TrackedBox box{0,
                 wholenumber(fields[0], names[0]),
                 wholenumber(fields[1], names[1]),
                 finitenumber(fields[2], names[2]),
                 finitenumber(fields[3], names[3]),
                 finitenumber(fields[4], names[4]),
                 finitenumber(fields[5], names[5])};
  if (box.width < 0.0 || box.height < 0.0) {
    throw BadInput("a box of negative size");
  }
  if (texts.size() > classfield) {
    box.objectclass = classnumber(texts[classfield]);
  }
  return box;
}

// A type as Kitti2DBox reads it: in any case, one of kittitypes.
std::string kittitype(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  std::string type(first == std::string_view::npos ? std::string_view{}
                                                   : text.substr(first, last - first + 1));
  std::transform(type.begin(), type.end(), type.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  if (std::find(kittitypes.begin(), kittitypes.end(), type) == kittitypes.end()) {
    throw BadInput("type '" + std::string(text) +
                   "' is none of KITTI's (Car, Van, Truck, Pedestrian, Person, Cyclist, Tram, "
                   "Misc, DontCare)");
  }
  return type;
}

KittiTrackedBox parsekittiline(std::string_view line, char separator) {
  constexpr std::size_t usedfields = 10;
  static constexpr const char* names[usedfields] = {
      "frame", "id", "type", "truncated", "occluded", "alpha", "left", "top", "right", "bottom"};
  const std::vector<std::string_view> texts = splitfields(line, separator, usedfields);
  if (texts.size() < usedfields) {
    throw BadInput(std::to_string(texts.size()) +
                   " fields, not KITTI's frame id type truncated occluded alpha left top right "
                   "bottom ...");
  }
  std::vector<Field> fields;
  for (std::size_t k = 0; k < usedfields; ++k) {
    fields.push_back(k == 2 ? Field{} : numberfield(texts[k], names[k]));
  }
  KittiTrackedBox box{0,
                      wholenumber(fields[0], names[0]),
                      wholenumber(fields[1], names[1]),
                      kittitype(texts[2]),
                      finitenumber(fields[6], names[6]),
                      finitenumber(fields[7], names[7]),
                      finitenumber(fields[8], names[8]),
                      finitenumber(fields[9], names[9])};
  if (box.right < box.left || box.bottom < box.top) {
    throw BadInput("a box of negative size (right below left, or bottom below top)");
  }
  return box;
}

// The lines of a results file read by `parse`, blank lines skipped, each numbered; the separator
// told from the first.
template <typename Parse>
auto readlines(std::string_view text, Parse parse) {
  std::vector<decltype(parse(std::string_view{}, ','))> boxes;
  std::optional<char> separator;
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    const auto end = text.find('\n', start);
    std::string_view line = text.substr(start, end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
      continue;
    }
    if (!separator) {
      separator = separatorof(line);
    }
    try {
      boxes.push_back(parse(line, *separator));
      boxes.back().line = number;
    } catch (const BadInput& error) {
      throw BadInput("line " + std::to_string(number) + ": " + error.what());
    }
  }
  return boxes;
}

}  // namespace

std::optional<int> framenumber(std::string_view text) {
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(text));
}

std::vector<std::uint8_t> readmask(std::string_view bytes, const PictureSize& size) {
  if (bytes.substr(0, pngsignature.size()) == pngsignature) {
    return readpngmask(bytes, size);
  }
  const std::size_t count = size.pixelcount();
  const auto w = static_cast<std::size_t>(size.width);
  std::vector<std::uint8_t> levels(count);
  if (bytes.size() == count) {
    std::memcpy(levels.data(), bytes.data(), count);
  } else if (bytes.size() == count * wordsize) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t word = le32(bytes, i * wordsize);
      if (word > 255) {
        throw BadInput("word " + std::to_string(i) + " (column " + std::to_string(i % w) +
                       ", row " + std::to_string(i / w) + ") holds " + std::to_string(word) +
                       ", not a level from 0 to 255");
      }
      levels[i] = static_cast<std::uint8_t>(word);
    }
  } else {
    throw BadInput(std::to_string(bytes.size()) + " bytes: not a mask of " + std::to_string(count) +
                   " bytes, of " + std::to_string(count * wordsize) +
                   " bytes (32-bit words) or a PNG");
  }
  return levels;
}

void checkfloheader(std::string_view bytes, const PictureSize& size) {
  if (bytes.substr(0, 4) == "HEIP") {
    throw BadInput(
        "a big-endian .flo (its tag reads HEIP, not PIEH): the layout is "
        "little-endian, as Middlebury's code writes it; swap each 4 bytes");
  }
  if (bytes.size() < floheader || bytes.substr(0, 4) != "PIEH") {
    throw BadInput("not a .flo file (it does not start with the tag PIEH)");
  }
  const std::uint32_t w = le32(bytes, 4);
  const std::uint32_t h = le32(bytes, 8);
  if (w != static_cast<std::uint32_t>(size.width) || h != static_cast<std::uint32_t>(size.height)) {
    throw BadInput(".flo of " + std::to_string(static_cast<std::int32_t>(w)) + " x " +
                   std::to_string(static_cast<std::int32_t>(h)) + " pixels, " +
                   notofsize(w, h, size));
  }
}

std::vector<Flow> readflo(std::string_view bytes, const PictureSize& size) {
  checkfloheader(bytes, size);
  constexpr std::size_t header = floheader;
  const std::size_t count = size.pixelcount();
  const std::size_t expected = header + count * 2 * wordsize;
  if (bytes.size() != expected) {
    throw BadInput(".flo of " + std::to_string(bytes.size()) + " bytes, not " +
                   std::to_string(expected));
  }
  std::vector<Flow> flow(count);
  if (std::endian::native == std::endian::little) {
    // The file's layout is the field's in memory: (u, v) pairs of little-endian floats.
    static_assert(sizeof(Flow) == 2 * sizeof(float) && std::is_trivially_copyable_v<Flow>);
    std::memcpy(flow.data(), bytes.data() + header, count * sizeof(Flow));
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      flow[i] = {lefloat(bytes, header + i * 8), lefloat(bytes, header + i * 8 + 4)};
    }
  }
  return flow;
}

std::vector<Flow> readkittiflow(std::string_view bytes, const PictureSize& size) {
  if (bytes.substr(0, pngsignature.size()) != pngsignature) {
    throw BadInput("not a PNG file, as KITTI's flow is");
  }
  const PngHeader header = pngheader(bytes);
  const std::string kind = " (" + pngkind(header.bitdepth, header.colourtype) + ")";
  if (header.bitdepth != 16 || header.colourtype != PNG_COLOR_TYPE_RGB) {
    throw BadInput("PNG" + kind + ", not KITTI's flow, which is 16-bit RGB");
  }
  checkpngsize(header, kind, size);
  constexpr std::size_t pixelbytes = 6;  // three 16-bit samples
  const std::size_t rowbytes = static_cast<std::size_t>(size.width) * pixelbytes;
  std::vector<std::uint8_t> samples(size.pixelcount() * pixelbytes);
  std::vector<png_bytep> rows = rowsof(samples.data(), size, rowbytes);
  PngSource source{bytes};
  if (!readsamples(source, rows.data(), rowbytes, 3, Samples::asstored)) {
    throw BadInput("bad PNG" + kind + ": " + source.message);
  }
  const auto sample = [&](std::size_t at) {
    return static_cast<unsigned>(samples[at]) << 8U | samples[at + 1];
  };
  std::vector<Flow> field(size.pixelcount());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const std::size_t at = i * pixelbytes;
    // Valid where the third sample is not 0, as the kit reads it; (u, v) = (sample - 2^15) / 64.
    field[i] = sample(at + 4) == 0 ? Flow{unknownflow, unknownflow}
                                   : Flow{(static_cast<float>(sample(at)) - 32768.0F) / 64.0F,
                                          (static_cast<float>(sample(at + 2)) - 32768.0F) / 64.0F};
  }
  return field;
}

std::vector<TrackedBox> readresults(std::string_view text) { return readlines(text, parseline); }

std::vector<KittiTrackedBox> readkittiresults(std::string_view text) {
  return readlines(text, parsekittiline);
}

namespace {

bool holdsvalue(float component) {
  return std::isfinite(component) && std::fabs(component) <= 1e9F;
}

}  // namespace

bool holdsvalue(const Flow& vector) { return holdsvalue(vector.dx) && holdsvalue(vector.dy); }

namespace {

// A field being filled: its vectors, and which hold a value so far (a byte each: the passes
// read and write every vector's flag, which a vector<bool> makes a shift and a mask each).
struct Filling {
  std::vector<Flow>& field;
  std::vector<std::uint8_t> filled;

  void copy(std::size_t to, std::size_t from) {
    field[to] = field[from];
    filled[to] = 1;
  }

  // Along the `count` vectors of a line (a row or a column) from `start`, `stride` apart: the
  // first vector with a value copied to those before it, the last to those after it.
  void extendends(std::size_t start, std::size_t stride, std::size_t count) {
    std::size_t first = 0;
    while (first < count && filled[start + first * stride] == 0) {
      ++first;
    }
    if (first == count) {
      return;  // no vector in the line
    }
    std::size_t last = count - 1;
    while (filled[start + last * stride] == 0) {
      --last;
    }
    for (std::size_t k = 0; k < first; ++k) {
      copy(start + k * stride, start + first * stride);
    }
    for (std::size_t k = last + 1; k < count; ++k) {
      copy(start + k * stride, start + last * stride);
    }
  }

  // Each run of missing vectors in a row with a vector on both sides, the left one not at the
  // row's start, takes the smaller of the two, component by component.
  void fillgaps(std::size_t row, std::size_t columns) {
    std::size_t gap = 0;  // missing vectors just left of x
    for (std::size_t x = 0; x < columns; ++x) {
      if (filled[row + x] == 0) {
        ++gap;
        continue;
      }
      if (gap > 0 && x - gap > 0) {
        const Flow left = field[row + x - gap - 1];
        const Flow right = field[row + x];
        for (std::size_t k = x - gap; k < x; ++k) {
          field[row + k] = {std::min(left.dx, right.dx), std::min(left.dy, right.dy)};
          filled[row + k] = 1;
        }
      }
      gap = 0;
    }
  }
};

}  // namespace

std::vector<bool> fillmissing(std::vector<Flow>& field, const PictureSize& size) {
  const auto columns = static_cast<std::size_t>(size.width);
  const auto rows = static_cast<std::size_t>(size.height);
  Filling filling{field, std::vector<std::uint8_t>(field.size())};
  std::transform(field.begin(), field.end(), filling.filled.begin(),
                 [](const Flow& vector) { return holdsvalue(vector) ? 1 : 0; });
  std::vector<bool> missing(field.size());
  std::transform(filling.filled.begin(), filling.filled.end(), missing.begin(),
                 [](std::uint8_t filled) { return filled == 0; });
  for (std::size_t y = 0; y < rows; ++y) {
    filling.fillgaps(y * columns, columns);
    filling.extendends(y * columns, 1, columns);
  }
  for (std::size_t x = 0; x < columns; ++x) {
    filling.extendends(x, columns, rows);
  }
  for (std::size_t i = 0; i < field.size(); ++i) {
    field[i] = filling.filled[i] != 0 ? field[i] : Flow{0.0F, 0.0F};
  }
  return missing;
}

}  // namespace scene
