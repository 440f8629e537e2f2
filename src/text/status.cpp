/*
 * Codes a failed system call by its errno and keeps the number, from which the operator's text is
 * made only when asked for.
 */
#include "text/status.h"

#include <cerrno>
#include <cstring>

namespace patdb::text {

Status Status::FromOsError(std::string what, int os_error) {
  switch (os_error) {
    case ENOENT:
      return NotFound(std::move(what), os_error);
    case EEXIST:
      return AlreadyExists(std::move(what), os_error);
    default:
      return IoError(std::move(what), os_error);
  }
}

std::string Status::ToString() const {
  if (ok()) return "ok";
  // Corruption, for one, carries 0, and strerror(0) would add a text that denies the failure.
  if (os_error_ == 0) return what_;
  return what_ + " (" + std::strerror(os_error_) + ")";
}

}  // namespace patdb::text
