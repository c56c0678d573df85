#include "png/png.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>

namespace scene {

namespace {

// A PNG through libpng's simplified writer, at zlib's default level.
std::string encodeimage(int w, int h, int channels, const std::vector<std::uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call measures, the second encodes.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) {
    throw PngError(image.message);
  }
  std::string encoded(size, '\0');
  if (png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr) == 0) {
    throw PngError(image.message);
  }
  encoded.resize(size);
  return encoded;
}

// libpng's state for writing one PNG to memory. A fault calls the error function, which keeps the
// message and jumps back to encodesamples.
struct PngSink {
  std::string bytes;
  char message[128] = {};
};

void pngwriteerror(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  (void)std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void pngwritewarning(png_structp /*png*/, png_const_charp /*message*/) {}

void pngwritedata(png_structp png, png_bytep data, png_size_t length) {
  static_cast<PngSink*>(png_get_io_ptr(png))
      ->bytes.append(reinterpret_cast<const char*>(data), length);
}

void pngflush(png_structp /*png*/) {}

// Encodes rows of samples of `bitdepth` bits (16-bit ones big-endian); false with sink.message
// on a fault. Kept free of C++ objects that own memory, as libpng's faults return by longjmp.
bool encodesamples(PngSink& sink, png_bytep* rows, png_uint_32 w, png_uint_32 h, int bitdepth,
                   int colour, int level) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, pngwriteerror, pngwritewarning);
  if (png == nullptr) {
    (void)std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // cppcheck-suppress setjmpCalled
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {  // NOLINT(cert-err52-cpp)
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, pngwritedata, pngflush);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, w, h, bitdepth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Encodes rows of `rowbytes` bytes each from `data`.
std::string encoderows(unsigned char* data, std::size_t rowbytes, int w, int h, int bitdepth,
                       int channels, int level) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(h));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = data + row * rowbytes;
  }
  PngSink sink;
  if (!encodesamples(sink, rows.data(), static_cast<png_uint_32>(w), static_cast<png_uint_32>(h),
                     bitdepth, channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, level)) {
    throw PngError(sink.message);
  }
  return std::move(sink.bytes);
}

}  // namespace

std::string encodepng(int w, int h, int channels, const std::vector<std::uint8_t>& pixels,
                      int level) {
  if (level == zlibdefaultlevel) {
    return encodeimage(w, h, channels, pixels);
  }
  // libpng takes the rows as writable, and only reads them.
  return encoderows(const_cast<unsigned char*>(pixels.data()),
                    static_cast<std::size_t>(w) * static_cast<std::size_t>(channels), w, h, 8,
                    channels, level);
}

std::string encodepng16(int w, int h, int channels, const std::vector<std::uint16_t>& samples,
                        int level) {
  // PNG stores 16-bit samples most significant byte first.
  std::vector<png_byte> bytes(samples.size() * 2);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    bytes[2 * k] = static_cast<png_byte>(samples[k] >> 8U);
    bytes[2 * k + 1] = static_cast<png_byte>(samples[k] & 0xffU);
  }
  return encoderows(bytes.data(),
                    static_cast<std::size_t>(w) * static_cast<std::size_t>(channels) * 2, w, h, 16,
                    channels, level);
}

std::string base64(const std::string& bytes) {
  constexpr std::string_view digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    const std::size_t left = bytes.size() - k;
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << 16U;
    if (left > 1) {
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k + 1])) << 8U;
    }
    if (left > 2) {
      group |= static_cast<unsigned char>(bytes[k + 2]);
    }
    for (std::size_t d = 0; d < 4; ++d) {
      out += d <= left ? digits[(group >> (18U - 6U * d)) & 63U] : '=';
    }
  }
  return out;
}

}  // namespace scene
