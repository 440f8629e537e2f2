// The run's note of itself, patdb-run.txt (schema/run_record.h): written
// by every completed run beside its tables, through the run's files like
// every other output, so that it is put in place with them.
#pragma once

#include <cstdint>
#include <string>

#include "schema/run_record.h"
#include "text/file_system.h"
#include "text/text_files.h"

namespace patdb::run {

// The note of a run over `pages` pages r1.txt ... r<pages>.txt: the
// reading, the program's version, the time the run started and each
// page's character set, read from its copy.
schema::RunRecord MakeRunRecord(text::FileSystem& fs, bool any_layout, const std::string& time,
                                int64_t pages);

// Writes the note anew.
void WriteRunRecord(text::TextFiles& files, const schema::RunRecord& record);

// The time now as the note writes it: "2027-01-02T13:45:00Z".
std::string UtcTimeNow();

}  // namespace patdb::run
