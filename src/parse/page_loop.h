// The page loop.  For each r<k>.txt, k = 1, 2, ... until the first
// missing one: read the page's text, read its records from its lines and
// commit them to the tables.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "parse/page_records.h"
#include "table/work_areas.h"
#include "text/file_system.h"
#include "text/operator.h"
#include "text/text_files.h"

namespace patdb::parse {

// How a page's text becomes its records: the default reading
// (parse/read_page.h) or another one beside it, such as --any-layout's.
using PageReader = PageRecords (*)(std::string page_text, std::string_view page_key);

// Expects the seven tables of the parsing phase open in their areas.
// Returns the number of pages parsed; leaves the data area current.
// Without a reader, each page is read by the default reading.  page_done,
// if given, is called with each page number once it is committed;
// charsets, if given, receives each UTF-8 page (NoteCharset).
int64_t PageLoop(table::WorkAreas& areas, text::TextFiles& files, text::FileSystem& fs,
                 text::Operator& op, PageReader read = nullptr,
                 const std::function<void(int64_t)>& page_done = nullptr,
                 std::map<int64_t, schema::Charset>* charsets = nullptr);

// Notes page k's character set when it is UTF-8 (the run's note lists
// those only); nothing without a map.
void NoteCharset(std::map<int64_t, schema::Charset>* charsets, int64_t page,
                 const PageRecords& records);

}  // namespace patdb::parse
