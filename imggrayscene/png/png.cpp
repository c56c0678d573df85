#include "png/png.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace scene {

namespace {

// The PNG file's signature, and the largest IDAT chunk written (a chunk holds up to 2^31 - 1
// bytes; the zlib stream is split over as many as it needs).
constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t largestchunk = std::size_t{1} << 30U;

void appendbigendian(std::string& out, std::uint32_t value) {
  for (const unsigned shift : {24U, 16U, 8U, 0U}) {
    out += static_cast<char>((value >> shift) & 0xffU);
  }
}

// A chunk: its length, type, data and the CRC-32 of its type and data.
void appendchunk(std::string& out, const char* type, std::string_view data) {
  appendbigendian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeat = out.size();
  out.append(type, 4);
  out.append(data);
  appendbigendian(out, libdeflate_crc32(0, out.data() + typeat, data.size() + 4));
}

// Paeth's predictor of a byte from its left, upper and upper-left neighbours (PNG, section 9.4).
unsigned char paeth(unsigned char left, unsigned char up, unsigned char upleft) {
  const int estimate = left + up - upleft;
  const int toleft = std::abs(estimate - left);
  const int toup = std::abs(estimate - up);
  const int toupleft = std::abs(estimate - upleft);
  if (toleft <= toup && toleft <= toupleft) {
    return left;
  }
  return toup <= toupleft ? up : upleft;
}

// A buffer of bytes left unset, each written before it is read: a large picture's buffers are
// tens of megabytes, which clearing first would cost as much again. `size` is the bytes in use.
struct Buffer {
  std::unique_ptr<unsigned char[]> bytes;  // NOLINT(cppcoreguidelines-avoid-c-arrays)
  std::size_t size;
  explicit Buffer(std::size_t count)
      : bytes(std::make_unique_for_overwrite<unsigned char[]>(count)),  // NOLINT
        size(count) {}
  [[nodiscard]] unsigned char* data() const { return bytes.get(); }
};

// The rows, each behind its filter byte: the first row Sub (nothing above it), the others
// Paeth, which predicts noisy natural pictures and flat labels alike well; `pixelbytes` the
// bytes of one pixel, the distance to the left neighbour.
Buffer filtered(const unsigned char* data, std::size_t rowbytes, std::size_t rows,
                std::size_t pixelbytes) {
  Buffer out((rowbytes + 1) * rows);
  for (std::size_t row = 0; row < rows; ++row) {
    const unsigned char* line = data + row * rowbytes;
    const unsigned char* above = row == 0 ? nullptr : line - rowbytes;
    unsigned char* to = out.data() + row * (rowbytes + 1);
    *to++ = above == nullptr ? 1 : 4;
    // A row the same as the one above, most of a label picture's: Paeth predicts every byte
    // from above (its left and upper-left neighbours are equal too), leaving nothing.
    if (above != nullptr && std::memcmp(line, above, rowbytes) == 0) {
      std::memset(to, 0, rowbytes);
      continue;
    }
    for (std::size_t k = 0; k < rowbytes; ++k) {
      const unsigned char left = k < pixelbytes ? 0 : line[k - pixelbytes];
      const unsigned char predicted =
          above == nullptr ? left
                           : paeth(left, above[k], k < pixelbytes ? 0 : above[k - pixelbytes]);
      to[k] = static_cast<unsigned char>(line[k] - predicted);
    }
  }
  return out;
}

// A compressor of each level for each thread, made once.
libdeflate_compressor* compressor(int level) {
  struct Compressors {
    std::array<libdeflate_compressor*, 13> byLevel{};
    Compressors() = default;
    Compressors(const Compressors&) = delete;
    Compressors& operator=(const Compressors&) = delete;
    ~Compressors() {
      for (libdeflate_compressor* made : byLevel) {
        if (made != nullptr) {
          libdeflate_free_compressor(made);
        }
      }
    }
  };
  thread_local Compressors compressors;
  const int used = std::clamp(level, 0, 12);  // libdeflate's levels
  auto& made = compressors.byLevel.at(static_cast<std::size_t>(used));
  if (made == nullptr) {
    made = libdeflate_alloc_compressor(used);
    if (made == nullptr) {
      throw PngError("out of memory");
    }
  }
  return made;
}

// The filtered rows as a zlib stream by libdeflate at `level`.
Buffer compressmatches(const Buffer& rows, int level) {
  libdeflate_compressor* deflater = compressor(level);
  Buffer stream(libdeflate_zlib_compress_bound(deflater, rows.size));
  stream.size =
      libdeflate_zlib_compress(deflater, rows.data(), rows.size, stream.data(), stream.size);
  if (stream.size == 0) {
    throw PngError("the compressed picture does not fit");
  }
  return stream;
}

// The filtered rows as a zlib stream by zlib's run-length strategy: runs of a byte as matches at
// distance one, every other byte Huffman-coded.
Buffer compressruns(const Buffer& rows) {
  z_stream zlib{};
  // The most memory zlib's blocks may take: the longer a block, the fewer code tables.
  constexpr int memorylevel = 9;
  if (deflateInit2(&zlib, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS, memorylevel, Z_RLE) !=
      Z_OK) {
    throw PngError("out of memory");
  }
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&zlib, deflateEnd);
  Buffer stream(deflateBound(&zlib, rows.size));
  // zlib counts what it is given in unsigned ints: a larger picture goes in several helpings.
  std::size_t read = 0;
  std::size_t written = 0;
  for (int status = Z_OK; status != Z_STREAM_END;) {
    const auto given = static_cast<uInt>(std::min<std::size_t>(rows.size - read, UINT_MAX));
    const auto room = static_cast<uInt>(std::min<std::size_t>(stream.size - written, UINT_MAX));
    zlib.next_in = rows.data() + read;
    zlib.avail_in = given;
    zlib.next_out = stream.data() + written;
    zlib.avail_out = room;
    status = deflate(&zlib, read + given == rows.size ? Z_FINISH : Z_NO_FLUSH);
    read += given - zlib.avail_in;
    written += room - zlib.avail_out;
    if (status != Z_OK && status != Z_STREAM_END) {
      throw PngError("the compressed picture does not fit");
    }
  }
  stream.size = written;
  return stream;
}

