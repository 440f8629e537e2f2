// The finished tables as CSV files, one a table (ti.csv, inv.csv, ...), as
// RFC 4180 has them: CR LF after every row, a header row of the field
// names, a field quoted when it holds a comma, a quote, a CR or an LF,
// quotes inside doubled.  Texts in UTF-8 without a byte-order mark,
// numbers as their values, nothing between the commas for no value, memo
// texts whole.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/finished_table.h"
#include "text/status.h"

namespace patdb::exporter {

// Appends one field, quoted where it has to be.
void AppendCsvField(std::string_view value, std::string* out);

// Writes <folder>/<table>.csv for every table.  Every file is written
// under a name of its own first; only when all are complete are they put
// in place, so that a failure leaves none of them, and an earlier file of
// such a name stays as it was.
text::Status WriteCsv(const std::vector<std::unique_ptr<FinishedTable>>& tables,
                      const std::string& folder);

}  // namespace patdb::exporter
