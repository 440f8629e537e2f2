#include "table/table_copy.h"

#include <string>
#include <string_view>

#include "table/dbf_format.h"
#include "table/field_codec.h"

namespace patdb::table {

void CopyRecords(WorkArea& area, TableFile& copy) {
  TableFile& table = *area.table();
  area.GoTop();
  while (!area.past_end()) {
    std::string row(area.Row());
    row.resize(table.record_length(), ' ');
    for (const FieldDef& field : table.fields()) {
      if (field.type != dbf::kTypeMemo) continue;
      // The copy's memo file holds its own copy of every memo.
      uint32_t block = DecodeMemoBlock(std::string_view(row).substr(field.offset, field.width));
      uint32_t new_block = 0;
      if (block != 0) copy.WriteMemo(table.ReadMemo(block), &new_block);
      row.replace(field.offset, field.width, EncodeMemoBlock(new_block, field.width));
    }
    copy.AppendRow(row);
    area.Skip(1);
  }
  // The scan ran off the end: bof as the last move left it.
  area.cursor().GoPastEnd(table.count(), area.cursor().bof());
}

void PackTable(WorkArea& area) {
  area.Flush();
  area.table()->Pack();
  // Record numbers changed: indexes are built anew.
  area.indexes().Rebuild(*area.table());
  area.GoTop();
}

}  // namespace patdb::table
