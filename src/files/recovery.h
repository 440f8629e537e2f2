// What the next run does with a staging folder that an interrupted run
// left: with a commit record, complete the commit (roll forward); without
// one, take back the files placed ahead and drop the staged files (roll
// back).  Nothing is done unless every name involved is one the run
// writes, and every placed file is proven, by its inode, to be the one
// the record placed: a folder copied, unpacked or prepared by someone
// else is refused as it is, with a message, and left unchanged.
#pragma once

#include <vector>

#include "files/file_system.h"
#include "files/staging_record.h"

namespace patdb::files {

// How Open found the folder.
enum class Recovery { kNone, kRolledForward, kRolledBack };

Status Recover(FileSystem& folder, const NamePredicate& own, unsigned threads, bool durable,
               Recovery* recovery);

// Takes the files placed ahead back out of the folder: a swapped one
// trades places again with the folder's old file, which waits in the
// staging folder; one put under a free name goes back into the staging
// folder.  Either way the staged file is back where it was before it
// was placed, so that taking back can be done again after a kill.  First
// every file is proven to be where the record says one of the two states
// has it; anything else refuses it all, changing nothing.
Status TakeBackPlaced(FileSystem& folder, FileSystem& staging, const std::vector<PlacedFile>& files,
                      unsigned threads);

}  // namespace patdb::files
