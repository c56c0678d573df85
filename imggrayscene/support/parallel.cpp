#include "support/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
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

namespace {

// One call of parallelloop: its items, handed out one at a time to the caller and to the pool's
// threads that join it, and the failure of its lowest item.
struct Loop {
  Loop(const std::function<void(std::size_t)>& items, std::size_t many)
      : body(&items),
        count(many),
        wanted(std::min<std::size_t>(threads(), many) - (many > 0 ? 1 : 0)),
        failedat(many) {}

  const std::function<void(std::size_t)>* body;
  std::size_t count;
  std::atomic<std::size_t> next{0};
  std::size_t wanted;      // threads of the pool it may still take
  std::size_t joined = 0;  // threads of the pool in it now (guarded by the pool's lock)
  std::mutex failing;
  std::size_t failedat;
  std::exception_ptr failure;

  // Runs items until none is left.
  void work() {
    for (std::size_t k = next++; k < count; k = next++) {
      try {
        (*body)(k);
      } catch (...) {
        const std::lock_guard lock(failing);
        if (k < failedat) {
          failedat = k;
          failure = std::current_exception();
        }
      }
    }
  }
};

// Threads kept for the whole run, each waiting for a loop that wants help; made as loops first
// want them (up to threads() - 1), so that a loop starts at once rather than after making its
// threads. A loop's caller works on it too and never waits for a thread to come, only for those
// that joined it to finish their items; meanwhile it helps the loops that want help (those begun
// within those items), so that no core idles while there is work. A loop within a loop's item
// (nested) is done by its caller if every thread is busy.
class Pool {
 public:
  ~Pool() {
    {
      const std::lock_guard lock(held_);
      stopping_ = true;
    }
    wanting_.notify_all();
    threads_.clear();  // joins them
  }

  void run(Loop& loop) {
    {
      const std::lock_guard lock(held_);
      while (threads_.size() < loop.wanted) {
        threads_.emplace_back([this] { serve(); });
      }
      open_.push_back(&loop);
    }
    wanting_.notify_all();
    changed_.notify_all();
    loop.work();
    std::unique_lock lock(held_);
    std::erase(open_, &loop);
    while (loop.joined != 0) {
      if (open_.empty()) {
        changed_.wait(lock);
      } else {
        help(lock);
      }
    }
  }

 private:
  void serve() {
    std::unique_lock lock(held_);
    while (true) {
      wanting_.wait(lock, [&] { return stopping_ || !open_.empty(); });
      if (stopping_) {
        return;
      }
      help(lock);
    }
  }

  // Works on the oldest loop that wants help until its items are all taken; called and left
  // with the lock held.
  void help(std::unique_lock<std::mutex>& lock) {
    Loop& loop = *open_.front();
    ++loop.joined;
    if (--loop.wanted == 0) {
      open_.pop_front();
    }
    lock.unlock();
    loop.work();
    lock.lock();
    // The loop's caller may return as soon as this is 0: it is not touched again.
    --loop.joined;
    changed_.notify_all();
  }

  std::mutex held_;
  std::condition_variable wanting_;  // a loop wants help, or the pool stops
  std::condition_variable changed_;  // a thread left a loop, or a loop wants help
  std::deque<Loop*> open_;           // loops that want help, oldest first
  bool stopping_ = false;
  std::vector<std::jthread> threads_;
};

Pool& pool() {
  static Pool kept;
  return kept;
}

}  // namespace

void parallelloop(std::size_t count, const std::function<void(std::size_t)>& body) {
  Loop loop(body, count);
  if (loop.wanted == 0) {
    loop.work();
  } else {
    pool().run(loop);
  }
  if (loop.failure) {
    std::rethrow_exception(loop.failure);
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
