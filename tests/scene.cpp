/*
 * Reads the reference data and images that tests compare against: a CSV of car positions from the
 * source tree, the raw bytes of a file, and decoded PNGs. Failure to open a file for bytes or a
 * PNG, a malformed CSV line or a failed decode ends in std::runtime_error, so callers get complete
 * data or an exception.
 */
#include "scene.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

std::filesystem::path sourcepath(const std::string& relative) {
  return std::filesystem::path(IMGGRAY_SOURCE_DIR) / relative;
}

std::vector<CarTruth> readgroundtruth() {
  std::ifstream in(sourcepath("docs/ground-truth.csv"));
  std::string line;
  if (!std::getline(in, line) || line != "frame,center_x,center_y,left,top,width,height") {
    throw std::runtime_error("ground-truth.csv: missing or wrong header");
  }
  std::vector<CarTruth> truth;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CarTruth car{};
    int width = 0;
    int height = 0;
    char comma = 0;
    fields >> car.frame >> comma >> car.centrex >> comma >> car.centrey >> comma >>
        car.box.left >> comma >> car.box.top >> comma >> width >> comma >> height;
    // Reading stops at the end of the line without failing when the height is its last field;
    // anything after it, even a space, makes the line bad. An empty line fails too, as no number
    // can be read.
    if (!fields || fields.peek() != std::char_traits<char>::eof()) {
      throw std::runtime_error("ground-truth.csv: bad line: " + line);
    }
    // The right and bottom edges lie one past the last pixel: left 10 and width 4 give right 14,
    // with column 13 the last inside.
    car.box.right = car.box.left + width;
    car.box.bottom = car.box.top + height;
    truth.push_back(car);
  }
  return truth;
}

std::vector<unsigned char> readbytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot open " + path.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// libpng reports errors by longjmp, so this frame holds nothing with a destructor; the image is
// filled through a pointer, so its state in memory is what it was when an error struck.
bool decodepng(std::FILE* file, Png* image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // An error in the libpng calls below resumes here with a nonzero value, so both structs are
  // freed before failure is reported.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  image->channels = png_get_channels(png, info);
  image->bitdepth = png_get_bit_depth(png, info);
  // Bytes per row cover channels and bit depth: 160 gray pixels take 160 bytes at 8 bits and 320
  // at 16, so row 2 then starts at byte 640.
  const std::size_t rowbytes = png_get_rowbytes(png, info);
  image->pixels.resize(rowbytes * static_cast<std::size_t>(image->height));
  for (int row = 0; row < image->height; ++row) {
    png_read_row(png, &image->pixels[rowbytes * static_cast<std::size_t>(row)], nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

Png readpng(const std::filesystem::path& path) {
  // Owning the handle here closes the file on the throwing paths as well.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) {
    throw std::runtime_error("cannot open " + path.string());
  }
  Png image;
  if (!decodepng(file.get(), &image)) {
    throw std::runtime_error("cannot decode " + path.string());
  }
  return image;
}
