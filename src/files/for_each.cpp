/*
 * Hands out indexes from one shared counter to helper threads and the calling thread; the calls
 * for names and for failures are thin layers over that loop.
 */
#include "files/for_each.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace patdb::files {

void ForEachIndex(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(i);
  };
  // A thread is worth its start for some hundred names.
  constexpr size_t kNamesPerThread = 256;
  // With 1000 names and 8 threads this is 1000 / 256 = 3: two helpers and the calling thread.
  const size_t helpers_wanted =
      std::clamp<size_t>(count / kNamesPerThread, 1, std::max(threads, 1u));
  std::vector<std::thread> helpers;
  try {
    for (size_t i = 1; i < helpers_wanted; ++i) helpers.emplace_back(worker);
  } catch (const std::system_error&) {
    // A process or memory limit: the helpers started, and this thread, do it.
  }
  worker();
  // Joining comes before the return because the helpers use next and work by reference.
  for (std::thread& helper : helpers) helper.join();
}

text::Status ForEachIndexUntilFailure(size_t count, unsigned threads,
                                      const std::function<text::Status(size_t)>& work) {
  std::vector<text::Status> results(count);
  // Each index has its own slot, so the threads need no lock.
  ForEachIndex(count, threads, [&](size_t i) { results[i] = work(i); });
  for (text::Status& result : results) {
    if (!result.ok()) return result;
  }
  return text::Status::Ok();
}

text::Status ForEachName(const std::vector<std::string>& names, unsigned threads,
                         const std::function<text::Status(const std::string&)>& work) {
  return ForEachIndexUntilFailure(names.size(), threads, [&](size_t i) { return work(names[i]); });
}

}  // namespace patdb::files
