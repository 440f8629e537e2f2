#include "places/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace patdb::places {

void ParallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  // The first failure (memory running out) ends the work on every thread
  // and comes out of the call once all have stopped: a thread left
  // running, or one that throws, would end the program.
  std::mutex lock;
  std::exception_ptr failure;
  auto worker = [&] {
    try {
      for (size_t i = next++; i < count; i = next++) work(i);
    } catch (...) {
      next = count;
      std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
    }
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
  if (failure) std::rethrow_exception(failure);
}

unsigned PlaceThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

}  // namespace patdb::places
