/*
 * Builds the run's note from facts its caller gathered and writes it through the run's text files,
 * erasing the old note first.
 */
#include "run/run_note.h"

#include <chrono>
#include <ctime>

namespace patdb::run {

schema::RunRecord MakeRunRecord(bool any_layout, const std::string& time, int64_t pages,
                                const std::map<int64_t, schema::Charset>& charsets) {
  schema::RunRecord record;
  record.reading = any_layout ? "any-layout" : "default";
  record.version = PATDB_VERSION;
  record.time = time;
  record.pages = pages;
  for (const auto& [page, charset] : charsets) {
    // Entries outside the run's pages are dropped: with pages = 3, those of pages 0 and 4 go and
    // those of 1 to 3 stay.
    if (page >= 1 && page <= pages) record.charsets[page] = charset;
  }
  return record;
}

void WriteRunRecord(text::TextFiles& files, const schema::RunRecord& record) {
  files.FERASE(schema::kRunRecordName);
  const int handle = files.FCREATE(schema::kRunRecordName);
  if (handle < 0) return;  // the failed write is noted and fails the run
  files.FWRITE(handle, schema::FormatRunRecord(record));
  files.FCLOSE(handle);
}

std::string UtcTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  // A four-digit year gives 20 characters and the closing null, which fit the buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace patdb::run
