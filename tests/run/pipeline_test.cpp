// The ordered pipeline on its own, with plain functions: every item is
// committed once, in order, on the calling thread; work overlaps; no more
// items are in flight than the window allows; an error comes out at its
// item's turn, as it would on one thread; and workers that cannot start
// are done without.
#include "run/pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace patdb::run {
namespace {

// Work of uneven cost, so that items finish out of order.
uint64_t Churn(int64_t item) {
  uint64_t x = static_cast<uint64_t>(item);
  for (int i = 0; i < (item * 7919) % 13 * 2000; ++i) x = x * 6364136223846793005u + 1;
  return x;
}

struct Tally {
  std::vector<int64_t> committed;
  std::vector<uint64_t> values;
  std::atomic<int> in_flight{0}, most_in_flight{0};
  int64_t admitted = 0;
};

// Runs items 1 .. last through RunInOrder with `threads` workers; `fail`
// may throw in any step.
int64_t RunItems(unsigned threads, size_t window, int64_t last, Tally& tally,
                 const std::function<void(const char* step, int64_t)>& fail = nullptr,
                 const ThreadStarter& start = nullptr, unsigned* started = nullptr) {
  const std::thread::id caller = std::this_thread::get_id();
  return RunInOrder<uint64_t>(
      threads, window, 1,
      [&](int64_t item, uint64_t& value) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++tally.admitted;
        if (fail) fail("admit", item);
        if (item > last) return false;
        int now = ++tally.in_flight;
        int most = tally.most_in_flight;
        while (now > most && !tally.most_in_flight.compare_exchange_weak(most, now)) {
        }
        value = static_cast<uint64_t>(item);
        return true;
      },
      [&](int64_t item, uint64_t& value) {
        if (fail) fail("work", item);
        value = Churn(static_cast<int64_t>(value));
      },
      [&](int64_t item, uint64_t& value) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        if (fail) fail("commit", item);
        --tally.in_flight;
        tally.committed.push_back(item);
        tally.values.push_back(value);
      },
      start, started);
}

TEST(Pipeline, CommitsEveryItemOnceInOrderWithinTheWindow) {
  struct Case {
    unsigned threads;
    size_t window;
    int64_t items;
  };
  for (const Case& c :
       {Case{0, 1, 20}, Case{0, 4, 20}, Case{1, 1, 20}, Case{1, 4, 20}, Case{4, 1, 20},
        Case{8, 3, 200}, Case{8, 64, 500}, Case{3, 7, 0}, Case{16, 32, 1}}) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, window " + std::to_string(c.window) + ", " +
                 std::to_string(c.items) + " items");
    Tally tally;
    EXPECT_EQ(RunItems(c.threads, c.window, c.items, tally), c.items);
    ASSERT_EQ(tally.committed.size(), static_cast<size_t>(c.items));
    for (int64_t k = 1; k <= c.items; ++k) {
      EXPECT_EQ(tally.committed[k - 1], k);
      EXPECT_EQ(tally.values[k - 1], Churn(k));
    }
    // The first item that does not exist ends the admissions.
    EXPECT_EQ(tally.admitted, c.items + 1);
    EXPECT_LE(tally.most_in_flight, static_cast<int>(c.window));
  }
}

TEST(Pipeline, WorkRunsOnSeveralThreadsAtOnce) {
  // The first four items wait for each other inside work: on fewer than
  // four threads at once they would never finish (the wait gives up after
  // a minute so that a fault fails the test instead of hanging it).
  constexpr int kTogether = 4;
  std::mutex lock;
  std::condition_variable all_in;
  int entered = 0;
  bool met = true;
  int64_t committed = RunInOrder<int>(
      kTogether, 8, 1, [](int64_t item, int&) { return item <= 10; },
      [&](int64_t item, int&) {
        if (item > kTogether) return;
        std::unique_lock<std::mutex> hold(lock);
        ++entered;
        all_in.notify_all();
        if (!all_in.wait_for(hold, std::chrono::minutes(1), [&] { return entered >= kTogether; }))
          met = false;
      },
      [](int64_t, int&) {});
  EXPECT_EQ(committed, 10);
  EXPECT_TRUE(met) << "work of " << kTogether << " items never ran at once";
}

TEST(Pipeline, AnErrorComesOutAtItsItemsTurn) {
  struct Case {
    const char* step;
    int64_t item;
  };
  for (const Case& c :
       {Case{"admit", 6}, Case{"work", 4}, Case{"commit", 3}, Case{"work", 1}, Case{"admit", 1}}) {
    for (unsigned threads : {0u, 8u}) {
      SCOPED_TRACE(std::string(c.step) + " fails at item " + std::to_string(c.item) + ", " +
                   std::to_string(threads) + " threads");
      Tally tally;
      auto fail = [&](const char* step, int64_t item) {
        if (std::string(step) == c.step && item == c.item) {
          throw std::runtime_error(std::string(step) + " " + std::to_string(item));
        }
      };
      try {
        RunItems(threads, 5, 100, tally, fail);
        ADD_FAILURE() << "no error came out";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), std::string(c.step) + " " + std::to_string(c.item));
      }
      // Every item before it is committed, none from it on.
      std::vector<int64_t> before;
      for (int64_t k = 1; k < c.item; ++k) before.push_back(k);
      EXPECT_EQ(tally.committed, before);
    }
  }
}

// Workers that cannot be started (a process or memory limit) are done
// without: the items are all committed, in order, by the workers that
// started, or by the calling thread alone.
TEST(Pipeline, ThreadsThatCannotStartAreDoneWithout) {
  for (unsigned startable : {0u, 1u, 3u}) {
    SCOPED_TRACE(std::to_string(startable) + " of 8 workers start");
    unsigned tried = 0;
    const ThreadStarter start = [&](std::function<void()> body) {
      if (tried++ >= startable) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      return std::thread(std::move(body));
    };
    Tally tally;
    unsigned started = 99;
    EXPECT_EQ(RunItems(8, 16, 100, tally, nullptr, start, &started), 100);
    EXPECT_EQ(started, startable);
    ASSERT_EQ(tally.committed.size(), 100u);
    for (int64_t k = 1; k <= 100; ++k) EXPECT_EQ(tally.values[k - 1], Churn(k));
  }
}

}  // namespace
}  // namespace patdb::run
