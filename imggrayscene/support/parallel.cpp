#include "support/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace scene {

namespace {

unsigned threadcount = 0;  // 0: the machine's

}  // namespace

void setthreads(unsigned count) { threadcount = count; }

unsigned threads() {
  return threadcount != 0 ? threadcount : std::max(1U, std::thread::hardware_concurrency());
}

void parallelloop(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::atomic<std::size_t> next{0};
  std::mutex failing;
  std::size_t failedat = count;
  std::exception_ptr failure;
  const auto work = [&] {
    for (std::size_t k = next++; k < count; k = next++) {
      try {
        body(k);
      } catch (...) {
        const std::lock_guard lock(failing);
        if (k < failedat) {
          failedat = k;
          failure = std::current_exception();
        }
      }
    }
  };
  const std::size_t helpers = std::min<std::size_t>(threads(), count) - (count > 0 ? 1 : 0);
  {
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
      pool.emplace_back(work);
    }
    work();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void forrows(std::size_t rows, std::size_t pixels,
             const std::function<void(std::size_t first, std::size_t end)>& body) {
  constexpr std::size_t large = std::size_t{1} << 20U;
  const std::size_t stretches = pixels >= large ? std::min<std::size_t>(threads(), rows) : 1;
  if (stretches <= 1) {
    body(0, rows);
    return;
  }
  parallelloop(stretches, [&](std::size_t stretch) {
    body(rows * stretch / stretches, rows * (stretch + 1) / stretches);
  });
}

}  // namespace scene
