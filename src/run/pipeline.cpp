#include "run/pipeline.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

namespace patdb::run {

namespace {

// What the calling thread and the workers share, all of it under lock_.
// An item's data passes to the thread that works on it when it is
// claimed, and back when it is marked done: both under the lock.
class Shared {
 public:
  Shared(const PipelineSteps& steps, size_t window, int64_t first)
      : steps_(steps), window_(window), slots_(window), admitted_(first), claimed_(first) {}

  size_t Index(int64_t item) const { return static_cast<size_t>(item) % window_; }

  // A worker: works on admitted items until told to stop.
  void Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_workers_.wait(hold, [&] { return stop_ || claimed_ < admitted_; });
      if (stop_) return;
      RunWork(claimed_++, hold);
    }
  }

  // Hands an admitted item to the workers.
  void Queue(int64_t item) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      admitted_ = item + 1;
    }
    wake_workers_.notify_one();
  }

  // Marks an item failed in admit: it is never worked on.
  void Fail(int64_t item, std::exception_ptr error) {
    std::lock_guard<std::mutex> hold(lock_);
    Slot& slot = slots_[Index(item)];
    slot.error = std::move(error);
    slot.done = true;
    if (!failed_ || item < first_failed_) {
      failed_ = true;
      first_failed_ = item;
    }
  }

  // Whether an item has failed: admission stops there.
  bool failed() {
    std::lock_guard<std::mutex> hold(lock_);
    return failed_;
  }

  // Waits until the item's work is done, working meanwhile on items that
  // no worker has taken yet (waiting idle would leave a processor unused,
  // and with no workers nobody else would do them).  Gives the item's
  // error, if any, and frees its slot for the item that takes it next.
  std::exception_ptr Await(int64_t item) {
    std::unique_lock<std::mutex> hold(lock_);
    Slot& slot = slots_[Index(item)];
    while (!slot.done) {
      if (claimed_ < admitted_) {
        RunWork(claimed_++, hold);
        continue;
      }
      awaited_ = item;
      wake_committer_.wait(hold);
    }
    awaited_ = -1;
    slot.done = false;
    return std::exchange(slot.error, nullptr);
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_workers_.notify_all();
  }

 private:
  struct Slot {
    bool done = false;
    std::exception_ptr error;
  };

  // Works on a claimed item without the lock, and marks it done.  After a
  // failure the items behind the failed one are not worked on: they will
  // not be committed.
  void RunWork(int64_t item, std::unique_lock<std::mutex>& hold) {
    std::exception_ptr error;
    if (!failed_ || item < first_failed_) {
      hold.unlock();
      try {
        steps_.work(item, Index(item));
      } catch (...) {
        error = std::current_exception();
      }
      hold.lock();
    }
    Slot& slot = slots_[Index(item)];
    slot.error = std::move(error);
    slot.done = true;
    if (slot.error && (!failed_ || item < first_failed_)) {
      failed_ = true;
      first_failed_ = item;
    }
    if (item == awaited_) wake_committer_.notify_one();
  }

  const PipelineSteps& steps_;
  const size_t window_;
  std::mutex lock_;
  std::condition_variable wake_workers_, wake_committer_;
  std::vector<Slot> slots_;
  int64_t admitted_;  // items below it are admitted
  int64_t claimed_;   // items below it are taken by a thread
  int64_t awaited_ = -1;
  int64_t first_failed_ = 0;
  bool failed_ = false;
  bool stop_ = false;
};

// The workers that could be started, stopped and joined however the run
// of the pipeline ends.
class Workers {
 public:
  Workers(Shared& shared, unsigned count, const ThreadStarter& start) : shared_(shared) {
    for (unsigned i = 0; i < count; ++i) {
      std::function<void()> body = [&shared] { shared.Work(); };
      try {
        threads_.push_back(start ? start(std::move(body)) : std::thread(std::move(body)));
      } catch (const std::system_error&) {
        break;  // a process or memory limit: the threads started do the work
      }
    }
  }
  ~Workers() {
    shared_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  unsigned count() const { return static_cast<unsigned>(threads_.size()); }

 private:
  Shared& shared_;
  std::vector<std::thread> threads_;
};

}  // namespace

int64_t RunPipeline(unsigned workers, size_t window, int64_t first, const PipelineSteps& steps,
                    unsigned* started) {
  if (window == 0) window = 1;
  Shared shared(steps, window, first);
  Workers threads(shared, workers, steps.start_thread);
  if (started) *started = threads.count();
  int64_t next_admit = first;
  int64_t next_commit = first;
  bool ended = false;
  for (;;) {
    // Keep the window full, admitting items in order until one does not
    // exist or one has failed.
    while (!ended && next_admit - next_commit < static_cast<int64_t>(window)) {
      if (shared.failed()) {
        ended = true;
        break;
      }
      const int64_t item = next_admit;
      bool exists = false;
      try {
        exists = steps.admit(item, shared.Index(item));
      } catch (...) {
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
