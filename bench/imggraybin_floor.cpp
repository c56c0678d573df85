// The floor for imggraybin's benchmark: the same ten files from the same tables with nothing
// but open, write and close, and no checks. No real program can do less.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "imggray.h"

namespace {

struct File {
  const char* name;
  const std::uint32_t* table;
  bool words;
};

constexpr File files[] = {
    {"imggray21_uint.bin", imggray21, true},   {"imggray22_uint.bin", imggray22, true},
    {"imggray23_uint.bin", imggray23, true},   {"imggray24_uint.bin", imggray24, true},
    {"imggray25_uint.bin", imggray25, true},   {"imggray21_uchar.bin", imggray21, false},
    {"imggray22_uchar.bin", imggray22, false}, {"imggray23_uchar.bin", imggray23, false},
    {"imggray24_char.bin", imggray24, false},  {"imggray25_char.bin", imggray25, false},
};

unsigned char bytes[imggraycount];

}  // namespace

int main() {
  for (const File& file : files) {
    const int fd = open(file.name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file.words) {
      (void)write(fd, file.table, sizeof(std::uint32_t) * imggraycount);
    } else {
      for (unsigned i = 0; i < imggraycount; ++i) {
        bytes[i] = static_cast<unsigned char>(file.table[i]);
      }
      (void)write(fd, bytes, sizeof bytes);
    }
    close(fd);
  }
  return 0;
}
