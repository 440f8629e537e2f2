// The two records a run keeps in its staging folder, and how they are
// written and read back.
//
//   .commit   "patdb commit", then "rename NAME" for each staged file to
//             put in place and "remove NAME" for each name the run
//             removed, then "end".  Once it is under its name, whole, the
//             commit counts: the next run completes it.
//   .placed   "patdb placed", then "place INODE NAME" for each staged file
//             put under a free name ahead of the commit, "swap INODE NAME"
//             for one that traded places with the folder's file, then
//             "end".  INODE is the staged file's.
//
// A record found in a folder may have been made by anyone (a folder
// unpacked from an archive, a shared one): it is read only when it is a
// regular file of a bounded size, without following a link or waiting
// on a FIFO, line by line; and it is taken only when every name in it is
// one that the run itself writes.  Anything else is foreign, and the
// caller changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace patdb::files {

inline constexpr std::string_view kCommitRecord = ".commit";
inline constexpr std::string_view kPlacedRecord = ".placed";
// The largest record read: far more than the names of a run of a
// hundred thousand pages take.
inline constexpr uint64_t kMaxRecordBytes = 8u << 20;

// The names a run writes: the only ones a record may name.
using NamePredicate = std::function<bool(std::string_view)>;

struct CommitRecord {
  std::vector<std::string> renames, removes;
};

struct PlacedFile {
  std::string name;
  uint64_t inode = 0;
  bool swapped = false;
};

std::string EncodeCommit(const CommitRecord& record);
std::string EncodePlaced(const std::vector<PlacedFile>& files);

// What was found under a record's name.
enum class RecordFound { kNone, kRecord, kRefused };

// Reads the record of that name in the staging folder.  kNone when there
// is none; kRefused, with the reason in *status naming the record, when
// it is no record of this program's; kRecord, with it in *record.
RecordFound ReadCommitRecord(FileSystem& staging, const NamePredicate& own, CommitRecord* record,
                             Status* status);
RecordFound ReadPlacedRecord(FileSystem& staging, const NamePredicate& own,
                             std::vector<PlacedFile>* files, Status* status);

// Writes a record whole under its name: first under a draft's name, then
// renamed; with `durable`, the draft and the folder are synced first.
Status WriteRecord(FileSystem& staging, std::string_view name, const std::string& text,
                   bool durable);

// The draft's name of a record (never a name a run stages: it begins
// with a dot).
std::string DraftName(std::string_view record);

}  // namespace patdb::files
