#include "places/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace patdb::places {

void ParallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < count; i = next++) work(i);
  };
  size_t helpers = std::min<size_t>(threads, count);
  std::vector<std::thread> pool;
  for (size_t t = 1; t < helpers; ++t) {
    // A thread the system will not give only leaves more to the others.
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error&) {
      break;
    }
  }
  worker();
  for (std::thread& thread : pool) thread.join();
}

unsigned PlaceThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

}  // namespace patdb::places
