// The run's note of itself: a small text file "patdb-run.txt" that every
// completed run puts beside its tables, so that a later export can tell
// which reading made the tables, when, and in which character set each
// page was written.  The tables hold each page's bytes as they stand; the
// export converts them to UTF-8 by this note.
//
// The file is lines of words separated by one tab:
//   patdb-run<TAB>1                      the format, always the first line
//   reading<TAB>default | any-layout
//   version<TAB>0.1.0
//   time<TAB>2027-01-02T13:45:00Z        UTC, when the run started
//   pages<TAB>30
//   charset<TAB>12<TAB>utf-8             one line per page that is not latin-1
// A page without a charset line is latin-1.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace patdb::schema {

inline constexpr char kRunRecordName[] = "patdb-run.txt";

enum class Charset { kLatin1, kUtf8 };

struct RunRecord {
  std::string reading = "default";  // "default" or "any-layout"
  std::string version;
  std::string time;  // ISO 8601, UTC
  std::int64_t pages = 0;
  std::map<std::int64_t, Charset> charsets;  // page number k -> charset, UTF-8 pages only

  Charset CharsetOf(std::int64_t page) const;
};

// The file's bytes for a record.
std::string FormatRunRecord(const RunRecord& record);

// Reads the bytes of such a file; nullopt when they are not one (a
// foreign or damaged file), so that a reader falls back to latin-1.
std::optional<RunRecord> ParseRunRecord(std::string_view bytes);

}  // namespace patdb::schema
