// Work over many names at once: the commit and the recovery rename,
// link and remove thousands of page copies, and a system call per name
// is worth spreading over threads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "text/status.h"

namespace patdb::files {

// Calls work(i) for every i below count, on up to `threads` threads at
// once.
void ForEachIndex(size_t count, unsigned threads, const std::function<void(size_t)>& work);

// The same, where work can fail: the first failure, in the order of i, is
// the result.  Each i is worked on once, whatever fails.
text::Status ForEachIndexUntilFailure(size_t count, unsigned threads,
                                      const std::function<text::Status(size_t)>& work);

// Calls work(name) for every name, as ForEachIndexUntilFailure.
text::Status ForEachName(const std::vector<std::string>& names, unsigned threads,
                         const std::function<text::Status(const std::string&)>& work);

}  // namespace patdb::files
