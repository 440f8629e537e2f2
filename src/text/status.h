// The result of an operation that may fail for a reason outside the
// program (a missing file, a full disk).  Failure is expected there, so it
// is a value the caller looks at, not an exception.
#pragma once

#include <string>
#include <utility>

namespace patdb::text {

class Status {
 public:
  Status() = default;  // success
  static Status Ok() { return Status(); }
  // os_error: the system's error number (errno), 0 when there is none.
  static Status Error(std::string what, int os_error = 0) {
    return Status(std::move(what), os_error);
  }

  bool ok() const { return !failed_; }
  int os_error() const { return os_error_; }
  const std::string& what() const { return what_; }
  // "what (system text)" for messages to the operator.
  std::string ToString() const;

 private:
  Status(std::string what, int os_error)
      : failed_(true), os_error_(os_error), what_(std::move(what)) {}
  bool failed_ = false;
  int os_error_ = 0;
  std::string what_;
};

}  // namespace patdb::text
