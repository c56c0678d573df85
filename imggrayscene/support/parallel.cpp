#include "support/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace scene {

namespace {

unsigned threadcount = 0;  // 0: the cores this process may run on

// The cores this process may run on: those of its CPU affinity, which taskset, a container or a
// Slurm task's --cpus-per-task narrows, rather than all the machine's, which would put several
// threads on each core it has. The machine's where the affinity cannot be read.
unsigned ourcores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace

void setthreads(unsigned count) { threadcount = count; }

unsigned threads() {
  static const unsigned cores = ourcores();
  return threadcount != 0 ? threadcount : cores;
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
