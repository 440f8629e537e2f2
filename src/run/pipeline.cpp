#include "run/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace patdb::run {

namespace {

// What the calling thread and the workers share.  Every field is read and
// written under `lock`; a slot's data passes between threads only through
// the flags here, so the lock orders it too.
class Shared {
 public:
  Shared(const PipelineSteps& steps, size_t window, unsigned workers)
      : steps_(steps), window_(window), workers_(workers), done_(window, false), errors_(window) {}

  // A worker: takes admitted items until told to stop.
  void Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      if (!stop_ && queue_.empty()) {
        ++waiting_;
        wake_workers_.wait(hold, [&] { return stop_ || !queue_.empty(); });
        --waiting_;
      }
      if (stop_) return;
      const int64_t item = queue_.front();
      queue_.pop_front();
      const size_t slot = Slot(item);
      hold.unlock();
      std::exception_ptr error;
      try {
        steps_.work(item, slot);
      } catch (...) {
        error = std::current_exception();
      }
      hold.lock();
      errors_[slot] = error;
      done_[slot] = true;
      if (item == waited_for_) wake_committer_.notify_one();
    }
  }

  // Hands an admitted item to the workers.
  // A waiting worker is woken only when the workers that are awake have
  // more items before them than they are: a wake is a system call, and
  // an awake worker takes the next item without one.
  void Queue(int64_t item) {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(item);
    if (waiting_ > 0 && queue_.size() > workers_ - waiting_) wake_workers_.notify_one();
  }

  // Marks an item done with an error, without work.
  void Fail(int64_t item, std::exception_ptr error) {
    std::lock_guard<std::mutex> hold(lock_);
    errors_[Slot(item)] = std::move(error);
    done_[Slot(item)] = true;
  }

  // Waits until the item's work is done; gives its error, if any, and
  // frees its flag for the item that takes the slot next.
  std::exception_ptr Await(int64_t item) {
    std::unique_lock<std::mutex> hold(lock_);
    waited_for_ = item;
    wake_committer_.wait(hold, [&] { return done_[Slot(item)]; });
    done_[Slot(item)] = false;
    return std::exchange(errors_[Slot(item)], nullptr);
  }

  void Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    wake_workers_.notify_all();
  }

  size_t Slot(int64_t item) const { return static_cast<size_t>(item) % window_; }

 private:
  const PipelineSteps& steps_;
  const size_t window_;
  const size_t workers_;
  size_t waiting_ = 0;  // workers waiting for an item
  std::mutex lock_;
  std::condition_variable wake_workers_, wake_committer_;
  std::deque<int64_t> queue_;
  std::vector<bool> done_;
  std::vector<std::exception_ptr> errors_;
  int64_t waited_for_ = -1;
  bool stop_ = false;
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
  Shared shared(steps, window, threads);
  Workers workers(shared, threads);
  int64_t next_admit = first;
  int64_t next_commit = first;
  bool ended = false;
  for (;;) {
    // Fill the window whenever half of it is free: admit items in order
    // until one does not exist.  Admitting in batches wakes the workers
    // once a batch rather than once an item.
    const auto free = static_cast<int64_t>(window) - (next_admit - next_commit);
    const bool refill = free >= std::max<int64_t>(1, static_cast<int64_t>(window) / 2);
    while (refill && !ended && next_admit - next_commit < static_cast<int64_t>(window)) {
      const int64_t item = next_admit;
      bool exists = false;
      try {
        exists = steps.admit(item, shared.Slot(item));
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
    steps.commit(next_commit, shared.Slot(next_commit));
    ++next_commit;
  }
  return next_commit - first;
}

}  // namespace patdb::run
