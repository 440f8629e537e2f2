// The import of a text file into a work area's table, one record a line
// (the lines as LineSplitter cuts them).
#pragma once

#include <string>

#include "files/file_system.h"
#include "table/work_area.h"

namespace patdb::table {

// Appends one live record a line of file to the area's table, each line
// cut to the record's width, and enters them into the open indexes.  When
// a record was added the area is at the last one.  buffer is the read
// buffer, kept by the caller so that many imports share one.
void ImportLines(WorkArea& area, text::File& file, std::string* buffer);

}  // namespace patdb::table
