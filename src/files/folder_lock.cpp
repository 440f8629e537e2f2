/*
 * Asks for the lock once and sorts the error number into an outcome; on kYes *why stays untouched,
 * and why may be null.
 */
#include "files/folder_lock.h"

#include <cerrno>

namespace patdb::files {

Locked LockFolder(FileSystem& folder, LockMode mode, Status* why) {
  Status status = folder.Lock(mode);
  if (status.ok()) return Locked::kYes;
  if (why) *why = status;
  switch (status.os_error()) {
    case EWOULDBLOCK:
      return Locked::kBusy;
    case ENOLCK:
    case ENOTSUP:
    case EINVAL:
      return Locked::kUnsupported;
    default:
      return Locked::kFailed;
  }
}

}  // namespace patdb::files
