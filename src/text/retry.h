// Asking the operator again: an attempt that may fail for a reason outside
// the program (a file that cannot be created or opened) is shown to the
// operator, whose Retry answer tries it once more.
//
// Only an error that offers Retry is tried again, whatever an operator
// answers; a Quit answer throws QuitRun from Operator::Ask as always.
#pragma once

#include <functional>
#include <memory>

#include "files/file_system.h"
#include "text/operator.h"
#include "text/status.h"

namespace patdb::text {

// Runs attempt until it succeeds or the operator's answer to describe(its
// failure) is not Retry.  True when an attempt succeeded.
bool RetryOnOperatorAnswer(Operator& op, const std::function<Status()>& attempt,
                           const std::function<RunError(const Status&)>& describe);

// The same for an attempt that makes a file: the file, or nullptr when the
// operator let it go.  open sets its Status argument when it gives nullptr.
std::unique_ptr<File> OpenFileOnOperatorAnswer(
    Operator& op, const std::function<std::unique_ptr<File>(Status*)>& open,
    const std::function<RunError(const Status&)>& describe);

}  // namespace patdb::text
