// The finished tables as CSV files, one a table (ti.csv, inv.csv, ...), as
// RFC 4180 has them: CR LF after every row, a header row of the field
// names, a field quoted when it holds a comma, a quote, a CR or an LF,
// quotes inside doubled.  Texts in UTF-8 without a byte-order mark,
// numbers as their values, nothing between the commas for no value, memo
// texts whole.
#pragma once

#include <functional>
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
// in place, as one set, so that a failure leaves none of them and the
// earlier files of such names as they were, all of them.
// `stopped`, asked once a row, ends the export where it says so.
text::Status WriteCsv(const std::vector<std::unique_ptr<FinishedTable>>& tables,
                      const std::string& folder, const std::function<bool()>& stopped = {});

}  // namespace patdb::exporter
