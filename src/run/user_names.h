// The user's own names of the pages, from the pages.csv that
// `patdb number` writes beside r1.htm, r2.htm, ...: lines "n<k>,FILE",
// FILE quoted where it holds a comma, a quote or a line end.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "run/run_facts.h"

namespace patdb::run {

inline constexpr std::string_view kPageListName = "pages.csv";

// The names of the pages asked for, from the text of pages.csv; a page it
// does not list, or lists in a line that does not read, has none.
std::map<int64_t, std::string> UserNames(std::string_view csv, const std::set<int64_t>& pages);

// Fills facts->user_names for every page the summary names, when the
// folder holds pages.csv; reads nothing when it names no page.
void NoteUserNames(text::FileSystem& files, RunFacts* facts);

}  // namespace patdb::run
