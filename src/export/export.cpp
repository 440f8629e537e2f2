#include "export/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include "export/csv_export.h"
#include "export/finished_table.h"
#include "export/sqlite_export.h"
#include "files/file_system.h"
#include "files/folder_lock.h"
#include "files/staged_folder.h"
#include "schema/output_names.h"

namespace patdb::exporter {

const char* const kExportUsage =
    "Usage: patdb export sqlite FILE [-C DIR]\n"
    "       patdb export csv OUTDIR [-C DIR]\n"
    "\n"
    "Reads the tables ti, inv, ass, usclass, patref, litref and words that patdb\n"
    "made in the working directory (or in DIR) and writes them\n"
    "  sqlite FILE   as one SQLite database: one table per table, ti.NR the\n"
    "                primary key, NR of the other tables referring to it, and a\n"
    "                table source naming the pages and the program's version\n"
    "  csv OUTDIR    as UTF-8 CSV files ti.csv, inv.csv, ... in OUTDIR (made when\n"
    "                missing), a header row of the field names first\n"
    "Texts are turned from latin-1 into UTF-8; blank numbers and memos are empty\n"
    "(NULL).  FILE and OUTDIR are taken relative to DIR when -C is given, as if\n"
    "started there.  An existing FILE, or the CSV files in OUTDIR (as one set), are\n"
    "replaced only when the export is complete; a failed or stopped export leaves\n"
    "no file of its own.  FILE may not be a page or a file that patdb makes.  The\n"
    "tables are only read.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR   read the tables of DIR\n"
    "  --help                    show this text\n"
    "\n"
    "Exit status: 0 done; 1 a table is missing or damaged, or the output could\n"
    "not be written; 2 a wrong command line; 130 or 143 stopped by SIGINT or\n"
    "SIGTERM.\n";

namespace {

// The tables of a finished run, in the order they are written: ti first,
// since the others refer to it.
constexpr const char* kTables[] = {"ti", "inv", "ass", "usclass", "patref", "litref", "words"};

struct Request {
  std::string format;  // "sqlite" or "csv"
  std::string target;
  std::string directory;
  bool help = false;
};

// An empty string when the command line is sound, else what is wrong.
std::string Parse(const std::vector<std::string>& args, Request* request) {
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      request->help = true;
    } else if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= args.size()) return arg + " needs a directory";
      request->directory = args[++i];
    } else if (arg.rfind("--directory=", 0) == 0) {
      request->directory = arg.substr(12);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option '" + arg + "'";
    } else {
      words.push_back(arg);
    }
  }
  if (request->help) return "";
  if (words.empty()) return "export needs a format, sqlite or csv";
  request->format = words[0];
  if (request->format != "sqlite" && request->format != "csv") {
    return "unknown export format '" + request->format + "' (sqlite or csv)";
  }
  if (words.size() < 2) {
    return "export " + request->format + " needs " +
           (request->format == "sqlite" ? "a FILE" : "an OUTDIR");
  }
  if (words.size() > 2) return "unexpected argument '" + words[2] + "'";
  request->target = words[1];
  return "";
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when the path's last part is a name the program makes or reads in
// a folder: a page, a page copy, a table, an index, a list, pages.csv.
// The database written there would stand in for that file.
bool IsProgramName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return schema::IsRunOutputName(name) || schema::IsPageName(name) || name == "pages.csv";
}

// True when path is the same file as one that the export reads: writing
// the database there would put it in place of a table.
bool IsInput(const std::string& path) {
  struct stat target;
  if (::stat(path.c_str(), &target) != 0) return false;
  for (const char* table : kTables) {
    for (const char* extension : {".dbf", ".dbt"}) {
      struct stat input;
      std::string name = std::string(table) + extension;
      if (::stat(name.c_str(), &input) == 0 && input.st_dev == target.st_dev &&
          input.st_ino == target.st_ino) {
        return true;
      }
    }
  }
  return false;
}

