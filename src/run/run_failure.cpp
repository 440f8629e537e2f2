/*
 * Turns a failed write or exhausted memory into the exception object that ends a run, with the
 * cause put in words; the functions here return that object and leave the throwing to their
 * caller.
 */
#include "run/run_failure.h"

#include <cerrno>

#include "parse/page_text.h"

namespace patdb::run {

std::string CauseInWords(const text::Status& status) {
  switch (status.os_error()) {
    case ENOSPC:
      return "the disk is full";
    case EFBIG:
      return "the file size limit was reached";
    case EDQUOT:
      return "the disk quota is used up";
    case ENOMEM:
      return "memory ran out";
    default:
      return status.ToString();
  }
}

RunFailed WriteFailed(const std::string& name, const text::Status& status, int64_t page) {
  return RunFailed("could not write " + name + ": " + CauseInWords(status), page);
}

MemoryFailed MemoryRanOut(const std::string& name, int64_t page) {
  return MemoryFailed(name.empty() ? "memory ran out" : "memory ran out while reading " + name,
                      page);
}

std::optional<RunFailed> FirstWriteFailure(const text::RecordingFileSystem& recorded,
                                           int64_t page) {
  if (recorded.write_failure_count() == 0) return std::nullopt;
  for (const text::WriteFailure& failure : recorded.write_failures()) {
    // A failed page copy is passed over, so a list holding nothing else gives nullopt even though
    // the count above was not zero.
    if (!parse::IsPageFileName(failure.name))
      return WriteFailed(failure.name, failure.status, page);
  }
  return std::nullopt;
}

}  // namespace patdb::run
