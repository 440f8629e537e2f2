#include "run/summary.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

#include "run/located_places.h"
#include "schema/run_record.h"
#include "table/work_areas.h"
#include "text/operator.h"
#include "text/settings.h"
#include "text/strings.h"

namespace patdb::run {

namespace {

std::string PageName(int64_t page, const char* extension) {
  return "r" + std::to_string(page) + extension;
}

// A page number as the run writes it: decimal digits without a leading
// zero; nullopt for anything else.
std::optional<int64_t> Decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 15 || digits[0] == '0') return std::nullopt;
  int64_t page = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    page = page * 10 + (c - '0');
  }
  return page;
}

// The k of a name "r<k>.htm", or nullopt for any other name.
std::optional<int64_t> PageNumber(std::string_view name) {
  constexpr std::string_view kEnd = ".htm";
  if (name.size() <= 1 + kEnd.size() || name[0] != 'r' ||
      name.substr(name.size() - kEnd.size()) != kEnd) {
    return std::nullopt;
  }
  return Decimal(name.substr(1, name.size() - 1 - kEnd.size()));
}

bool IsSavedPage(std::string_view name) {
  std::string lower = text::LOWER(name);
  auto ends = [&](std::string_view end) {
    return lower.size() > end.size() &&
           lower.compare(lower.size() - end.size(), end.size(), end) == 0;
  };
  return ends(".htm") || ends(".html");
}

// The count of r1, r2, ... of that extension up to the first missing one:
// the rule by which the copies are made and the page loop reads them.
int64_t CountInSequence(text::FileSystem& fs, const char* extension) {
  int64_t page = 0;
  while (fs.IsFile(PageName(page + 1, extension))) ++page;
  return page;
}

// Answers every question of the store without a word: reading ti back must
// neither ask nor print, and a ti that will not open simply gives no facts.
class SilentOperator final : public text::Operator {
 public:
  text::Choice Ask(const text::RunError&) override { return text::Choice::kDefault; }
};

bool BlankOrZero(const std::string& stored) {
  std::string value = text::LTRIM(stored);
  return value.empty() || value == "0";
}

std::string Reason(const text::Status& status) {
  return status.os_error() != 0 ? std::strerror(status.os_error()) : status.what();
}

// Why a page could not be read, or nullopt when it can be: it does not
// open, or its copy is empty because its bytes could not be read.
std::optional<std::string> WhyUnreadable(text::FileSystem& fs, int64_t page) {
  text::Status status;
  std::unique_ptr<text::File> file = fs.OpenRead(PageName(page, ".htm"), &status);
  if (!file) return Reason(status);
  std::unique_ptr<text::File> copy = fs.OpenRead(PageName(page, ".txt"), &status);
  if (!copy || copy->Size() > 0) return std::nullopt;
  char first[1];
  if (file->Read(first, 1) == 0 && !file->status().ok()) return Reason(file->status());
  return std::nullopt;
}

// The k of a page key n<k>, or nullopt.
std::optional<int64_t> PageOfKey(std::string_view key) {
  return key.size() > 1 && key[0] == 'n' ? Decimal(key.substr(1)) : std::nullopt;
}

// Notes a page whose record lacks a title or a year, or inventors; a page
// that could not even be read is noted as such instead (it is an empty
// page, not one of another layout).
void NotePage(text::FileSystem& fs, int64_t page, bool unrecognised, bool without_inventors,
              report::RunFacts& facts) {
  if (page <= facts.pages_converted) {
    if (std::optional<std::string> reason = WhyUnreadable(fs, page)) {
      facts.unreadable.push_back({page, *reason});
      return;
    }
  }
  if (unrecognised) facts.unrecognised.push_back(page);
  if (without_inventors) facts.without_inventors.push_back(page);
}

