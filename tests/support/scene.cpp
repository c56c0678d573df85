#include "scene.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

// After <cstdio>: libjpeg's header needs its size_t and FILE.
#include <jpeglib.h>

std::string zeropadded(int number, int digits) {
  std::ostringstream text;
  text << std::setw(digits) << std::setfill('0') << number;
  return text.str();
}

std::filesystem::path sourcepath(const std::string& relative) {
  return std::filesystem::path(IMGGRAY_SOURCE_DIR) / relative;
}

std::vector<CarTruth> readgroundtruth(const std::filesystem::path& path) {
  std::ifstream in(path.empty() ? sourcepath("docs/ground-truth.csv") : path);
  std::string line;
  const std::string header = "frame,center_x,center_y,left,top,width,height";
  if (!std::getline(in, line) || (line != header && line != header + ",id")) {
    throw std::runtime_error("ground-truth.csv: missing or wrong header");
  }
  const bool ids = line != header;
  std::vector<CarTruth> truth;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CarTruth car{};
    int width = 0;
    int height = 0;
    char comma = 0;
    fields >> car.frame >> comma >> car.centrex >> comma >> car.centrey >> comma >> car.box.left >>
        comma >> car.box.top >> comma >> width >> comma >> height;
    if (ids) {
      fields >> comma >> car.id;
    }
    if (!fields || fields.peek() != std::char_traits<char>::eof()) {
      throw std::runtime_error("ground-truth.csv: bad line: " + line);
    }
    car.box.right = car.box.left + width;
    car.box.bottom = car.box.top + height;
    truth.push_back(car);
  }
  return truth;
}

std::vector<TrackLine> readtracklines(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("cannot open " + path.string());
  }
  std::vector<TrackLine> lines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TrackLine track{};
    char comma = 0;
    fields >> track.frame >> comma >> track.id >> comma >> track.left >> comma >> track.top >>
        comma >> track.width >> comma >> track.height >> comma >> track.conf >> comma >>
        track.objectclass >> comma >> track.visibility;
    if (!fields || fields.peek() != std::char_traits<char>::eof()) {
      throw std::runtime_error(path.string() + ": bad line: " + line);
    }
    lines.push_back(track);
  }
  return lines;
}

std::set<std::string> fileswithin(const std::filesystem::path& root,
                                  const std::filesystem::path& under) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / under)) {
    if (entry.is_regular_file()) {
      names.insert(std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  return names;
}

std::string whatdiffers(const std::filesystem::path& fresh,
                        const std::filesystem::path& reference) {
  if (!std::filesystem::exists(fresh)) {
    return "not written";
  }
  if (!std::filesystem::exists(reference)) {
    return "no reference";
  }
  if (fresh.extension() != ".png") {
    return readbytes(fresh) == readbytes(reference) ? "" : "bytes differ";
  }
  const Png now = readpng(fresh);
  const Png then = readpng(reference);
  if (now.width != then.width || now.height != then.height || now.format != then.format) {
    return "size or format differs";
  }
  return now.pixels == then.pixels ? "" : "pixels differ";
}

namespace {

// A whole file in one read of its size: the suite reads thousands of pictures and fields, and a
// character at a time through the stream's buffer costs more than rendering them.
template <typename Bytes>
Bytes readwhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) {
    throw std::runtime_error("cannot open " + path.string());
  }
  Bytes bytes(static_cast<std::size_t>(size), 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return bytes;
}

}  // namespace

std::string treediffers(const std::filesystem::path& a, const std::filesystem::path& b,
                        const std::filesystem::path& sub) {
  const std::set<std::string> files = fileswithin(a, sub);
  if (files != fileswithin(b, sub)) {
    return "the files differ under " + sub.string();
  }
  for (const std::string& file : files) {
    const std::string why = whatdiffers(a / file, b / file);
    if (!why.empty()) {
      std::string said = file;
      said += ": ";
      said += why;
      return said;
    }
  }
  return "";
}

std::string contentsum(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = readbytes(path);
  const auto crcof = [](const unsigned char* data, std::size_t size) {
    std::ostringstream hex;
    hex << std::hex << std::setw(8) << std::setfill('0')
        << crc32(0L, data, static_cast<uInt>(size));
    return hex.str();
  };
  // A PNG's header: its width and height (big-endian), then its bit depth and colour type.
  constexpr std::size_t depthat = 24;
  const bool png = bytes.size() > depthat + 1 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0;
  if (!png) {
    return "bytes " + crcof(bytes.data(), bytes.size());
  }
  if (bytes[depthat] == 16) {
    const auto be32 = [&](std::size_t at) {
      return static_cast<int>(static_cast<std::uint32_t>(bytes[at]) << 24U |
                              static_cast<std::uint32_t>(bytes[at + 1]) << 16U |
                              static_cast<std::uint32_t>(bytes[at + 2]) << 8U | bytes[at + 3]);
    };
    const int channels = bytes[depthat + 1] == PNG_COLOR_TYPE_RGB ? 3 : 1;
    const std::vector<std::uint16_t> samples = readpng16(path, channels, be32(16), be32(20));
    return "pixels " + crcof(reinterpret_cast<const unsigned char*>(samples.data()),
                             samples.size() * sizeof(std::uint16_t));
  }
  const Png picture = readpng(path);
  return "pixels " + crcof(picture.pixels.data(), picture.pixels.size());
}

std::vector<unsigned char> readbytes(const std::filesystem::path& path) {
  return readwhole<std::vector<unsigned char>>(path);
}

std::string readtext(const std::filesystem::path& path) { return readwhole<std::string>(path); }

std::uint32_t le32(const std::vector<unsigned char>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

float lefloat(const std::vector<unsigned char>& bytes, std::size_t at) {
  const std::uint32_t bits = le32(bytes, at);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::vector<Motion> readflo(const std::filesystem::path& path) {
  const auto bytes = readbytes(path);
  std::vector<Motion> field;
  for (std::size_t offset = 12; offset + 8 <= bytes.size(); offset += 8) {
    field.push_back({lefloat(bytes, offset), lefloat(bytes, offset + 4)});
  }
  return field;
}

Png readpng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
  }
  Png png;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.format = image.format;  // as stored in the file
  png.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, png.pixels.data(), 0, nullptr) == 0) {
    throw std::runtime_error("cannot decode " + path.string() + ": " + image.message);
  }
  return png;
}

