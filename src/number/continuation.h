// Numbering more pages into a folder numbered before (--append): the new
// pages go on after the folder's last page, and pages.csv keeps its rows
// and gains the new ones.
#pragma once

#include <cstddef>
#include <string>

#include "files/file_system.h"

namespace patdb::number {

struct Continuation {
  // r1.htm ... r<last_page>.htm are there (0: none); the new pages begin
  // at last_page + 1.
  size_t last_page = 0;
  // pages.csv is there, with these bytes; the new rows go behind them.
  bool has_list = false;
  std::string list;
};

// Reads how the folder goes on (`folder`, named `directory` in the
// messages).  False, with the reason in *error, when its pages and
// pages.csv do not agree: pages without a list, a list that is no
// ordinary file, or one whose last row is not the last page's.
bool FindContinuation(files::FileSystem& folder, const std::string& directory, Continuation* out,
                      std::string* error);

}  // namespace patdb::number
