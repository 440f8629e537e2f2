// Work spread over threads: each index done once, and a failure on any
// thread (memory running out) comes out of the call instead of ending
// the program.
#include "places/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

namespace patdb::places {
namespace {

TEST(ParallelFor, EachIndexOnceAndAFailureComesOut) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::atomic<int>> done(1000);
    ParallelFor(done.size(), threads, [&](size_t i) { ++done[i]; });
    for (const std::atomic<int>& count : done) EXPECT_EQ(count, 1);
    for (size_t failing : {size_t{0}, size_t{700}}) {
      EXPECT_THROW(ParallelFor(1000, threads,
                               [&](size_t i) {
                                 if (i == failing) throw std::bad_alloc();
                               }),
                   std::bad_alloc);
    }
  }
}

}  // namespace
}  // namespace patdb::places