text::Status OpenTables(text::FileSystem& fs, std::vector<std::unique_ptr<FinishedTable>>* tables) {
  for (const char* name : kTables) {
    tables->emplace_back();
    text::Status status = FinishedTable::Open(fs, name, &tables->back());
    if (!status.ok()) return status;
  }
  // Every table of a run has the page key, and words its place key, by
  // which the database joins them.
  for (const auto& table : *tables) {
    const char* key = table->name() == std::string("words") ? "WORD" : "NR";
    if (table->ColumnIndex(key) < 0) {
      return text::Status::Error(table->name() + ".dbf: wrong header (no field " + key + ")");
    }
  }
  return text::Status::Ok();
}

std::string Summary(const std::vector<std::unique_ptr<FinishedTable>>& tables) {
  std::string out;
  for (const auto& table : tables) {
    out += (out.empty() ? "" : ", ") + table->name() + " " + std::to_string(table->given());
  }
  return out + " records";
}

int Export(const Request& request, std::ostream& errors, const std::function<bool()>& stopped) {
  const bool sqlite = request.format == "sqlite";
  if (sqlite &&
      (IsDirectory(request.target) || IsInput(request.target) || IsProgramName(request.target))) {
    errors << "patdb export: " << request.target
           << (IsDirectory(request.target) ? " is a directory"
               : IsInput(request.target)   ? " is one of the tables to export"
                                           : " is a name of the pages or of the files patdb makes")
           << "; name a new file for the database\n";
    return 1;
  }
  text::Status status;
  std::unique_ptr<files::FileSystem> folder = files::OpenPosixFolder(".", &status);
  if (folder &&
      files::LockFolder(*folder, files::LockMode::kShared, nullptr) == files::Locked::kBusy) {
    errors << "patdb export: a run of patdb is writing this folder; export when it has finished\n";
    return 1;
  }
  if (text::CommitPending()) {
    errors << "patdb export: a run of patdb was stopped while it put its files in place, so the "
              "tables are not all of one run; run patdb in this folder again, then export\n";
    return 1;
  }
  auto fs = text::NewPosixFileSystem();
  std::vector<std::unique_ptr<FinishedTable>> tables;
  status = OpenTables(*fs, &tables);
  if (!status.ok()) {
    errors << "patdb export: " << status.ToString()
           << "\n(the export reads the tables that a run of patdb leaves in its folder)\n";
    return 1;
  }
  bool made_folder = false;
  if (!sqlite && !IsDirectory(request.target)) {
    if (::mkdir(request.target.c_str(), 0777) != 0) {
      errors << "patdb export: cannot make the folder " << request.target << ": "
             << std::strerror(errno) << '\n';
      return 1;
    }
    made_folder = true;
  }
  status = sqlite ? WriteSqlite(tables, PATDB_VERSION, request.target, stopped)
                  : WriteCsv(tables, request.target, stopped);
  if (!status.ok()) {
    if (made_folder) ::rmdir(request.target.c_str());
    errors << "patdb export: " << status.ToString() << "\npatdb export: nothing written\n";
    return 1;
  }
  errors << "patdb export: wrote " << request.target << " (" << Summary(tables) << ")\n";
  return 0;
}

}  // namespace

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
              const volatile std::sig_atomic_t* stop) {
  Request request;
  std::string wrong = Parse(args, &request);
  if (!wrong.empty()) {
    errors << "patdb: " << wrong << '\n' << kExportUsage;
    return 2;
  }
  if (request.help) {
    out << kExportUsage;
    return 0;
  }
  if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0) {
    errors << "patdb export: cannot change to directory " << request.directory << ": "
           << std::strerror(errno) << '\n';
    return 2;
  }
  const std::function<bool()> stopped = [stop] { return stop != nullptr && *stop != 0; };
  const int status = Export(request, errors, stopped);
  if (status != 0 && stopped()) {
    // What was written is gone with the unfinished files.
    errors << "patdb export: stopped by " << (*stop == SIGINT ? "SIGINT" : "SIGTERM") << '\n';
    return 128 + *stop;
  }
  return status;
}

}  // namespace patdb::exporter
