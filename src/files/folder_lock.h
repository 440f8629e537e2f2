// The lock on a folder that its writers and readers share: a run and a
// numbering hold it exclusively while they write, an export holds it
// shared while it reads, so that no reader sees the files of a writer
// that is still putting them in place, and no two writers mix their
// files.  The lock is on the folder itself (no lock file is left in it)
// and goes with the folder's descriptor, also when the process is killed.
#pragma once

#include "files/file_system.h"

namespace patdb::files {

enum class Locked {
  kYes,
  kBusy,         // another holds a lock that excludes this one
  kUnsupported,  // the folder's file system has no locks (some network ones)
  kFailed,       // the lock failed otherwise
};

// Locks `folder` for as long as it stays open.  *why says why not.
Locked LockFolder(FileSystem& folder, LockMode mode, Status* why);

}  // namespace patdb::files