// A PNG of `w` x `h` pixels of `channels` samples of `bitdepth` bits, rows of `rowbytes` bytes
// from `data` (16-bit samples most significant byte first); `compress` makes the zlib stream of
// the filtered rows.
template <typename Compress>
std::string encoderows(const unsigned char* data, std::size_t rowbytes, int w, int h, int bitdepth,
                       int channels, Compress compress) {
  if (w <= 0 || h <= 0) {
    throw PngError("a picture of no pixels");
  }
  const Buffer stream = compress(filtered(data, rowbytes, static_cast<std::size_t>(h),
                                          static_cast<std::size_t>(channels * bitdepth / 8)));
  const std::size_t size = stream.size;
  std::string header;
  appendbigendian(header, static_cast<std::uint32_t>(w));
  appendbigendian(header, static_cast<std::uint32_t>(h));
  header += static_cast<char>(bitdepth);
  header += static_cast<char>(channels == 1 ? 0 : 2);  // grey, or RGB
  header.append(3, '\0');                              // compression, filter, interlace
  std::string out(signature.begin(), signature.end());
  out.reserve(out.size() + 25 + size + 12 * (size / largestchunk + 1) + 12);
  appendchunk(out, "IHDR", header);
  for (std::size_t at = 0; at < size; at += largestchunk) {
    appendchunk(out, "IDAT",
                std::string_view(reinterpret_cast<const char*>(stream.data()) + at,
                                 std::min(largestchunk, size - at)));
  }
  appendchunk(out, "IEND", {});
  return out;
}

}  // namespace

std::string encodepng(int w, int h, int channels, const std::vector<std::uint8_t>& pixels,
                      int level) {
  return encoderows(pixels.data(), static_cast<std::size_t>(w) * static_cast<std::size_t>(channels),
                    w, h, 8, channels,
                    [level](const Buffer& rows) { return compressmatches(rows, level); });
}

std::string encodegreyframe(int w, int h, const std::vector<std::uint8_t>& pixels) {
  return encoderows(pixels.data(), static_cast<std::size_t>(w), w, h, 8, 1, compressruns);
}

std::string encodepng16(int w, int h, int channels, const std::vector<std::uint16_t>& samples,
                        int level) {
  // PNG stores 16-bit samples most significant byte first.
  std::vector<unsigned char> bytes(samples.size() * 2);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    bytes[2 * k] = static_cast<unsigned char>(samples[k] >> 8U);
    bytes[2 * k + 1] = static_cast<unsigned char>(samples[k] & 0xffU);
  }
  return encoderows(bytes.data(),
                    static_cast<std::size_t>(w) * static_cast<std::size_t>(channels) * 2, w, h, 16,
                    channels, [level](const Buffer& rows) { return compressmatches(rows, level); });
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
