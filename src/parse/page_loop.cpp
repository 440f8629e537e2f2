// The page loop looks only at the text files: a stale r<k>.txt from an
// earlier run is parsed as long as the numbering has no gap before it.
//
// Nothing passes from one page to the next but the tables: every block
// reads only its page's lines, and every working value of a block starts
// afresh on each page.  The scratch table data is made by table set-up and
// erased after the loop as ever, but a page's lines no longer go through
// it: they are held once, in the page's text.

#include "parse/page_loop.h"

#include <string>

#include "parse/commit_page.h"
#include "parse/page_text.h"
#include "parse/read_page.h"
#include "schema/areas.h"

namespace patdb::parse {

int64_t PageLoop(table::WorkAreas& areas, text::TextFiles& files, text::FileSystem& fs,
                 text::Operator& op, PageReader read, const std::function<void(int64_t)>& page_done,
                 std::map<int64_t, schema::Charset>* charsets) {
  if (read == nullptr) read = &ReadPage;
  areas.DBSELECTAREA(schema::Area::kData);
  int64_t page_number = 1;
  for (;; ++page_number) {
    const std::string file_name = PageFileName(page_number);
    if (!files.FILE(file_name)) break;
    const PageRecords records = read(ReadPageText(fs, op, file_name), PageKey(page_number));
    CommitPage(areas, records);
    NoteCharset(charsets, page_number, records);
    if (page_done) page_done(page_number);
  }
  return page_number - 1;
}

void NoteCharset(std::map<int64_t, schema::Charset>* charsets, int64_t page,
                 const PageRecords& records) {
  if (charsets && records.charset == schema::Charset::kUtf8) (*charsets)[page] = records.charset;
}

}  // namespace patdb::parse
