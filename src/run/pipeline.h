// An ordered, bounded pipeline: items 1, 2, 3, ... (pages) are worked on
// by several threads at once and committed one after the other, in their
// order, on the calling thread.
//
// Each item passes three steps:
//   admit   on the calling thread, in order: says whether the item exists
//           (the first that does not ends the items) and prepares it, e.g.
//           opens its file;
//   work    on any thread, several items at once (on the workers, and on
//           the calling thread while it waits for an item): the part that
//           needs no shared state, e.g. reading and converting a page;
//   commit  on the calling thread, in order: what must happen as one
//           thread would do it, e.g. appending records.
// So everything that touches shared state runs on one thread in the order
// of a one-thread run, and only `work` runs in parallel.
//
// Items are handed over through atomic counters; a worker that finds no
// item looks again for a while before it sleeps, since waking a thread
// costs more than most items take.
//
// At most `window` items are admitted and not yet committed, so memory is
// bounded by the largest items in flight, not by the number of items.
//
// The steps exchange an item's data through a slot, a number below
// `window` that is the item's own from admit to commit; RunInOrder keeps
// one value per slot for the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace patdb::run {

struct PipelineSteps {
  std::function<bool(int64_t item, size_t slot)> admit;
  std::function<void(int64_t item, size_t slot)> work;
  std::function<void(int64_t item, size_t slot)> commit;
};

// Runs items first, first + 1, ... until admit says no, on `threads`
// worker threads (at least 1).  Returns the number of items committed.
//
// Exceptions come out in item order, as on one thread: one thrown by
// admit or work for an item comes out of RunPipeline when that item's
// turn to be committed has come (the items before it are committed
// first); one thrown by commit comes out at once.  Either way no item
// after it is committed and every worker has stopped when it comes out.
int64_t RunPipeline(unsigned threads, size_t window, int64_t first, const PipelineSteps& steps);

// The same with one value of type Item per slot: admit prepares it for
// the item (on the calling thread), work changes it (on a worker), commit
// takes what it holds (on the calling thread).  A slot's value serves
// item after item, so that buffers it keeps are reused instead of being
// allocated anew for every item; commit frees what should not be kept.
template <class Item>
int64_t RunInOrder(unsigned threads, size_t window, int64_t first,
                   const std::function<bool(int64_t, Item&)>& admit,
                   const std::function<void(int64_t, Item&)>& work,
                   const std::function<void(int64_t, Item&)>& commit) {
  std::vector<Item> slots(window == 0 ? 1 : window);
  PipelineSteps steps;
  steps.admit = [&](int64_t item, size_t slot) { return admit(item, slots[slot]); };
  steps.work = [&](int64_t item, size_t slot) { work(item, slots[slot]); };
  steps.commit = [&](int64_t item, size_t slot) { commit(item, slots[slot]); };
  return RunPipeline(threads, window, first, steps);
}

}  // namespace patdb::run
