// A run's view of its folder while its files are staged: a Create goes
// into the staging folder; reads find the run's own files there first,
// then the folder's; a name the run removed is gone for it.  A file the
// run did not write itself is only ever read.
//
// A new file gets the permission bits of the file it replaces (the
// owner's reading and writing kept on), so that a table the user keeps
// private stays private; a file made from another (a page copy from its
// page) gets no more bits than that one has.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/name_set.h"
#include "files/staging_record.h"
#include "text/spin_lock.h"

namespace patdb::files {

// For a name, the name of the file whose permission bits it may not
// exceed (a page copy's page), if any.
using ModeSource = std::function<std::optional<std::string>(std::string_view)>;

class StagedView final : public FileSystem {
 public:
  StagedView(FileSystem& folder, FileSystem& staging, std::function<void()> safe_point,
             ModeSource mode_source);

  bool IsFile(std::string_view name) override;
  std::unique_ptr<File> OpenRead(std::string_view name, Status* status) override;
  // Only a file of the run's own is written: what the folder held before
  // the run stays as it was until the commit replaces it whole.
  std::unique_ptr<File> OpenReadWrite(std::string_view name, Status* status) override;
  std::unique_ptr<File> Create(std::string_view name, Status* status) override;
  Status Remove(std::string_view name) override;
  // In the staging folder, which the commit never lists.
  std::unique_ptr<File> CreateScratch(std::string_view shown_as, Status* status) override {
    return staging_.CreateScratch(shown_as, status);
  }
  CalendarDate Today() override { return folder_.Today(); }

  // What the commit is to do: the staged names and the removed ones.
  CommitRecord Pending();
  // The staged names that `finished` picks, taken from the run: they are
  // busy for it until GiveBack or EndPlacing.
  std::vector<std::string> TakeForPlacing(const std::function<bool(std::string_view)>& finished);
  // Names that are not to be placed go back to the staged files.
  void GiveBack(const std::vector<std::string>& names);
  // The placing is over: the names placed are the folder's files for the
  // run from now on, and the others staged files again.
  void EndPlacing(const std::vector<PlacedFile>& placed);

 private:
  // Where the run finds the name: its own file in the staging folder, the
  // folder's, none when the run removed it, or none for now while it is
  // being placed.
  enum class Where { kStaging, kFolder, kGone, kBusy };
  Where Find(std::string_view name);
  FileSystem* Holder(Where where);
  bool Contains(const NameSet& names, std::string_view name);
  // The permission bits for a new file of that name, given what the
  // folder holds under it; nullopt: as the process makes files.
  std::optional<uint32_t> ModeFor(std::string_view name, const EntryInfo& held);

  FileSystem& folder_;
  FileSystem& staging_;
  std::function<void()> safe_point_;
  ModeSource mode_source_;
  text::SpinLock mutex_;
  // The page copies r<k>.txt, one a page, are held as numbers.
  NameSet staged_{"r", ".txt"}, erased_{"r", ".txt"}, placing_{"r", ".txt"};
};

// A name the run may stage: one plain entry of the folder.
bool IsPlainName(std::string_view name);

}  // namespace patdb::files
