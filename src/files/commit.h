// Putting a recorded commit in place, and dropping a staging folder.
//
// Each file is renamed over its old name, never after an unlink of it,
// so that every name holds either its old file or its new one at every
// moment, also when a rename fails half-way.  Before the record is
// written, each old file that a rename will replace gets a second name
// ".old.NAME" in the staging folder: the rename then only drops a name,
// and the old file's blocks are freed when the staging folder goes, on
// several threads, instead of one by one inside the renames (which took
// longer than writing thousands of page copies did).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/staging_record.h"

namespace patdb::files {

inline constexpr std::string_view kStagingFolder = ".patdb-staging";
inline constexpr std::string_view kOldPrefix = ".old.";

// Which names a commit that stopped has made new and which it left old.
struct CommitProgress {
  std::vector<std::string> new_names, old_names;
};

// Gives every file of the folder that a rename will replace its second
// name in the staging folder.  A file that takes no second link (another
// user's, a file system without links) is simply replaced.
void KeepOldFiles(FileSystem& folder, FileSystem& staging, const std::vector<std::string>& renames,
                  unsigned threads);

// Forces the staged files to the disk, for a commit that is to outlast a
// power cut.
Status SyncStaged(FileSystem& staging, const std::vector<std::string>& names, unsigned threads);

// Renames the staged files over their names, then removes the removed
// names.  Each step can be done again: a name already renamed is missing
// from the staging folder, a name already removed from the folder.  On
// failure *progress says which names are new and which old.
Status RollForward(FileSystem& folder, FileSystem& staging, const CommitRecord& record,
                   const std::function<void(std::string_view)>& step, bool durable,
                   CommitProgress* progress);

// The entries of a staging folder that dropping it removes: the run's
// own names, their ".old." names and the drafts of the records.  Refused
// (naming it) when it holds anything else: that is no file of the run's.
Status StagedEntries(FileSystem& staging, const NamePredicate& own,
                     std::vector<std::string>* names);

// Empties the staging folder of `names` and of its records, and removes
// it.  The records go last, that of the placed files before the commit's.
Status DropStaging(FileSystem& folder, FileSystem& staging, const std::vector<std::string>& names,
                   unsigned threads);

}  // namespace patdb::files
