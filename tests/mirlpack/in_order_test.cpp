// The worker pool of a run (base/in_order.h): results are taken in their order whatever the
// number of jobs, no more are made ahead than the window allows, and an error reaches the
// caller at its turn, with everything before it taken and nothing after it.

#include "base/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mirl::pack {
namespace {

TEST(InOrder, TakesEveryResultInItsOrderAndMakesFewAhead) {
  for (const unsigned jobs : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(jobs);
    constexpr size_t kCount = 40;
    std::atomic<size_t> made{0}, taken{0}, most_ahead{0};
    std::vector<size_t> order;
    InOrder(
        kCount, jobs,
        [&](size_t i) {
          const size_t ahead = ++made - taken.load();
          size_t seen = most_ahead.load();
          while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
          }
          // Early ones take longest, so that later ones are done first.
          if (i < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5 * (4 - i)));
          return std::to_string(i);
        },
        [&](size_t i, std::string&& result) {
          EXPECT_EQ(result, std::to_string(i));
          order.push_back(i);
          ++taken;
        });
    ASSERT_EQ(order.size(), kCount);
    for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(order[i], i);
    EXPECT_LE(most_ahead.load(), jobs == 1 ? 1 : 2 * size_t{jobs} + 1);
  }
}

TEST(InOrder, AnErrorComesAtItsTurnAfterEverythingBeforeIt) {
  struct Case {
    const char* what;
    std::vector<size_t> failing_makes;  // make(i) throws for these
    size_t failing_take;                // take(i) throws for this one (kCount: none)
    std::string error;                  // the one that reaches the caller
    size_t taken;                       // results taken before it
  };
  constexpr size_t kCount = 30;
  const Case cases[] = {
      {"one make fails", {7}, kCount, "make 7", 7},
      {"the first of two fails first", {12, 5}, kCount, "make 5", 5},
      {"the first result fails", {0}, kCount, "make 0", 0},
      {"a take fails", {}, 9, "take 9", 9},
      {"a take fails before a later make", {20}, 3, "take 3", 3},
  };
  for (const Case& c : cases) {
    for (const unsigned jobs : {1u, 4u}) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      std::vector<size_t> taken;
      std::mutex made_mutex;
      std::vector<size_t> made;
      try {
        InOrder(
            kCount, jobs,
            [&](size_t i) {
              {
                std::lock_guard lock(made_mutex);
                made.push_back(i);
              }
              for (const size_t f : c.failing_makes) {
                if (i == f) throw std::runtime_error("make " + std::to_string(i));
              }
              return i;
            },
            [&](size_t i, size_t&& result) {
              EXPECT_EQ(result, i);
              if (i == c.failing_take) throw std::runtime_error("take " + std::to_string(i));
              taken.push_back(i);
            });
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
      ASSERT_EQ(taken.size(), c.taken);
      for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
      // Nothing far past the error was made: the window bounds what was under way.
      for (const size_t i : made) EXPECT_LT(i, c.taken + 1 + 2 * size_t{jobs}) << i;
    }
  }
}

TEST(InOrder, JobsForZeroIsOnePerCore) {
  EXPECT_EQ(JobsFor(3), 3u);
  EXPECT_GE(JobsFor(0), 1u);
  EXPECT_EQ(JobsFor(0), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace mirl::pack
