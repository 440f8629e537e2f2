// The finished tables as one SQLite database.
//
// One table per dBase table, of the same name and with its columns in the
// same order: character and memo fields as TEXT, numeric fields as INTEGER
// (no decimals) or REAL, NULL where a number is blank or did not fit and
// where a memo is empty.  ti.NR is the primary key; NR of every other
// table refers to it and has an index; words.WORD is unique.  A table
// `source` tells which pages the tables come from and which version of
// the program wrote the database.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/finished_table.h"
#include "text/status.h"

struct sqlite3;

namespace patdb::exporter {

// More for the database, written in its transaction after the tables.
using SqliteMore = std::function<text::Status(sqlite3* db)>;

// Writes the tables (ti first) into a new database at path, in one
// transaction; path is replaced only when the database is complete.
// `stopped`, asked now and then, ends the export where it says so.
text::Status WriteSqlite(const std::vector<std::unique_ptr<FinishedTable>>& tables,
                         const std::string& version, const std::string& path,
                         const SqliteMore& more = nullptr,
                         const std::function<bool()>& stopped = {});

}  // namespace patdb::exporter
