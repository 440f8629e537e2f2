// The run's note of itself, patdb-run.txt (schema/run_record.h): written
// by every completed run beside its tables, through the run's files like
// every other output, so that it is put in place with them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "schema/run_record.h"
#include "text/text_files.h"

namespace patdb::run {

// The note of a run over `pages` pages: the reading, the program's
// version, the time the run started and the pages written in UTF-8 (as
// the page loop noted them).
schema::RunRecord MakeRunRecord(bool any_layout, const std::string& time, int64_t pages,
                                const std::map<int64_t, schema::Charset>& charsets);

// Writes the note anew.
void WriteRunRecord(text::TextFiles& files, const schema::RunRecord& record);

// The time now as the note writes it: "2027-01-02T13:45:00Z".
std::string UtcTimeNow();

}  // namespace patdb::run
