// The parallel loop, which every frame's rows, every frame's files and every seed's scene run
// on: each item exactly once, on several threads at once; loops within loops' items, however
// deep and however busy every thread is, done; the failure of the lowest item told, after every
// item ran; and the threads a loop takes held to threads().
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/parallel.h"

namespace {

// Sets the loop's thread count for a test, and puts back the cores' count after it.
class Threads {
 public:
  explicit Threads(unsigned count) { scene::setthreads(count); }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;
  ~Threads() { scene::setthreads(0); }
};

TEST(ParallelLoop, RunsEachItemOnceOnSeveralThreads) {
  const Threads threads(4);
  for (const std::size_t count : {0UL, 1UL, 3UL, 4UL, 1000UL}) {
    std::vector<std::atomic<int>> runs(count);
    std::mutex held;
    std::set<std::thread::id> ran;
    scene::parallelloop(count, [&](std::size_t k) {
      ++runs[k];
      // Long enough that the other threads come to the loop before it ends.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const std::lock_guard lock(held);
      ran.insert(std::this_thread::get_id());
    });
    for (std::size_t k = 0; k < count; ++k) {
      EXPECT_EQ(runs[k], 1) << k << " of " << count;
    }
    EXPECT_LE(ran.size(), std::min<std::size_t>(count, 4)) << count;
    if (count >= 1000) {
      EXPECT_GT(ran.size(), 1U);
    }
  }
}

TEST(ParallelLoop, FinishesLoopsWithinLoopsWhenEveryThreadIsBusy) {
  for (const unsigned count : {1U, 2U, 8U}) {
    const Threads threads(count);
    // Three deep, each item of each level a loop of its own: far more loops than threads.
    std::atomic<long> leaves{0};
    scene::parallelloop(16, [&](std::size_t /*outer*/) {
      scene::parallelloop(8, [&](std::size_t /*middle*/) {
        scene::parallelloop(4, [&](std::size_t /*inner*/) { ++leaves; });
      });
    });
    EXPECT_EQ(leaves, 16 * 8 * 4) << count;
  }
}

TEST(ParallelLoop, TellsTheLowestFailureAfterEveryItemRan) {
  const Threads threads(4);
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> ran{0};
    try {
      scene::parallelloop(64, [&](std::size_t k) {
        ++ran;
        if (k % 10 == 7) {
          throw std::runtime_error("item " + std::to_string(k));
        }
      });
      ADD_FAILURE() << "no failure told";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "item 7");
    }
    EXPECT_EQ(ran, 64);
  }
}

TEST(ParallelLoop, OnOneThreadRunsInOrderOnTheCaller) {
  const Threads threads(1);
  std::vector<std::size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  scene::parallelloop(50, [&](std::size_t k) {
    order.push_back(k);
    elsewhere |= std::this_thread::get_id() != caller;
  });
  ASSERT_EQ(order.size(), 50U);
  for (std::size_t k = 0; k < order.size(); ++k) {
    EXPECT_EQ(order[k], k);
  }
  EXPECT_FALSE(elsewhere);
}

}  // namespace
