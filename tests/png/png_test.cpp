// The PNG encoder, read back by libpng: every kind of picture it writes (grey and RGB, 8 and 16
// bits, sizes from one pixel to rows wider than the filters' reach) decodes to the samples
// given, at every compression level and, for grey frames, by the run-length compression, with
// libpng checking each chunk's CRC and the zlib stream's checksum as it reads; and the file holds
// the chunks a PNG must, in order.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "png/png.h"

namespace {

// A PNG as libpng reads it: its header's fields and its rows' bytes, as stored (16-bit samples
// most significant byte first).
struct Decoded {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitdepth = 0;
  int colour = 0;
  std::vector<unsigned char> bytes;
  std::string error;
};

struct Source {
  const std::string* bytes;
  std::size_t at;
};

void readfrommemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->at + length > source->bytes->size()) {
    png_error(png, "read past the end");
  }
  std::memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
}

void readerror(png_structp png, png_const_charp message) {
  static_cast<Decoded*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void readwarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Decodes in two steps, the header and then the rows into `decoded.bytes` sized for them; libpng
// jumps back here on a fault, leaving its message.
void decodeinto(const std::string& file, Decoded& decoded, std::vector<png_bytep>& rows) {
  Source source{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoded, readerror, readwarning);
  png_infop info = png_create_info_struct(png);
  // cppcheck-suppress setjmpCalled
  if (setjmp(png_jmpbuf(png)) != 0) {  // NOLINT(cert-err52-cpp)
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_set_read_fn(png, &source, readfrommemory);
  png_read_info(png, info);
  decoded.width = png_get_image_width(png, info);
  decoded.height = png_get_image_height(png, info);
  decoded.bitdepth = png_get_bit_depth(png, info);
  decoded.colour = png_get_color_type(png, info);
  const std::size_t rowbytes = png_get_rowbytes(png, info);
  decoded.bytes.resize(rowbytes * decoded.height);
  rows.resize(decoded.height);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = decoded.bytes.data() + row * rowbytes;
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

Decoded decode(const std::string& file) {
  Decoded decoded;
  std::vector<png_bytep> rows;
  decodeinto(file, decoded, rows);
  return decoded;
}

struct PictureCase {
  const char* name;
  int width;
  int height;
  int channels;
  bool sixteen;
  int kind;  // 0 random, 1 a gradient each way, 2 all at the top value, 3 stripes of 0 and top
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

// The samples of a case: noise (every filter's sums wrap), gradients (what the filters predict
// well), a flat picture, and hard edges of the largest differences.
std::vector<std::uint16_t> samplesof(const PictureCase& c) {
  const std::size_t count = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) *
                            static_cast<std::size_t>(c.channels);
  const unsigned top = c.sixteen ? 65535U : 255U;
  std::vector<std::uint16_t> samples(count);
  std::mt19937 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same samples each run
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t pixel = k / static_cast<std::size_t>(c.channels);
    const std::size_t x = pixel % static_cast<std::size_t>(c.width);
    const std::size_t y = pixel / static_cast<std::size_t>(c.width);
    unsigned value = 0;
    switch (c.kind) {
      case 0:
        value = static_cast<unsigned>(random()) % (top + 1);
        break;
      case 1:
        value = static_cast<unsigned>((x * 7 + y * 13 + k % 3 * 50) % (top + 1));
        break;
      case 2:
        value = top;
        break;
      default:
        value = (x + y) % 2 == 0 ? 0 : top;
    }
    samples[k] = static_cast<std::uint16_t>(value);
  }
  return samples;
}

class Encoded : public testing::TestWithParam<PictureCase> {};

// Whether `file` decodes to a picture of the case's size and kind holding `expected`.
void expectdecodes(const std::string& file, const PictureCase& c,
                   const std::vector<unsigned char>& expected, const std::string& how) {
  const Decoded decoded = decode(file);
  ASSERT_EQ(decoded.error, "") << how;
  EXPECT_EQ(decoded.width, static_cast<png_uint_32>(c.width)) << how;
  EXPECT_EQ(decoded.height, static_cast<png_uint_32>(c.height)) << how;
  EXPECT_EQ(decoded.bitdepth, c.sixteen ? 16 : 8) << how;
  EXPECT_EQ(decoded.colour, c.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB) << how;
  EXPECT_TRUE(decoded.bytes == expected) << how << ": the samples differ";
}

TEST_P(Encoded, DecodesToTheSamplesGivenAtEveryLevel) {
  const PictureCase& c = GetParam();
  const std::vector<std::uint16_t> samples = samplesof(c);
  std::vector<unsigned char> expected;
  for (const std::uint16_t sample : samples) {
    if (c.sixteen) {
      expected.push_back(static_cast<unsigned char>(sample >> 8U));
    }
    expected.push_back(static_cast<unsigned char>(sample & 0xffU));
  }
  const std::vector<std::uint8_t> bytes(samples.begin(), samples.end());
  for (const int level : {1, 3, scene::defaultlevel, 12}) {
    expectdecodes(c.sixteen ? scene::encodepng16(c.width, c.height, c.channels, samples, level)
                            : scene::encodepng(c.width, c.height, c.channels, bytes, level),
                  c, expected, "level " + std::to_string(level));
  }
  // A grey picture as a camera's frame, by the run-length compression.
  if (c.channels == 1 && !c.sixteen) {
    expectdecodes(scene::encodegreyframe(c.width, c.height, bytes), c, expected, "as a frame");
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, Encoded,
                         testing::Values(PictureCase{"one_grey_pixel", 1, 1, 1, false, 0},
                                         PictureCase{"one_rgb_pixel", 1, 1, 3, false, 0},
                                         PictureCase{"grey_noise", 37, 11, 1, false, 0},
                                         PictureCase{"rgb_noise", 23, 9, 3, false, 0},
                                         PictureCase{"grey_gradient", 160, 120, 1, false, 1},
                                         PictureCase{"rgb_stripes", 31, 7, 3, false, 3},
                                         PictureCase{"grey_flat_white", 64, 3, 1, false, 2},
                                         PictureCase{"grey_runs_past_a_match", 1000, 5, 1, false,
                                                     2},
                                         PictureCase{"grey_stripes", 515, 3, 1, false, 3},
                                         PictureCase{"one_row", 641, 1, 1, false, 0},
                                         PictureCase{"one_column", 1, 97, 3, false, 1},
                                         PictureCase{"grey16_noise", 19, 13, 1, true, 0},
                                         PictureCase{"rgb16_noise", 17, 5, 3, true, 0},
                                         PictureCase{"rgb16_stripes", 9, 9, 3, true, 3},
                                         PictureCase{"grey16_gradient", 300, 4, 1, true, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

// The chunks in the order PNG requires: the signature, IHDR first, the image data, IEND last
// and empty.
TEST(Encoded, HoldsThePngChunksInOrder) {
  const std::string file = scene::encodepng(5, 4, 1, std::vector<std::uint8_t>(20, 9));
  ASSERT_GT(file.size(), 8U + 25U + 12U);
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(file.substr(12, 4), "IHDR");
  EXPECT_EQ(file.substr(8 + 25 + 4, 4), "IDAT");
  EXPECT_EQ(file.substr(file.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

// A picture of no pixels is refused, not written as a file no reader opens.
TEST(Encoded, RefusesAPictureOfNoPixels) {
  EXPECT_THROW((void)scene::encodepng(0, 4, 1, {}), scene::PngError);
  EXPECT_THROW((void)scene::encodepng16(4, 0, 3, {}), scene::PngError);
  EXPECT_THROW((void)scene::encodegreyframe(0, 0, {}), scene::PngError);
}

}  // namespace
