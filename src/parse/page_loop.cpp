#include "parse/page_loop.h"

namespace patdb::parse {

int64_t PageLoop(table::WorkAreas& areas, text::TextFiles& files) {
  (void)files;
  areas.DBSELECTAREA(1);
  return 0;
}

}  // namespace patdb::parse
