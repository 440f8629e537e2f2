#include "run/pipeline.h"

#include <algorithm>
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
//
// The calling thread commits every item, so its time sets the pace of a
// run on many threads.  It takes the lock once an item: to hand over the
// items it has admitted and to take the one it commits next.  Workers
// take it once an item too: to mark one done and claim the next.
class Shared {
 public:
  Shared(const PipelineSteps& steps, size_t window, int64_t first)
      : steps_(steps),
        window_(window),
        batch_(static_cast<int64_t>(std::max<size_t>(window / 8, 1))),
        slots_(window),
        admitted_(first),
        claimed_(first) {}

  size_t Index(int64_t item) const { return static_cast<size_t>(item) % window_; }

  // A worker: works on admitted items until told to stop.  One that
  // claims an item and sees more waiting wakes the next sleeper, so that a
  // batch wakes as many workers as it needs, each woken by the one before.
  void Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      while (!stop_ && claimed_ == admitted_) {
        ++sleeping_;
        wake_workers_.wait(hold);
        --sleeping_;
      }
      if (stop_) return;
      const int64_t item = claimed_++;
      if (claimed_ < admitted_ && sleeping_ > 0) wake_workers_.notify_one();
      RunWork(item, hold);
    }
  }

  // Marks an item failed in admit: it is never worked on.
  void Fail(int64_t item, std::exception_ptr error) {
    std::lock_guard<std::mutex> hold(lock_);
    Slot& slot = slots_[Index(item)];
    slot.error = std::move(error);
    slot.done = true;
    NoteFailure(item);
  }

  // Hands the items below `admitted` to the workers, then waits until
  // the work on `item` is done; works on it itself when no worker has
  // taken it (with no workers, on every item).  Returns how many items
  // from `item` on are done, at most `batch_`: the caller commits them
  // one after the other, each with its error taken by TakeError, without
  // the lock.  *failed tells whether any item has failed, so that
  // admission stops.
  //
  // The calling thread sets the pace, so it takes the lock once a batch,
  // not once an item, and wakes a sleeping worker once a batch waits for
  // them: every lock it had to wait for and every wake was a system call
  // on it, and with one of each an item (over 20,000 pages on 15 threads
  // the workers were asleep at 19,800 of the items handed over) the run
  // was slower than the spinning handoff this one replaced.  It works on
  // no item but the one it waits for: the time it spends on a page is
  // time the commits wait.
  int64_t HandOverAndAwait(int64_t admitted, int64_t item, bool* failed) {
    std::unique_lock<std::mutex> hold(lock_);
    admitted_ = std::max(admitted_, admitted);
    if (sleeping_ > 0 && admitted_ - claimed_ >= batch_) wake_workers_.notify_one();
    while (!slots_[Index(item)].done) {
      if (claimed_ == item) {
        RunWork(claimed_++, hold);
        continue;
      }
      awaited_ = item;
      wake_committer_.wait(hold);
    }
    awaited_ = -1;
    int64_t done = 1;
    while (done < batch_ && item + done < admitted_ && slots_[Index(item + done)].done) ++done;
    *failed = failed_;
    return done;
  }

  // The error of a done item that HandOverAndAwait gave, if any; frees its
  // slot for the item that takes it next.  No worker touches the slot
  // until that item is handed over, under the lock.
  std::exception_ptr TakeError(int64_t item) {
    Slot& slot = slots_[Index(item)];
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

  void NoteFailure(int64_t item) {
    if (!failed_ || item < first_failed_) {
      failed_ = true;
      first_failed_ = item;
    }
  }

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
    if (error) NoteFailure(item);
    slot.error = std::move(error);
    slot.done = true;
    if (item == awaited_) wake_committer_.notify_one();
  }

  const PipelineSteps& steps_;
  const size_t window_;
  const int64_t batch_;  // items that wait before sleeping workers are woken
  std::mutex lock_;
  std::condition_variable wake_workers_, wake_committer_;
  std::vector<Slot> slots_;
  int64_t admitted_;  // items below it are handed over
  int64_t claimed_;   // items below it are taken by a thread
  int64_t awaited_ = -1;
  int64_t first_failed_ = 0;
  bool failed_ = false;
  bool stop_ = false;
  int sleeping_ = 0;  // workers waiting for items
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
  int64_t next_admit = first;  // items below it are admitted
  int64_t handed = first;      // items below it exist and are handed over
  int64_t next_commit = first;
  bool ended = false, failed = false;
  for (;;) {
    // Keep the window full, admitting items in order until one does not
    // exist or one has failed.
    while (!ended && next_admit - next_commit < static_cast<int64_t>(window)) {
      if (failed) {
        ended = true;
        break;
      }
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
      handed = ++next_admit;
    }
    if (next_commit == next_admit) break;  // all admitted are committed, and no more come
    const int64_t done = shared.HandOverAndAwait(handed, next_commit, &failed);
    for (const int64_t end = next_commit + done; next_commit < end; ++next_commit) {
      if (std::exception_ptr error = shared.TakeError(next_commit)) std::rethrow_exception(error);
      steps.commit(next_commit, shared.Index(next_commit));
    }
  }
  return next_commit - first;
}

}  // namespace patdb::run
