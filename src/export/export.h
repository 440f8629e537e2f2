// `patdb export`: the tables of a folder the program has made, as one
// SQLite database or as CSV files, for the tools researchers work with.
// The folder's files are only read.
#pragma once

#include <csignal>
#include <iosfwd>
#include <string>
#include <vector>

namespace patdb::exporter {

// The command's own help text.
extern const char* const kExportUsage;

// Runs `patdb export ARGS...` (args: the words after "export").  Returns
// the exit status: 0 when the output is complete, 1 when a table is
// missing or damaged or the output could not be written (nothing of it is
// left then), 2 for a wrong command line.  Messages go to `errors`; the
// help text, when asked for, to `out`.
// With `stop` (the signal that asked to stop, 0 while none did), a
// SIGINT or SIGTERM ends the export with its unfinished files removed:
// 130 or 143.
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
              const volatile std::sig_atomic_t* stop = nullptr);

// Runs `patdb map ARGS...` (export/map_export.h), with the same statuses.
int RunMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
           const volatile std::sig_atomic_t* stop = nullptr);

}  // namespace patdb::exporter
