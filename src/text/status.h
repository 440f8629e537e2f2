// The result of an operation that may fail for a reason outside the
// program (a missing file, a full disk, a damaged file).  Failure is
// expected there, so it is a value the caller looks at, not an exception.
//
// A failed status carries a code, which callers branch on, and a message,
// which is for the operator and never compared.
#pragma once

#include <string>
#include <utility>

namespace patdb::text {

class Status {
 public:
  enum class Code {
    kOk,
    kIoError,          // the system refused a read, write, open or close
    kNotFound,         // the named file or item does not exist
    kAlreadyExists,    // a file that must be new exists already
    kCorruption,       // a file's contents do not hold what its format says
    kInvalidArgument,  // the caller asked for something the format cannot hold
  };

  Status() = default;  // success
  static Status Ok() { return Status(); }
  // os_error: the system's error number (errno), 0 when there is none.
  static Status Error(Code code, std::string what, int os_error = 0) {
    return Status(code, std::move(what), os_error);
  }
  // A failure of the system's file calls; the older spelling of IoError.
  static Status Error(std::string what, int os_error = 0) {
    return IoError(std::move(what), os_error);
  }
  // A failed system call, coded by its error number: ENOENT is kNotFound,
  // EEXIST kAlreadyExists, anything else kIoError.
  static Status FromOsError(std::string what, int os_error);
  static Status IoError(std::string what, int os_error = 0) {
    return Status(Code::kIoError, std::move(what), os_error);
  }
  static Status NotFound(std::string what, int os_error = 0) {
    return Status(Code::kNotFound, std::move(what), os_error);
  }
  static Status AlreadyExists(std::string what, int os_error = 0) {
    return Status(Code::kAlreadyExists, std::move(what), os_error);
  }
  static Status Corruption(std::string what) {
    return Status(Code::kCorruption, std::move(what), 0);
  }
  static Status InvalidArgument(std::string what) {
    return Status(Code::kInvalidArgument, std::move(what), 0);
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  int os_error() const { return os_error_; }
  // The message for the operator.  Branch on code(), never on this text.
  const std::string& what() const { return what_; }
  // "what (system text)" for messages to the operator.
  std::string ToString() const;

 private:
  // A failure never carries kOk: a caller that passes it still gets a
  // failed status, reported as an I/O error.
  Status(Code code, std::string what, int os_error)
      : code_(code == Code::kOk ? Code::kIoError : code),
        os_error_(os_error),
        what_(std::move(what)) {}
  Code code_ = Code::kOk;
  int os_error_ = 0;
  std::string what_;
};

}  // namespace patdb::text
