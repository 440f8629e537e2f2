// An ordered, bounded pipeline: items 1, 2, 3, ... (pages) are worked on
// by several threads at once and committed one after the other, in their
// order, on the calling thread.
//
// Each item passes three steps:
//   admit   on the calling thread, in order: says whether the item exists
//           (the first that does not ends the items) and prepares it;
//   work    on any thread, several items at once: the part that needs no
//           shared state, e.g. reading, converting and parsing a page;
//   commit  on the calling thread, in order: what must happen as one
//           thread would do it, e.g. appending records.
// So everything that touches shared state runs on one thread in the order
// of a one-thread run, and only `work` runs in parallel.  The calling
// thread works too: on items no worker has taken while it waits for the
// one it commits next.  With no workers at all it does every step itself,
// item after item, and the pipeline is a plain loop.
//
// At most `window` items are admitted and not yet committed, so memory is
// bounded by the largest items in flight, not by the number of items.
//
// Items are handed over under one mutex, with a condition variable for
// the workers and one for the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace patdb::run {

// Starts a thread that runs `body`; throws std::system_error when the
// system cannot start one.  The default starts a std::thread; tests give
// one that fails.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

struct PipelineSteps {
  std::function<bool(int64_t item, size_t slot)> admit;
  std::function<void(int64_t item, size_t slot)> work;
  std::function<void(int64_t item, size_t slot)> commit;
  ThreadStarter start_thread;  // std::thread when empty
};

// Runs items first, first + 1, ... until admit says no, with `workers`
// threads besides the calling one.  A worker that cannot be started is
// done without: the run goes on with those that could, down to the
// calling thread alone.  Returns the number of items committed; *started,
// when given, receives the number of workers that ran.
//
// Exceptions come out in item order, as on one thread: one thrown by
// admit or work for an item comes out of RunPipeline when that item's
// turn to be committed has come (the items before it are committed
// first); one thrown by commit comes out at once.  From the first failure
// no item is admitted; no item after it is committed, and every worker
// has stopped when it comes out.
int64_t RunPipeline(unsigned workers, size_t window, int64_t first, const PipelineSteps& steps,
                    unsigned* started = nullptr);

// The same with one value of type Item per slot: admit prepares it for
// the item (on the calling thread), work changes it (on any thread),
// commit takes what it holds (on the calling thread).  A slot's value
// serves item after item, so that buffers it keeps are reused instead of
// being allocated anew for every item.
template <class Item>
int64_t RunInOrder(unsigned workers, size_t window, int64_t first,
                   const std::function<bool(int64_t, Item&)>& admit,
                   const std::function<void(int64_t, Item&)>& work,
                   const std::function<void(int64_t, Item&)>& commit,
                   const ThreadStarter& start_thread = nullptr, unsigned* started = nullptr) {
  std::vector<Item> slots(window == 0 ? 1 : window);
  PipelineSteps steps;
  steps.admit = [&](int64_t item, size_t slot) { return admit(item, slots[slot]); };
  steps.work = [&](int64_t item, size_t slot) { work(item, slots[slot]); };
  steps.commit = [&](int64_t item, size_t slot) { commit(item, slots[slot]); };
  steps.start_thread = start_thread;
  return RunPipeline(workers, window, first, steps, started);
}

}  // namespace patdb::run