Png readgray(const std::filesystem::path& path, int width, int height) {
  Png png = readpng(path);
  if (png.width != width || png.height != height || png.format != PNG_FORMAT_GRAY) {
    throw std::runtime_error(path.string() + ": not a " + std::to_string(width) + " x " +
                             std::to_string(height) + " grey picture");
  }
  return png;
}

std::vector<std::uint16_t> readgray16(const std::filesystem::path& path, int width, int height) {
  return readpng16(path, 1, width, height);
}

std::vector<std::uint16_t> readpng16(const std::filesystem::path& path, int channels, int width,
                                     int height) {
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                     static_cast<std::size_t>(channels);
  std::vector<png_byte> bytes(count * 2);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = bytes.data() + row * static_cast<std::size_t>(width * channels) * 2;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw std::runtime_error("cannot open " + path.string());
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool fits = false;
  // cppcheck-suppress setjmpCalled
  if (setjmp(png_jmpbuf(png)) == 0) {  // NOLINT(cert-err52-cpp): libpng's faults return here
    png_init_io(png, file);
    png_read_info(png, info);
    fits = png_get_bit_depth(png, info) == 16 &&
           png_get_color_type(png, info) ==
               (channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY) &&
           png_get_image_width(png, info) == static_cast<png_uint_32>(width) &&
           png_get_image_height(png, info) == static_cast<png_uint_32>(height) &&
           png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (fits) {
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
    }
  } else {
    fits = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  (void)std::fclose(file);
  if (!fits) {
    throw std::runtime_error(path.string() + ": not a " + std::to_string(width) + " x " +
                             std::to_string(height) + " picture of 16-bit samples");
  }
  std::vector<std::uint16_t> values(count);
  for (std::size_t k = 0; k < count; ++k) {
    values[k] = static_cast<std::uint16_t>(bytes[2 * k] << 8U | bytes[2 * k + 1]);
  }
  return values;
}

void writepng16(const std::filesystem::path& path, int channels, int width, int height,
                const std::vector<std::uint16_t>& samples) {
  std::vector<png_byte> bytes(samples.size() * 2);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    bytes[2 * k] = static_cast<png_byte>(samples[k] >> 8U);  // PNG: most significant first
    bytes[2 * k + 1] = static_cast<png_byte>(samples[k] & 0xFFU);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = bytes.data() + row * static_cast<std::size_t>(width * channels) * 2;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error("cannot create " + path.string());
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool written = false;
  // cppcheck-suppress setjmpCalled
  if (setjmp(png_jmpbuf(png)) == 0) {  // NOLINT(cert-err52-cpp): libpng's faults return here
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                 channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    written = true;
  } else {
    written = false;
  }
  png_destroy_write_struct(&png, &info);
  (void)std::fclose(file);
  if (!written) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

namespace {

// libjpeg's faults jump back to readgreyjpeg with their message.
struct JpegSource {
  jpeg_error_mgr errors{};
  std::jmp_buf back{};
  char message[JMSG_LENGTH_MAX] = {};
};

void jpegfault(j_common_ptr jpeg) {
  auto* source = reinterpret_cast<JpegSource*>(jpeg->err);
  (*jpeg->err->format_message)(jpeg, source->message);
  std::longjmp(source->back, 1);  // NOLINT(cert-err52-cpp): libjpeg's faults return here
}

// Decodes into `png`, sized for the picture; false on a fault or a picture not of one channel.
bool decodegreyjpeg(JpegSource& source, const std::vector<unsigned char>& bytes, Png& png) {
  jpeg_decompress_struct jpeg{};
  jpeg.err = jpeg_std_error(&source.errors);
  source.errors.error_exit = jpegfault;
  // cppcheck-suppress setjmpCalled
  if (setjmp(source.back) != 0) {  // NOLINT(cert-err52-cpp): libjpeg's faults return here
    jpeg_destroy_decompress(&jpeg);
    return false;
  }
  jpeg_create_decompress(&jpeg);
  jpeg_mem_src(&jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&jpeg, TRUE);
  if (jpeg.num_components != 1) {
    jpeg_destroy_decompress(&jpeg);
    return false;
  }
  jpeg_start_decompress(&jpeg);
  png.width = static_cast<int>(jpeg.output_width);
  png.height = static_cast<int>(jpeg.output_height);
  png.format = PNG_FORMAT_GRAY;
  png.pixels.resize(static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height));
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW row = png.pixels.data() + static_cast<std::size_t>(jpeg.output_scanline) *
                                           static_cast<std::size_t>(png.width);
    jpeg_read_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  return true;
}

}  // namespace

Png readgreyjpeg(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = readbytes(path);
  JpegSource source;
  Png png;
  if (!decodegreyjpeg(source, bytes, png)) {
    throw std::runtime_error(path.string() + ": not a grey JPEG picture " + source.message);
  }
  return png;
}

Box labelledspan(const Png& labels) {
  Box span{labels.width, labels.height, 0, 0};
  for (int row = 0; row < labels.height; ++row) {
    for (int column = 0; column < labels.width; ++column) {
      const unsigned char label = labels.pixels[pixelindex(column, row, labels.width)];
      if (label == 255 || label == 170) {
        span = {std::min(span.left, column), std::min(span.top, row),
                std::max(span.right, column + 1), std::max(span.bottom, row + 1)};
      }
    }
  }
  return span;
}

Box trackbox(const TrackLine& line) {
  return {line.left - 1, line.top - 1, line.left - 1 + line.width, line.top - 1 + line.height};
}

std::map<std::string, std::string> pooled(const std::string& csv) {
  std::istringstream lines(csv);
  std::string header;
  std::string line;
  std::getline(lines, header);
  std::string last;
  while (std::getline(lines, line)) {
    last = line;
  }
  std::map<std::string, std::string> row;
  std::istringstream names(header);
  std::istringstream cells(last);
  std::string name;
  std::string cell;
  while (std::getline(names, name, ',')) {
    std::getline(cells, cell, ',');
    row[name] = cell;
  }
  return row;
}

std::pair<double, int> carriedmismatch(const Png& first, const Png& second, const Png& labels,
                                       bool car, const std::vector<Motion>& motion, double relight,
                                       double offsetx, double offsety) {
  const int w = first.width;
  const int h = first.height;
  double mismatch = 0.0;
  int count = 0;
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const std::size_t i = pixelindex(column, row, w);
      const Motion& m = motion[i];
      const double x = column + static_cast<double>(m.dx) + offsetx;
      const double y = row + static_cast<double>(m.dy) + offsety;
      const bool oncar = labels.pixels[i] == 255;
      if (!m.known() || m.still() || oncar != car || x < 0 || y < 0 || x > w - 1 || y > h - 1) {
        continue;
      }
      const int x0 = std::min(static_cast<int>(x), w - 2);
      const int y0 = std::min(static_cast<int>(y), h - 2);
      const double fx = x - x0;
      const double fy = y - y0;
      const auto at = [&](int c, int r) {
        return static_cast<double>(second.pixels[pixelindex(c, r, w)]);
      };
      const double carried = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                             (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
      mismatch += std::fabs(carried * relight - first.pixels[i]);
      ++count;
    }
  }
  return {count > 0 ? mismatch / count : 0.0, count};
}

