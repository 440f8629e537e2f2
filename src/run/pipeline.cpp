#include "run/pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "text/spin_lock.h"

namespace patdb::run {

namespace {

// A wait that first spins: handing an item to a thread that sleeps costs
// a system call on both sides and, on a virtual machine, an interrupt
// between processors, which took a third of the committing thread's time
// when every page woke a worker.  A thread that has just finished an item
// usually finds the next one within microseconds, so it looks again for a
// while (pausing, then yielding, so that it never keeps a busy thread off
// a processor for long) before it goes to sleep.
template <class Ready>
bool SpinFor(const Ready& ready) {
  constexpr int kPauses = 2000;  // some microseconds
  constexpr int kYields = 50;
  for (int i = 0; i < kPauses; ++i) {
    if (ready()) return true;
    text::CpuRelax();
  }
  for (int i = 0; i < kYields; ++i) {
    if (ready()) return true;
    std::this_thread::yield();
  }
  return ready();
}

// What the calling thread and the workers share.  Items are handed over
// through counters and per-slot flags (atomics); the lock and condition
// variables serve only a thread that has gone to sleep.
//
// An item's data passes from the calling thread to a worker through
// admitted_ (released once the item is admitted, acquired before a
// worker claims it) and back through its slot's done flag (released by
// the worker, acquired by the committer).
class Shared {
 public:
  Shared(const PipelineSteps& steps, size_t window, unsigned workers, int64_t first)
      : steps_(steps),
        window_(window),
        workers_(workers),
        slots_(window),
        admitted_(first),
        claimed_(first) {}

  // A worker: takes admitted items until told to stop.
  void Work() {
    for (;;) {
      int64_t item = claimed_.load(std::memory_order_relaxed);
      if (item >= admitted_.load(std::memory_order_acquire)) {
        if (stop_.load(std::memory_order_acquire)) return;
        if (!SpinFor([&] { return Claimable() || stop_.load(std::memory_order_acquire); })) {
          Sleep();
        }
        continue;
      }
      if (!claimed_.compare_exchange_weak(item, item + 1, std::memory_order_acq_rel)) continue;
      WakeIfBehind();
      RunWork(item);
    }
  }

  // Hands an admitted item to the workers.
  void Queue(int64_t item) {
    admitted_.store(item + 1, std::memory_order_seq_cst);
    WakeIfBehind();
  }

  // Marks an item done with an error, without work.  The item is not
  // handed to the workers.
  void Fail(int64_t item, std::exception_ptr error) {
    Slot& slot = slots_[Index(item)];
    slot.error = std::move(error);
    slot.done.store(true, std::memory_order_release);
  }

  // Waits until the item's work is done; gives its error, if any, and
  // frees its flag for the item that takes the slot next.
  std::exception_ptr Await(int64_t item) {
    Slot& slot = slots_[Index(item)];
    auto done = [&] { return slot.done.load(std::memory_order_acquire); };
    // Until it is done, this thread works on items that no worker has
    // taken yet, in order (the one waited for first, if untaken): waiting
    // idle while items wait for a worker would leave a processor unused,
    // and on two processors halve the speed.  Only this thread admits
    // items, so once none is left untaken none comes until it commits.
    while (!done()) {
      int64_t next = claimed_.load(std::memory_order_relaxed);
      if (next >= admitted_.load(std::memory_order_acquire)) break;
      if (claimed_.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) RunWork(next);
    }
    if (!SpinFor(done)) {
      std::unique_lock<std::mutex> hold(lock_);
      committer_sleeping_.store(true, std::memory_order_seq_cst);
      wake_committer_.wait(hold, [&] { return slot.done.load(std::memory_order_seq_cst); });
      committer_sleeping_.store(false, std::memory_order_relaxed);
    }
    slot.done.store(false, std::memory_order_relaxed);
    return std::exchange(slot.error, nullptr);
  }

  void Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    stop_.store(true, std::memory_order_seq_cst);
    wake_workers_.notify_all();
  }

  size_t Index(int64_t item) const { return static_cast<size_t>(item) % window_; }

 private:
  struct alignas(64) Slot {
    std::atomic<bool> done{false};
    std::exception_ptr error;
  };

  bool Claimable() const {
    return claimed_.load(std::memory_order_seq_cst) < admitted_.load(std::memory_order_seq_cst);
  }

