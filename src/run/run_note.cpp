#include "run/run_note.h"

#include <chrono>
#include <ctime>
#include <memory>

#include "parse/page_charset.h"
#include "parse/page_text.h"

namespace patdb::run {

schema::RunRecord MakeRunRecord(text::FileSystem& fs, bool any_layout, const std::string& time,
                                int64_t pages) {
  schema::RunRecord record;
  record.reading = any_layout ? "any-layout" : "default";
  record.version = PATDB_VERSION;
  record.time = time;
  record.pages = pages;
  for (int64_t page = 1; page <= pages; ++page) {
    text::Status status;
    std::unique_ptr<text::File> file = fs.OpenRead(parse::PageFileName(page), &status);
    // A copy that cannot be read gave an empty record: latin-1 as any.
    if (!file) continue;
    if (parse::PageCharset(parse::ReadOpenFile(*file)) == schema::Charset::kUtf8) {
      record.charsets[page] = schema::Charset::kUtf8;
    }
    file->Close();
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
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace patdb::run