namespace {

std::string pairname(int from, int to) { return zeropadded(from, 2) + "-" + zeropadded(to, 2); }

// One direction of one pair, from frame a to frame b, as checkocclusion reads it.
struct PairTruth {
  int width;
  int height;
  std::vector<Motion> forward;   // a to b
  std::vector<Motion> backward;  // b to a
  Png occluded;                  // of a's pixels, in b
  Png labelsa;
  Png labelsb;

  // Whether pixel (c, r) of b is in view and known to move back by -f.
  [[nodiscard]] bool leadsback(int c, int r, const Motion& f) const {
    if (c < 0 || c >= width || r < 0 || r >= height) {
      return false;
    }
    const Motion& g = backward[pixelindex(c, r, width)];
    return g.known() && std::fabs(f.dx + g.dx) < 1e-4F && std::fabs(f.dy + g.dy) < 1e-4F;
  }

  // Whether a vehicle covers road wholly in b (by the labels) at pixel i.
  [[nodiscard]] bool roadcovered(std::size_t i) const {
    return (labelsa.pixels[i] == 0 || labelsa.pixels[i] == 50) && labelsb.pixels[i] == 255;
  }

  // Whether the pixel's known motion f lands out of view, or where the nearest pixel of b is known
  // to move back elsewhere; and whether it lands amid four pixels that all move back to it.
  [[nodiscard]] std::pair<bool, bool> landing(int column, int row, const Motion& f) const {
    const double x = column + static_cast<double>(f.dx);
    const double y = row + static_cast<double>(f.dy);
    const auto nearc = static_cast<int>(std::lround(x));
    const auto nearr = static_cast<int>(std::lround(y));
    const bool nearinview = nearc >= 0 && nearc < width && nearr >= 0 && nearr < height;
    const bool elsewhere = !nearinview || (backward[pixelindex(nearc, nearr, width)].known() &&
                                           !leadsback(nearc, nearr, f));
    const auto left = static_cast<int>(std::floor(x));
    const auto top = static_cast<int>(std::floor(y));
    const bool back = leadsback(left, top, f) && leadsback(left + 1, top, f) &&
                      leadsback(left, top + 1, f) && leadsback(left + 1, top + 1, f);
    return {elsewhere, back};
  }
};

// Checks one direction of one pair, adding to `check`.
void checkpair(const PairTruth& truth, const std::string& pair, bool stillcamera,
               OcclusionCheck& check) {
  const auto judge = [&](bool occluded, std::size_t i, int column, int row, const char* why) {
    ++(occluded ? check.hidden : check.seen);
    if ((truth.occluded.pixels[i] == 255) != occluded && check.fault.empty()) {
      check.fault = pair + " at (" + std::to_string(column) + ", " + std::to_string(row) +
                    "): " + why + (occluded ? ", yet not occluded" : ", yet occluded");
    }
  };
  for (int row = 0; row < truth.height; ++row) {
    for (int column = 0; column < truth.width; ++column) {
      const std::size_t i = pixelindex(column, row, truth.width);
      if (stillcamera && truth.roadcovered(i)) {
        judge(true, i, column, row, "road a vehicle covers");
      }
      const Motion& f = truth.forward[i];
      if (!f.known()) {
        continue;
      }
      const auto [elsewhere, back] = truth.landing(column, row, f);
      if (elsewhere) {
        judge(true, i, column, row, "lands out of view or on another object");
      }
      if (back) {
        judge(false, i, column, row, "lands on its own object in view");
      }
    }
  }
}

}  // namespace

OcclusionCheck checkocclusion(const std::filesystem::path& render, int first, int last,
                              bool stillcamera, int width, int height) {
  OcclusionCheck check;
  const auto labels = [&](int frame) {
    return readgray(render / "masks" / ("gt" + zeropadded(frame, 6) + ".png"), width, height);
  };
  for (int number = first; number < last; ++number) {
    for (const auto& [a, b] : {std::pair{number, number + 1}, std::pair{number + 1, number}}) {
      const PairTruth truth{
          width,
          height,
          readflo(render / "flow" / (pairname(a, b) + ".flo")),
          readflo(render / "flow" / (pairname(b, a) + ".flo")),
          readgray(render / "occlusion" / (pairname(a, b) + ".png"), width, height),
          labels(a),
          labels(b)};
      checkpair(truth, pairname(a, b), stillcamera, check);
    }
  }
  return check;
}
