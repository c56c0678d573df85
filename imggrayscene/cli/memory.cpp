#include "cli/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __GLIBC__  // defined by the headers above
#include <malloc.h>
#endif

namespace scene {

void keeplargebuffers() {
#ifdef __GLIBC__
  // By default glibc maps each large buffer afresh and hands it back when freed, and every page
  // of it faults in again: at 3840 x 2880 that was a third of a render's time. Kept in one heap
  // instead, they are reused.
  (void)mallopt(M_MMAP_THRESHOLD, 1 << 30);
  (void)mallopt(M_TRIM_THRESHOLD, 1 << 30);
  (void)mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace scene

// The sanitizers count every new and delete themselves: under them, these stay theirs.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define IMGGRAYSCENE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IMGGRAYSCENE_SANITIZED 1
#endif

#ifndef IMGGRAYSCENE_SANITIZED

namespace {

// Large buffers ask the kernel for huge pages (2 MiB, where it has transparent ones for those
// who ask): a buffer's first touch then faults once every 2 MiB instead of every 4 KiB. On a
// virtual machine a fault costs microseconds, and a 3840 x 2880 pass touches a gigabyte afresh:
// with huge pages it ran in half the time. Smaller blocks are left as they are.
constexpr std::size_t hugepage = std::size_t{2} << 20U;
constexpr std::size_t large = 2 * hugepage;

void askhugepages(void* block, std::size_t size) {
  char* const start = static_cast<char*>(block);
  const std::size_t intofirst = reinterpret_cast<std::uintptr_t>(start) % hugepage;
  const std::size_t before = intofirst == 0 ? 0 : hugepage - intofirst;
  const std::size_t after = reinterpret_cast<std::uintptr_t>(start + size) % hugepage;
  if (size > before + after) {
    // Only a hint: where the kernel has no huge pages the buffer is as it was.
    (void)madvise(start + before, size - before - after, MADV_HUGEPAGE);
  }
}

}  // namespace

// Every new and delete of the program, C++'s replaceable allocation functions; the others (arrays,
// nothrow, sized) come to these.
void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);  // NOLINT(cppcoreguidelines-no-malloc)
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  if (size >= large) {
    askhugepages(block, size);
  }
  return block;
}

void operator delete(void* block) noexcept {
  std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
  std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
}

#endif
