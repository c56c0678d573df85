// imggraybin: writes the five built-in frames into the current directory, each twice.
//
// The word files (imggrayNN_uint.bin) hold each pixel as a 32-bit little-endian word, the byte
// files (imggray2[123]_uchar.bin, imggray2[45]_char.bin) one byte per pixel; neither has a
// header. Nothing is printed on success. The first file that cannot be opened or written ends
// the run with one line on standard error, "NAME open failed" or "NAME write failed", and exit
// status 255; files finished before it stay as written, files after it are not touched.
#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include <stdio_ext.h>

#include "imggray.h"

// The word files are written straight from the tables' memory, which holds them in the files'
// byte order only on a little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "imggraybin writes its tables as little-endian words straight from memory");

namespace {

// Gathers a byte file's one-byte writes, so that the whole file reaches the system in one write.
// Static, so that no buffer is allocated for it; one serves all, as only one stream is open at a
// time.
char bytebuffer[imggraycount];

// Unbuffered, the table goes to the system in one write straight from its memory.
bool writewords(std::FILE* out, const std::uint32_t* table) {
  // If refused, the stream buffers as usual: the same bytes in more system calls.
  (void)std::setvbuf(out, nullptr, _IONBF, 0);
  return std::fwrite(table, sizeof *table, imggraycount, out) == imggraycount;
}

// One call per pixel, gathered by the buffer.
bool writebytes(std::FILE* out, const std::uint32_t* table) {
  (void)std::setvbuf(out, bytebuffer, _IOFBF, sizeof bytebuffer);
  for (std::uint32_t i = 0; i < imggraycount; ++i) {
    const auto level = static_cast<unsigned char>(table[i]);  // the low 8 bits
    if (std::fwrite(&level, 1, 1, out) != 1) {
      return false;
    }
  }
  return true;
}

struct Export {
  const char* name;  // relative: the file lands in the working directory
  const std::uint32_t* table;
  bool (*write)(std::FILE*, const std::uint32_t*);
};

// The files, in the order they are written.
constexpr Export exports[] = {
    {"imggray21_uint.bin", imggray21, writewords},  {"imggray22_uint.bin", imggray22, writewords},
    {"imggray23_uint.bin", imggray23, writewords},  {"imggray24_uint.bin", imggray24, writewords},
    {"imggray25_uint.bin", imggray25, writewords},  {"imggray21_uchar.bin", imggray21, writebytes},
    {"imggray22_uchar.bin", imggray22, writebytes}, {"imggray23_uchar.bin", imggray23, writebytes},
    {"imggray24_char.bin", imggray24, writebytes},  {"imggray25_char.bin", imggray25, writebytes},
};

// Writes "NAME WHAT\n" to standard error in one call and gives the run's failure status.
int fail(const char* name, const char* what) {
  char line[64];  // the longest line, "imggray21_uchar.bin write failed\n", takes 33
  const int length = std::snprintf(line, sizeof line, "%s %s\n", name, what);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
    // If standard error is gone too, the exit status still tells.
    (void)std::fwrite(line, 1, static_cast<std::size_t>(length), stderr);
  }
  return -1;
}

// Flushes and closes; true only if every byte written to the stream reached the system.
bool close(std::FILE* out) {
  const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
  return std::fclose(out) == 0 && flushed;
}

}  // namespace

int main() {
  // Past a file-size limit (ulimit -f) the system would kill the run with SIGXFSZ, silently;
  // ignored, the write fails with EFBIG instead and is reported like a full disk.
  (void)std::signal(SIGXFSZ, SIG_IGN);  // if refused, the limit still ends the run, unreported
  for (const Export& file : exports) {
    std::FILE* out = std::fopen(file.name, "wb");
    if (out == nullptr) {
      return fail(file.name, "open failed");
    }
    // The run is single-threaded: the stream need not lock itself for every one-byte write.
    (void)__fsetlocking(out, FSETLOCKING_BYCALLER);
    const bool written = file.write(out, file.table);
    if (!close(out) || !written) {
      return fail(file.name, "write failed");
    }
  }
  return 0;
}
