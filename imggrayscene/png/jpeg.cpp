#include "png/jpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// After <cstdio>: libjpeg's header needs its size_t and FILE.
#include <jpeglib.h>

namespace scene {

namespace {

// libjpeg's error state for one picture. A fault calls the error exit, which keeps the message
// and jumps back to the call that set `back`.
struct JpegErrors {
  jpeg_error_mgr errors{};
  std::jmp_buf back{};
  char message[JMSG_LENGTH_MAX] = {};
};

void jpegerror(j_common_ptr jpeg) {
  auto* sink = reinterpret_cast<JpegErrors*>(jpeg->err);
  (*jpeg->err->format_message)(jpeg, sink->message);
  std::longjmp(sink->back, 1);  // NOLINT(cert-err52-cpp): libjpeg's faults return here
}

// Encodes grey rows; false with sink.message on a fault. Kept free of C++ objects that own
// memory, as libjpeg's faults return by longjmp; `encoded` is libjpeg's, freed by the caller.
bool encodegrey(JpegErrors& sink, const std::uint8_t* pixels, int w, int h, int quality,
                unsigned char** encoded, unsigned long* size) {
  jpeg_compress_struct jpeg{};
  jpeg.err = jpeg_std_error(&sink.errors);
  sink.errors.error_exit = jpegerror;
  // cppcheck-suppress setjmpCalled
  if (setjmp(sink.back) != 0) {  // NOLINT(cert-err52-cpp): libjpeg's faults return here
    jpeg_destroy_compress(&jpeg);
    return false;
  }
  jpeg_create_compress(&jpeg);
  jpeg_mem_dest(&jpeg, encoded, size);
  jpeg.image_width = static_cast<JDIMENSION>(w);
  jpeg.image_height = static_cast<JDIMENSION>(h);
  jpeg.input_components = 1;
  jpeg.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, quality, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  while (jpeg.next_scanline < jpeg.image_height) {
    // libjpeg takes rows as non-const pointers but only reads them.
    auto* row = const_cast<JSAMPLE*>(pixels + static_cast<std::size_t>(jpeg.next_scanline) *
                                                  static_cast<std::size_t>(w));
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  return true;
}

// Decodes a grey picture of w x h into `pixels` (w x h bytes); false with sink.message on a
// fault or a picture of another size or kind. Free of C++ objects that own memory, as encodegrey.
bool decodegrey(JpegErrors& sink, const unsigned char* encoded, unsigned long size, int w, int h,
                std::uint8_t* pixels) {
  jpeg_decompress_struct jpeg{};
  jpeg.err = jpeg_std_error(&sink.errors);
  sink.errors.error_exit = jpegerror;
  // cppcheck-suppress setjmpCalled
  if (setjmp(sink.back) != 0) {  // NOLINT(cert-err52-cpp): libjpeg's faults return here
    jpeg_destroy_decompress(&jpeg);
    return false;
  }
  jpeg_create_decompress(&jpeg);
  jpeg_mem_src(&jpeg, encoded, size);
  jpeg_read_header(&jpeg, TRUE);
  jpeg.out_color_space = JCS_GRAYSCALE;
  jpeg.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&jpeg);
  if (jpeg.output_width != static_cast<JDIMENSION>(w) ||
      jpeg.output_height != static_cast<JDIMENSION>(h) || jpeg.output_components != 1) {
    (void)std::snprintf(sink.message, sizeof sink.message, "not a %d x %d grey picture", w, h);
    jpeg_destroy_decompress(&jpeg);
    return false;
  }
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW row =
        pixels + static_cast<std::size_t>(jpeg.output_scanline) * static_cast<std::size_t>(w);
    jpeg_read_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  return true;
}

}  // namespace

std::string encodejpeg(int w, int h, const std::vector<std::uint8_t>& pixels, int quality) {
  JpegErrors sink;
  unsigned char* encoded = nullptr;
  unsigned long size = 0;
  const bool done = encodegrey(sink, pixels.data(), w, h, quality, &encoded, &size);
  std::string bytes = done ? std::string(reinterpret_cast<const char*>(encoded), size) : "";
  std::free(encoded);  // NOLINT(cppcoreguidelines-no-malloc): libjpeg's memory
  if (!done) {
    throw JpegError(sink.message);
  }
  return bytes;
}

std::vector<std::uint8_t> decodejpeg(const std::string& encoded, int w, int h) {
  JpegErrors sink;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (!decodegrey(sink, reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size(), w,
                  h, pixels.data())) {
    throw JpegError(sink.message);
  }
  return pixels;
}

}  // namespace scene
