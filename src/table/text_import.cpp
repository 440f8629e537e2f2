#include "table/text_import.h"

#include <string_view>

#include "table/line_import.h"

namespace patdb::table {

namespace {

// Text files are imported in blocks of this size.
constexpr size_t kImportBlock = 1 << 20;

}  // namespace

void ImportLines(WorkArea& area, text::File& file, std::string* buffer) {
  area.Flush();
  TableFile& table = *area.table();
  const uint32_t before = table.count();
  LineSplitter lines(table.record_length() - 1, [&](std::string_view line) {
    table.AppendLine(line);
    area.indexes().AddRecord(table.count(), table.Row(table.count()));
  });
  if (buffer->empty()) buffer->resize(kImportBlock);
  for (;;) {
    size_t n = file.Read(buffer->data(), buffer->size());
    lines.Feed(std::string_view(buffer->data(), n));
    if (n < buffer->size()) break;  // the end of the file (or a failed read)
  }
  lines.Finish();
  if (table.count() > before) area.cursor().GoTo(table.count());
}

}  // namespace patdb::table
