/*
 * Carries out the export and map commands from their arguments to an exit status. RunExport and
 * RunMap both enter Run, which parses the words, changes into the requested directory and calls
 * Export. Export refuses targets that would overwrite the folder's own files, takes a shared lock,
 * opens the tables and hands them to Write, which picks the writer for the format. The Request
 * filled in by parsing is what the later steps share. The order matters: relative names are
 * resolved only after the directory change, and the tables are opened only after the lock and the
 * check for an interrupted run.
 */
#include "export/export.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

#include "export/csv_export.h"
#include "export/export_tables.h"
#include "export/finished_table.h"
#include "export/geojson_export.h"
#include "export/gpkg_export.h"
#include "export/map_export.h"
#include "export/place_data.h"
#include "export/sqlite_export.h"
#include "files/file_system.h"
#include "files/folder_lock.h"
#include "files/staged_folder.h"
#include "schema/layouts.h"
#include "schema/output_names.h"

namespace patdb::exporter {

// The extern declaration in export.h gives this constant external linkage; a const pointer at
// namespace scope would otherwise be visible in this file alone.
const char* const kExportUsage =
    "Usage: patdb export sqlite FILE [-C DIR]\n"
    "       patdb export csv OUTDIR [-C DIR]\n"
    "       patdb export geojson FILE [-C DIR]\n"
    "       patdb export gpkg FILE [-C DIR]\n"
    "\n"
    "Reads the tables ti, inv, ass, usclass, patref, litref and words that patdb\n"
    "made in the working directory (or in DIR), and those of --any-layout where\n"
    "the last run made them, and writes them\n"
    "  sqlite FILE   as one SQLite database: one table per table, ti.NR the\n"
    "                primary key, NR of the other tables referring to it, and a\n"
    "                table source naming the pages and the program's version\n"
    "  csv OUTDIR    as UTF-8 CSV files ti.csv, inv.csv, ... in OUTDIR (made when\n"
    "                missing), a header row of the field names first\n"
    "  geojson FILE  the places of inv and ass as GeoJSON points, with their\n"
    "                position and exact counts\n"
    "  gpkg FILE     as a GeoPackage: the database of sqlite and a point layer\n"
    "                places\n"
    "words gains the exact counts PATCOUNT_EXACT, WORDCOUNT_EXACT and\n"
    "FWORDCOUNT_EXACT, made from inv and ti.NRINV.\n"
    "Beside the tables' own columns: PAGE (the k of r<k>.htm) in every table with\n"
    "NR, each date in ISO form (DATE_ISO, ...), and in ti the page's FILE (from\n"
    "pages.csv) and CHARSET; a table run tells which reading made the tables\n"
    "(from patdb-run.txt).  Texts are turned into UTF-8 from each page's character\n"
    "set; blank numbers, YEAR 0 and empty memos are empty (NULL).  FILE and OUTDIR\n"
    "are taken relative to DIR when -C is given, as if started there.  An existing\n"
    "FILE, or the CSV files in OUTDIR (as one set), are replaced only when the\n"
    "export is complete; a failed or stopped export leaves no file of its own.\n"
    "FILE may not be a page or a file that patdb makes.  The tables are only read.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR   read the tables of DIR\n"
    "  --help                    show this text\n"
    "\n"
    "Exit status: 0 done; 1 a table is missing or damaged, or the output could\n"
    "not be written; 2 a wrong command line; 130 or 143 stopped by SIGINT or\n"
    "SIGTERM.\n";

namespace {

struct Request {
  std::string format;  // "sqlite", "csv", "geojson", "gpkg", or "map" for the map command
  // The output file, or the folder for csv. A relative path is taken from `directory`, because Run
  // changes there before the path is used.
  std::string target;
  // Empty means the current directory; Run then skips the chdir.
  std::string directory;
  // Once set, the words are not checked, so help is given without a format or a target.
  bool help = false;
};

// The words after the options: the format (not for the map) and the
// target.  An empty string when they are sound, else what is wrong.
std::string ParseWords(const std::vector<std::string>& words, Request* request) {
  // RunMap sets this format beforehand. For `patdb export map FILE` it is still empty here, so
  // "map" is read as a word below and refused as an unknown format.
  if (request->format == "map") {
    if (words.empty()) return "map needs a FILE";
    if (words.size() > 1) return "unexpected argument '" + words[1] + "'";
    request->target = words[0];
    return "";
  }
  if (words.empty()) return "export needs a format, sqlite, csv, geojson or gpkg";
  // The word is stored before it is checked, so after a failure request->format may hold a refused
  // name.
  request->format = words[0];
  if (request->format != "sqlite" && request->format != "csv" && request->format != "geojson" &&
      request->format != "gpkg") {
    return "unknown export format '" + request->format + "' (sqlite, csv, geojson or gpkg)";
  }
  if (words.size() < 2) {
    return "export " + request->format + " needs " +
           (request->format != "csv" ? "a FILE" : "an OUTDIR");
  }
  if (words.size() > 2) return "unexpected argument '" + words[2] + "'";
  request->target = words[1];
  return "";
}

// An empty string when the command line is sound, else what is wrong.
std::string Parse(const std::vector<std::string>& args, Request* request) {
  // Words are collected first and judged after the loop, so options may stand before, between or
  // behind them.
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // The loop goes on after this, so a wrong option behind --help is still reported as an
      // error.
      request->help = true;
    } else if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= args.size()) return arg + " needs a directory";
      // The next argument is taken whatever it looks like, even with a leading "-". When the
      // option is repeated, the last directory wins.
      request->directory = args[++i];
    } else if (arg.rfind("--directory=", 0) == 0) {
      // "--directory=" is 12 characters long, so "--directory=/data" leaves "/data".
      request->directory = arg.substr(12);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is not caught here, since the test asks for more than one character; it counts
      // as a word.
      return "unknown option '" + arg + "'";
    } else {
      words.push_back(arg);
    }
  }
  return request->help ? "" : ParseWords(words, request);
}