// What each page's ti record says of its reading.
void ReadBackPages(text::FileSystem& fs, report::RunFacts& facts) {
  if (!fs.IsFile("ti.dbf")) return;
  text::Settings settings;
  SilentOperator quiet;
  table::WorkAreas areas(fs, settings, quiet);
  areas.DBUSEAREA("ti");
  if (!areas.Used() || !areas.HasField("NR")) return;
  for (areas.DBGOTOP(); !areas.AtEnd(); areas.DBSKIP()) {
    std::optional<int64_t> page = PageOfKey(areas.FieldTrimmed("NR"));
    if (!page) continue;
    bool unrecognised = areas.FieldTrimmed("TI").empty() || BlankOrZero(areas.FieldTrimmed("YEAR"));
    bool without_inventors = BlankOrZero(areas.FieldTrimmed("NRINV"));
    if (unrecognised || without_inventors)
      NotePage(fs, *page, unrecognised, without_inventors, facts);
  }
  areas.DBCLOSEALL();
}

// The run's note in the folder, if there is one that reads as such.
std::optional<schema::RunRecord> FolderRecord(text::FileSystem& fs) {
  text::Status status;
  std::unique_ptr<text::File> file = fs.OpenRead(schema::kRunRecordName, &status);
  if (!file) return std::nullopt;
  // The note is a few lines; a bigger file is none the run wrote.
  constexpr uint64_t kLongest = 1 << 24;
  if (file->Size() > kLongest) return std::nullopt;
  std::string bytes(static_cast<size_t>(file->Size()), '\0');
  bytes.resize(file->Read(bytes.data(), bytes.size()));
  return schema::ParseRunRecord(bytes);
}

}  // namespace

std::string FolderReading(text::FileSystem& fs) {
  std::optional<schema::RunRecord> record = FolderRecord(fs);
  return record ? record->reading : "";
}

std::vector<std::string> NamesInWorkingDirectory() {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(".", error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

report::RunFacts GatherRunFacts(text::FileSystem& fs, const std::vector<std::string>& names,
                                int exit_status, const std::string& reading_before) {
  report::RunFacts facts;
  facts.completed = exit_status == 0;
  facts.pages_converted = CountInSequence(fs, ".htm");
  facts.pages_parsed = CountInSequence(fs, ".txt");
  for (const std::string& name : names) {
    std::optional<int64_t> page = PageNumber(name);
    if (page && *page > facts.pages_converted + 1 && fs.IsFile(name)) {
      facts.pages_beyond_gap.push_back(*page);
    } else if (!page && facts.pages_converted == 0 && IsSavedPage(name) && fs.IsFile(name)) {
      ++facts.pages_named_otherwise;
    }
  }
  std::sort(facts.pages_beyond_gap.begin(), facts.pages_beyond_gap.end());
  if (facts.completed) ReadBackPages(fs, facts);
  if (facts.completed) {
    if (std::optional<schema::RunRecord> record = FolderRecord(fs)) {
      for (const auto& [page, charset] : record->charsets) {
        if (charset == schema::Charset::kUtf8) facts.utf8_pages.push_back(page);
      }
      if (reading_before == "any-layout" && record->reading == "default") {
        facts.replaced_reading = reading_before;
      }
    }
  }
  return facts;
}

void WriteRunSummary(std::ostream& errors, int exit_status,
                     std::chrono::steady_clock::time_point started, bool at_terminal,
                     const std::string& reading_before,
                     const std::vector<report::CountOverflow>& overflows) {
  // A file system of its own: the run's may be wrapped for its writes,
  // and the facts are only read.
  std::unique_ptr<text::FileSystem> fs = text::NewPosixFileSystem();
  report::RunFacts facts =
      GatherRunFacts(*fs, NamesInWorkingDirectory(), exit_status, reading_before);
  if (at_terminal) {
    facts.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  if (facts.completed) facts.count_overflows = overflows;
  errors << report::RunSummary(facts);
  if (facts.completed) errors << LocatedPlacesSummary(*fs);
}

}  // namespace patdb::run
