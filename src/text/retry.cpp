#include "text/retry.h"

#include <utility>

namespace patdb::text {

bool RetryOnOperatorAnswer(Operator& op, const std::function<Status()>& attempt,
                           const std::function<RunError(const Status&)>& describe) {
  for (;;) {
    const Status status = attempt();
    if (status.ok()) return true;
    const RunError error = describe(status);
    if (op.Ask(error) != Choice::kRetry || !error.can_retry) return false;
  }
}

std::unique_ptr<File> OpenFileOnOperatorAnswer(
    Operator& op, const std::function<std::unique_ptr<File>(Status*)>& open,
    const std::function<RunError(const Status&)>& describe) {
  std::unique_ptr<File> file;
  RetryOnOperatorAnswer(
      op,
      [&] {
        Status status;
        file = open(&status);
        if (file) return Status::Ok();
        // A file system that gives no file owes a reason; one is made up
        // rather than taking the missing file for success.
        return status.ok() ? Status::IoError("no file") : status;
      },
      describe);
  return file;
}

}  // namespace patdb::text