// The start of the command's messages.
std::string Who(const Request& request) {
  return request.format == "map" ? "patdb map: " : "patdb export: ";
}

// True when the path names a folder, or a link to one.
bool IsDirectory(files::FileSystem& fs, const std::string& path) {
  // A path that cannot be examined, such as one that does not exist yet, gives false like a plain
  // file does.
  files::EntryInfo info;
  return fs.StatFollowing(path, &info).ok() && info.kind == files::EntryKind::kDirectory;
}

// True when the path's last part is a name the program makes or reads in
// a folder: a page, a page copy, a table, an index, a list, pages.csv.
// The file written there would stand in for that file.
bool IsProgramName(const std::string& path) {
  // Only the name is judged, in whatever folder it lies and whether or not the file exists:
  // "sub/pages.csv" is cut to "pages.csv" and refused.
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return schema::IsRunOutputName(name) || schema::IsPageName(name) || name == "pages.csv";
}

// True when path is the same file as one that the export reads: writing
// the database there would put it in place of a table.
bool IsInput(files::FileSystem& fs, const std::string& path) {
  files::EntryInfo target;
  // A target that does not exist yet cannot be one of the inputs.
  if (!fs.StatFollowing(path, &target).ok()) return false;
  // These names are relative, so the check looks at the tables of the directory that Run has
  // changed to.
  std::vector<std::string> inputs = {schema::kRunRecordName, "pages.csv"};
  std::vector<std::string> tables = RunTableNames();
  tables.insert(tables.end(), schema::MoreTableNames().begin(), schema::MoreTableNames().end());
  for (const std::string& table : tables) {
    inputs.push_back(table + ".dbf");
    inputs.push_back(table + ".dbt");
  }
  for (const std::string& name : inputs) {
    files::EntryInfo input;
    // Device and inode together identify a file, so a symbolic link, a hard link or another
    // spelling of the path is recognised too. Inputs that are absent are passed over.
    if (fs.StatFollowing(name, &input).ok() && input.device == target.device &&
        input.inode == target.inode) {
      return true;
    }
  }
  return false;
}