  // Wakes a sleeping worker when the workers that are awake have more
  // items before them than they are.  One wake is on its way at a time:
  // the worker it wakes looks again once it has claimed an item, so that
  // a batch of items wakes workers one after the other, each woken by the
  // one before, and the calling thread makes one wake at most, not one an
  // item.
  void WakeIfBehind() {
    const int sleeping = sleeping_.load(std::memory_order_seq_cst);
    if (sleeping == 0) return;
    const int64_t waiting =
        admitted_.load(std::memory_order_relaxed) - claimed_.load(std::memory_order_relaxed);
    if (waiting <= static_cast<int64_t>(workers_) - sleeping) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (wake_sent_ || in_wait_ == 0) return;
    wake_sent_ = true;
    wake_workers_.notify_one();
  }

  // Sleeps until an item can be claimed or the workers stop.  The count
  // of sleepers is raised before the last look, and the calling thread
  // raises admitted_ before it reads the count: one of the two sees the
  // other (both sequentially consistent), so no item waits for a worker
  // that sleeps.  A wake sent is taken by whichever sleeper returns from
  // its wait first, so that the next one can be sent.
  void Sleep() {
    std::unique_lock<std::mutex> hold(lock_);
    sleeping_.fetch_add(1, std::memory_order_seq_cst);
    while (!stop_.load(std::memory_order_seq_cst) && !Claimable()) {
      ++in_wait_;
      wake_workers_.wait(hold);
      --in_wait_;
      wake_sent_ = false;
    }
    sleeping_.fetch_sub(1, std::memory_order_relaxed);
  }

  // Works on a claimed item and marks it done.
  void RunWork(int64_t item) {
    Slot& slot = slots_[Index(item)];
    try {
      steps_.work(item, Index(item));
    } catch (...) {
      slot.error = std::current_exception();
    }
    Finish(slot);
  }

  void Finish(Slot& slot) {
    slot.done.store(true, std::memory_order_seq_cst);
    if (committer_sleeping_.load(std::memory_order_seq_cst)) {
      std::lock_guard<std::mutex> hold(lock_);
      wake_committer_.notify_one();
    }
  }

  const PipelineSteps& steps_;
  const size_t window_;
  const size_t workers_;
  std::vector<Slot> slots_;
  alignas(64) std::atomic<int64_t> admitted_;  // items below it are admitted
  alignas(64) std::atomic<int64_t> claimed_;   // items below it are taken by a worker
  alignas(64) std::atomic<int> sleeping_{0};
  std::atomic<bool> committer_sleeping_{false};
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable wake_workers_, wake_committer_;
  int in_wait_ = 0;         // workers in wake_workers_.wait (under lock_)
  bool wake_sent_ = false;  // a wake is on its way to one of them (under lock_)
};

// The workers, stopped and joined however the run of the pipeline ends.
class Workers {
 public:
  Workers(Shared& shared, unsigned count) : shared_(shared) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([&shared] { shared.Work(); });
  }
  ~Workers() {
    shared_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  Shared& shared_;
  std::vector<std::thread> threads_;
};

}  // namespace

int64_t RunPipeline(unsigned threads, size_t window, int64_t first, const PipelineSteps& steps) {
  if (window == 0) window = 1;
  if (threads == 0) threads = 1;
  Shared shared(steps, window, threads, first);
  Workers workers(shared, threads);
  int64_t next_admit = first;
  int64_t next_commit = first;
  bool ended = false;
  for (;;) {
    // Keep the window full: admit items in order until one does not
    // exist, so that the workers, which look for more for a while before
    // they sleep, find the next item at once.
    while (!ended && next_admit - next_commit < static_cast<int64_t>(window)) {
      const int64_t item = next_admit;
      bool exists = false;
      try {
        exists = steps.admit(item, shared.Index(item));
      } catch (...) {
        // Comes out at the item's turn; nothing after it is admitted.
        shared.Fail(item, std::current_exception());
        ++next_admit;
        ended = true;
        break;
      }
      if (!exists) {
        ended = true;
        break;
      }
      shared.Queue(item);
      ++next_admit;
    }
    if (next_commit == next_admit) break;  // all admitted are committed, and no more come
    if (std::exception_ptr error = shared.Await(next_commit)) std::rethrow_exception(error);
    steps.commit(next_commit, shared.Index(next_commit));
    ++next_commit;
  }
  return next_commit - first;
}

}  // namespace patdb::run
