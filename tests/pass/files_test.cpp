// Writing a file: whatever its size and however it comes in parts, the file holds exactly the
// bytes given, on the disk (where the largest files go to it directly, in whole blocks and a
// tail) and on tmpfs (which takes no direct writes); a large file written to the disk leaves
// nothing of itself in the kernel's cache; and a write that fails says so, naming the file and
// the system's reason, a failure the close reports included.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "pass/files.h"
#include "runner.h"
#include "scene.h"

// A close that fails as a network or quota-bound file system may fail one (the data did not
// reach the disk), for the one file it is armed for: this program's own close stands in for the
// C library's, which it calls for every other descriptor and for the armed one too, then says EIO.
namespace {
std::atomic<const char*> failclosing{nullptr};  // the file whose close fails, or none
}  // namespace

// The parameter keeps the C library's name for it, which it reserves to itself.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int close(int __fd) {
  const int descriptor = __fd;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
  static const auto libcclose =
      reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));  // NOLINT(*-reinterpret-cast)
  const char* armed = failclosing.load();
  bool failing = false;
  if (armed != nullptr) {
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    failing = length > 0 && std::string_view(target.data(), static_cast<std::size_t>(length)) ==
                                std::string_view(armed);
  }
  const int status = libcclose(descriptor);
  if (failing) {
    errno = EIO;
    return -1;
  }
  return status;
}

namespace {

namespace fs = std::filesystem;

constexpr std::size_t mebibyte = std::size_t{1} << 20U;

struct SizeCase {
  const char* name;
  std::vector<std::size_t> parts;  // the sizes of the parts, in order
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// Bytes that differ from one place to the next, so that a part written twice or at the wrong
// place shows.
std::string bytesof(std::size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  unsigned state = seed;
  for (char& byte : bytes) {
    state = state * 1664525U + 1013904223U;
    byte = static_cast<char>(state >> 24U);
  }
  return bytes;
}

// Writes the case's parts to `folder` and expects the file to hold them one after another.
void expectwritten(const SizeCase& c, const fs::path& folder) {
  std::vector<std::string> parts;
  for (std::size_t k = 0; k < c.parts.size(); ++k) {
    parts.push_back(bytesof(c.parts[k], static_cast<unsigned>(k) + 1));
  }
  const fs::path path = folder / "file.bin";
  if (parts.size() == 1) {
    scene::writefile(path, parts[0]);
  } else {
    ASSERT_EQ(parts.size(), 4U) << "a case of one part or four";
    scene::writefile(path, {parts[0], parts[1], parts[2], parts[3]});
  }
  const std::string whole = std::accumulate(parts.begin(), parts.end(), std::string());
  const std::string written = readtext(path);
  ASSERT_EQ(written.size(), whole.size()) << folder;
  EXPECT_TRUE(written == whole) << folder << ": the bytes differ";
}

class Written : public testing::TestWithParam<SizeCase> {};

// Whether a folder is on ext4: a disk that takes direct writes, as most users' do.
bool onext4(const fs::path& folder) {
  struct statfs filesystem {};
  return statfs(folder.c_str(), &filesystem) == 0 && filesystem.f_type == EXT4_SUPER_MAGIC;
}

TEST_P(Written, HoldsTheBytesGivenOnDiskAndOnTmpfs) {
  const ScratchDir disk;
  expectwritten(GetParam(), disk.path());
  if (fs::is_directory("/dev/shm")) {
    const fs::path shm = "/dev/shm/imggrayscene-files-test-" + std::to_string(getpid());
    fs::create_directories(shm);
    expectwritten(GetParam(), shm);
    fs::remove_all(shm);
  }
}

// The direct writes' sizes: 4 MiB and more, in buffers of 4 MiB, whole blocks of 4096 bytes and
// a tail through the cache.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Written,
    testing::Values(SizeCase{"small", {100}}, SizeCase{"just_below_direct", {4 * mebibyte - 1}},
                    SizeCase{"one_buffer", {4 * mebibyte}},
                    SizeCase{"blocks_and_a_tail", {4 * mebibyte + 4096 + 7}},
                    SizeCase{"two_buffers", {8 * mebibyte}},
                    SizeCase{"parts_across_buffers",
                             {12, 4 * mebibyte - 5, 3 * mebibyte + 1, 9 * mebibyte}},
                    SizeCase{"small_parts", {12, 0, 4096, 1}}),
    [](const auto& test) { return std::string(test.param.name); });

// A file of tens of megabytes written to the disk: none of its pages but its tail's stay in the
// kernel's cache, where they would push out what the user had there.
TEST(Written, LargeFileLeavesTheCacheAsItWas) {
  const ScratchDir disk;
  if (!onext4(disk.path())) {
    GTEST_SKIP() << "the temporary folder is not on ext4, where this is known to hold";
  }
  const fs::path path = disk.path() / "large.bin";
  const std::size_t size = 24 * mebibyte + 100;
  scene::writefile(path, bytesof(size, 3));
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  const auto pagesize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + pagesize - 1) / pagesize);
  ASSERT_EQ(::mincore(mapped, size, resident.data()), 0);
  const auto cached = std::count_if(resident.begin(), resident.end(),
                                    [](unsigned char page) { return (page & 1U) != 0; });
  ::munmap(mapped, size);
  ::close(descriptor);
  EXPECT_LE(cached, 1) << "of " << resident.size() << " pages";
}

// A file written to the disk directly whose close fails: the data may not be on the disk, so the
// write fails, naming the file and the system's reason, rather than report it written.
TEST(Written, FailedCloseOfADirectWriteIsAFailure) {
  const ScratchDir disk;
  if (!onext4(disk.path())) {
    GTEST_SKIP() << "the temporary folder is not on ext4, which takes direct writes";
  }
  const fs::path path = disk.path() / "large.bin";
  const std::string name = path.string();
  failclosing = name.c_str();
  try {
    scene::writefile(path, bytesof(5 * mebibyte + 100, 5));
    ADD_FAILURE() << "reported written";
  } catch (const scene::Failure& failure) {
    EXPECT_EQ(failure.path, path);
    EXPECT_EQ(failure.reason, std::strerror(EIO));
  }
  failclosing = nullptr;
}

// A write that fails, small or large: the failure names the file and the system's reason.
TEST(Written, FailureNamesTheFileAndTheReason) {
  for (const std::size_t size : {std::size_t{100}, 5 * mebibyte}) {
    try {
      scene::writefile("/dev/full", std::string(size, 'x'));
      ADD_FAILURE() << size << " bytes written to /dev/full";
    } catch (const scene::Failure& failure) {
      EXPECT_EQ(failure.path, "/dev/full") << size;
      EXPECT_EQ(failure.reason, std::strerror(ENOSPC)) << size;
    }
  }
}

}  // namespace
