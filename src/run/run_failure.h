// A failure that ends a run at once: what could not be done, in words the
// user acts on ("could not write r3.txt: the disk is full").  The run
// commits nothing after it, so the previous files stay as they were.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "text/file_system.h"
#include "text/status.h"

namespace patdb::run {

class RunFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Memory ran out: a run on fewer threads may need less.
class MemoryFailed : public RunFailed {
 public:
  using RunFailed::RunFailed;
};

// Why a write failed: "the disk is full", "the file size limit was
// reached", ..., or the system's words for any other cause.
std::string CauseInWords(const text::Status& status);

// "could not write NAME: CAUSE".
RunFailed WriteFailed(const std::string& name, const text::Status& status);

// "memory ran out while reading NAME", or without a name "memory ran out".
MemoryFailed MemoryRanOut(const std::string& name);

// The first write failure noted of a file other than a page copy.  A
// page's copy is made on any thread, ahead of the pages being committed,
// and reports its own failure at its page's turn; every other file is
// written on the calling thread, in the run's order.
std::optional<RunFailed> FirstWriteFailure(const text::RecordingFileSystem& recorded);

}  // namespace patdb::run