// Gives text such as "ti 3, inv 5 records". It is called after the writers have run, since given()
// counts rows as they are handed out.
std::string Summary(const std::vector<std::unique_ptr<FinishedTable>>& tables) {
  std::string out;
  for (const auto& table : tables) {
    out += (out.empty() ? "" : ", ") + table->name() + " " + std::to_string(table->given());
  }
  return out + " records";
}

// The table of that name; the export opens every table it needs, or none.
FinishedTable& Named(const std::vector<std::unique_ptr<FinishedTable>>& tables,
                     std::string_view name) {
  for (const auto& table : tables) {
    if (table->name() == name) return *table;
  }
  std::abort();  // OpenExportTables fails before a required table is missing
}

// Writes the format the request names, the places located where it
// needs them.
// *summary tells what was written.
// `stopped` ends any of them where it says so, with no file left.
text::Status Write(text::FileSystem& fs, const Request& request,
                   const std::vector<std::unique_ptr<FinishedTable>>& tables,
                   const std::function<bool()>& stopped, std::string* summary) {
  places::PlaceCounter counter;
  // Counting comes first for every format: the exact counts, the map and the gathered features all
  // draw on this counter.
  text::Status status = CountPlaces(fs, &counter);
  if (!status.ok()) return status;
  if (request.format == "sqlite" || request.format == "csv") {
    // The count columns have to be in place before a writer reads the table's columns and rows.
    // *summary stays empty for these two formats, and Export then builds it from the tables.
    AddExactCounts(Named(tables, "words"), counter.Finish());
    return request.format == "sqlite"
               ? WriteSqlite(tables, PATDB_VERSION, request.target, nullptr, stopped)
               : WriteCsv(tables, request.target, stopped);
  }
  if (request.format == "map") return WriteMap(fs, counter, request.target, summary, stopped);
  // From here on the format is geojson or gpkg, as ParseWords lets no other name through.
  std::vector<PlaceFeature> features;
  status = GatherPlaces(fs, counter, &features);
  if (!status.ok()) return status;
  *summary = std::to_string(features.size()) + " places";
  if (request.format == "geojson") return WriteGeoJson(features, request.target, stopped);
  AddExactCounts(Named(tables, "words"), counter.Finish());
  // The record counts are put into the summary only after this call, because the tables are read
  // while the database is written.
  status = WriteGeoPackage(tables, features, PATDB_VERSION, request.target, stopped);
  *summary = Summary(tables) + ", " + *summary;
  return status;
}

