// The tables `patdb export` writes, opened with what the export knows of
// the run that made them: the run's note of itself (patdb-run.txt: the
// reading, the program's version, the time, each page's character set)
// and the user's file names of the pages (pages.csv, from `patdb number`).
// Every writer of the export takes the tables from here, so that all
// forms carry the same tables and columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export/finished_table.h"
#include "export/research_columns.h"
#include "files/file_system.h"
#include "text/status.h"

namespace patdb::exporter {

// The tables every run makes, ti first (the others refer to it).
const std::vector<std::string>& RunTableNames();

struct ExportTables {
  std::unique_ptr<RunFacts> facts;  // the tables read through it
  // The tables of the run, then those of --any-layout that the folder has
  // from its last run, then `run` (made here from the note).
  std::vector<std::unique_ptr<FinishedTable>> tables;
  // What the user should know of the reading: a note that could not be
  // read, tables passed over.  One line each.
  std::vector<std::string> notes;
};

// Opens the tables of the file system's folder.  A missing or damaged
// table of the run gives a failed status that names it.
text::Status OpenExportTables(text::FileSystem& fs, ExportTables* out);

// The run's note and pages.csv of the folder, each where it is sound;
// what is wrong with them goes to *notes.
RunFacts ReadRunFacts(text::FileSystem& fs, std::vector<std::string>* notes);

// The table `run`: which reading made the tables, the program's version,
// the time of the run, its pages and how many of them were UTF-8; without
// a note, only the pages (`pages`) are known.
std::unique_ptr<FinishedTable> RunTable(const RunFacts& facts, int64_t pages);

}  // namespace patdb::exporter
