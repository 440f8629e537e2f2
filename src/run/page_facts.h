// The facts a run gathers about its pages (run/run_facts.h): from the one
// listing of the folder the run takes at its start, and from the records
// the reading gave each page, before the tables are closed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/file_system.h"
#include "files/staged_folder.h"
#include "run/run_facts.h"
#include "run/run_state.h"
#include "table/work_areas.h"

namespace patdb::run {

using FolderEntries = files::FolderListing;

// The k of a name "r<k>.htm" (or of another extension), or nullopt.
std::optional<int64_t> PageNumberOf(std::string_view name, std::string_view extension = ".htm");

// The pages found at the start: r1.htm up to the first number that is no
// page, what stands there, the pages beyond it, and the saved pages named
// otherwise.  `files` tells where a link leads.
void NoteFolder(const FolderEntries& entries, text::FileSystem& files, RunFacts* facts);

// The copies read beyond the pages found (facts->pages_parsed set): each
// with its page beyond the gap, or without a page.
void NoteOldCopies(RunFacts* facts);

// Whether the text of a page holds the title of a patent page; asked only
// of the pages whose reading found no patent number.
using PatentTitle = std::function<bool(int64_t page)>;

// What each page's ti record says of its reading, with ti in the current
// area; `read_failures` are the files the run could not read.  A page
// without a patent number is a patent page of a layout the reading does
// not know when `patent_title` says so, else not a patent page at all.
// Moves ti's position.
void NotePages(table::WorkAreas& areas, const std::vector<text::WriteFailure>& read_failures,
               const PatentTitle& patent_title, RunFacts* facts);

// Adds lines such as a step of the run writes them ("patdb: ...\n" each)
// to facts->notes, without their "patdb: " and line end.
void NoteLines(std::string_view lines, RunFacts* facts);

// The reading the run's note in the folder names ("default",
// "any-layout"), or empty without a note that reads as one.
std::string FolderReading(text::FileSystem& files);

// What the reading gave each of the `pages` pages parsed, and their
// character sets, noted in state.facts (when set) with the page loop's
// tables still open; leaves the current area as it was.
void NoteParsedPages(RunState& state, int64_t pages);

// Whether the file holds "United States Patent", the title of every
// patent full-text page, whatever its layout.
bool HoldsPatentTitle(text::FileSystem& files, const std::string& name);

}  // namespace patdb::run