int Export(const Request& request, std::ostream& errors, const std::function<bool()>& stopped) {
  auto fs = text::NewPosixFileSystem();
  const bool one_file = request.format != "csv";
  // For csv the target is a folder that may well exist, so these checks apply only to formats that
  // write a single file.
  if (one_file && (IsDirectory(*fs, request.target) || IsInput(*fs, request.target) ||
                   IsProgramName(request.target))) {
    errors << Who(request) << request.target
           << (IsDirectory(*fs, request.target) ? " is a directory"
               : IsInput(*fs, request.target)
                   ? " is one of the files the export reads"
                   : " is a name of the pages or of the files patdb makes")
           << "; name a new file for the database\n";
    return 1;
  }
  text::Status locked;
  std::unique_ptr<files::FileSystem> folder = files::OpenPosixFolder(".", &locked);
  // A shared lock lets several exports read side by side but not beside a run that writes. Only
  // kBusy ends the export here. `folder` stays in scope to the end of the function because the
  // lock was taken through it.
  if (folder &&
      files::LockFolder(*folder, files::LockMode::kShared, nullptr) == files::Locked::kBusy) {
    errors << Who(request)
           << "a run of patdb is writing this folder; export when it has finished\n";
    return 1;
  }
  // This is asked after the lock: a run still at work has been ruled out as busy, so files waiting
  // to be put in place come from one that stopped.
  if (text::CommitPending()) {
    errors << Who(request)
           << "a run of patdb was stopped while it put its files in place, so the "
              "tables are not all of one run; run patdb in this folder again, then export\n";
    return 1;
  }
  ExportTables opened;
  text::Status status = OpenExportTables(*fs, &opened);
  // The notes are printed before the status is looked at, so they reach the user even when a table
  // fails to open.
  for (const std::string& note : opened.notes) errors << "patdb export: " << note << '\n';
  const std::vector<std::unique_ptr<FinishedTable>>& tables = opened.tables;
  if (!status.ok()) {
    errors << Who(request) << status.ToString()
           << "\n(the export reads the tables that a run of patdb leaves in its folder)\n";
    return 1;
  }
  // Remembers whether the folder is this export's own, since a folder that was there before must
  // survive a failure.
  bool made_folder = false;
  if (!one_file && !IsDirectory(*fs, request.target)) {
    const text::Status made = fs->MakeFolder(request.target, 0777);
    if (!made.ok()) {
      errors << Who(request) << "cannot make the folder " << request.target << ": "
             << std::strerror(made.os_error()) << '\n';
      return 1;
    }
    made_folder = true;
  }
  std::string summary;
  status = Write(*fs, request, tables, stopped, &summary);
  if (!status.ok()) {
    if (made_folder) fs->RemoveFolder(request.target);
    errors << Who(request) << status.ToString() << '\n' << Who(request) << "nothing written\n";
    return 1;
  }
  // Even the message of success goes to `errors`; `out` receives nothing but the help text.
  errors << Who(request) << "wrote " << request.target << " ("
         << (summary.empty() ? Summary(tables) : summary) << ")\n";
  return 0;
}

}  // namespace

namespace {

int Run(Request request, const std::vector<std::string>& args, const char* usage, std::ostream& out,
        std::ostream& errors, const volatile std::sig_atomic_t* stop) {
  // Chosen before Parse, which may overwrite the format: after `patdb export map` the format reads
  // "map", yet the hint must name the export help.
  const std::string help = request.format == "map" ? "patdb map --help" : "patdb export --help";
  std::string wrong = Parse(args, &request);
  if (!wrong.empty()) {
    errors << "patdb: " << wrong << "\npatdb: see \"" << help << "\" for the command line\n";
    return 2;
  }
  if (request.help) {
    out << usage;
    return 0;
  }
  // chdir changes the directory of the whole process, and every later step relies on it: the
  // target, the lock on "." and the table names.
  if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0) {
    errors << Who(request) << "cannot change to directory " << request.directory << ": "
           << std::strerror(errno) << '\n';
    return 2;
  }
  const std::function<bool()> stopped = [stop] { return stop != nullptr && *stop != 0; };
  const int status = Export(request, errors, stopped);
  // The signal is reported only when the export failed. One that arrives after the output is
  // complete leaves status 0.
  if (status != 0 && stopped()) {
    // What was written is gone with the unfinished files.
    errors << Who(request) << "stopped by " << (*stop == SIGINT ? "SIGINT" : "SIGTERM") << '\n';
    // With the usual signal numbers SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
    return 128 + *stop;
  }
  return status;
}

}  // namespace

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
              const volatile std::sig_atomic_t* stop) {
  // The empty format tells ParseWords to take it from the first word.
  return Run(Request{}, args, kExportUsage, out, errors, stop);
}

int RunMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
           const volatile std::sig_atomic_t* stop) {
  Request request;
  request.format = "map";
  return Run(request, args, kMapUsage, out, errors, stop);
}

}  // namespace patdb::exporter
