// A failure that ends a run at once: what could not be done, in words the
// user acts on ("could not write r3.txt: the disk is full").  The run
// commits nothing after it, so the previous files stay as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "files/file_system.h"
#include "text/status.h"

namespace patdb::run {

class RunFailed : public std::runtime_error {
 public:
  explicit RunFailed(const std::string& what, int64_t page = 0)
      : std::runtime_error(what), page_(page) {}
  // The page whose turn it was; 0 outside the pages.
  int64_t page() const { return page_; }

 private:
  int64_t page_;
};

// Memory ran out: a run on fewer threads may need less.
class MemoryFailed : public RunFailed {
 public:
  using RunFailed::RunFailed;
};

// Why a write failed: "the disk is full", "the file size limit was
// reached", ..., or the system's words for any other cause.
std::string CauseInWords(const text::Status& status);

// "could not write NAME: CAUSE", at page `page` (0 outside the pages).
RunFailed WriteFailed(const std::string& name, const text::Status& status, int64_t page = 0);

// "memory ran out while reading NAME", or without a name "memory ran out".
MemoryFailed MemoryRanOut(const std::string& name, int64_t page = 0);

// The first write failure noted of a file other than a page copy.  A
// page's copy is made on any thread, ahead of the pages being committed,
// and reports its own failure at its page's turn; every other file is
// written on the calling thread, in the run's order.
// `page`: the page being committed, 0 outside the pages.
std::optional<RunFailed> FirstWriteFailure(const text::RecordingFileSystem& recorded,
                                           int64_t page = 0);

}  // namespace patdb::run
