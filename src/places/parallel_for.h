// Work spread over threads: each index of a range done once, by one of a
// few threads, in no set order.  The places use it to read the countries
// of a gazetteer and to locate many places at once; each index writes
// only its own result, so the results are the same on any number of
// threads.
#pragma once

#include <cstddef>
#include <functional>

namespace patdb::places {

// Calls work(i) for every i in [0, count) on at most `threads` threads
// (the caller's among them; fewer when the system gives no more), and
// returns when all are done.  An exception from work stops the rest and
// comes out once every thread has stopped.
void ParallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& work);

// The threads worth using on this machine for such work: its cores, at
// most eight, at least one.
unsigned PlaceThreads();

}  // namespace patdb::places
