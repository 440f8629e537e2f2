/*
 * Reads and writes one field of a work area's current record. The readers take a view of the row's
 * bytes through Stored, which is empty past the end, then pad, trim or decode it. The writers
 * change the row in place through RowForChange, and past the end they return success before
 * touching it. Memo fields hold only a block number, so their text goes through the area's table.
 */
#include "table/record_fields.h"

#include <algorithm>
#include <cstring>

#include "table/dbf_format.h"
#include "text/strings.h"

namespace patdb::table {

namespace {

// The stored bytes of the field, nothing past the end.
std::string_view Stored(WorkArea& area, const FieldDef& field) {
  return area.past_end() ? std::string_view() : StoredField(area.Row(), field);
}

std::string_view TrimRight(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

}  // namespace

std::string ReadField(WorkArea& area, const FieldDef& field) {
  if (field.type == dbf::kTypeMemo) {
    if (area.past_end()) return {};
    return area.table()->ReadMemo(DecodeMemoBlock(Stored(area, field)));
  }
  std::string value(Stored(area, field));
  // Stored bytes may stop short of the width: "AB" in a field of width 5 becomes "AB" and three
  // blanks, and the empty view past the end becomes all blanks.
  value.resize(field.width, ' ');
  return value;
}

std::string ReadFieldTrimmed(WorkArea& area, const FieldDef& field) {
  if (field.type == dbf::kTypeMemo) return text::TRIM(ReadField(area, field));
  return std::string(TrimRight(Stored(area, field)));
}

text::Number ReadNumber(WorkArea& area, const FieldDef& field) {
  return DecodeNumber(Stored(area, field), field.decimals);
}

text::Status StoreText(WorkArea& area, const FieldDef& field, std::string_view value) {
  if (area.past_end()) return text::Status::Ok();
  if (field.type == dbf::kTypeMemo) {
    uint32_t block = 0;
    // The memo is written before the row changes, so a refused memo leaves the field with its old
    // block number.
    text::Status status = area.table()->WriteMemo(value, &block);
    if (!status.ok()) return status;
    area.RowForChange().replace(field.offset, field.width, EncodeMemoBlock(block, field.width));
    return text::Status::Ok();
  }
  char* at = area.RowForChange().data() + field.offset;
  size_t n = std::min<size_t>(value.size(), field.width);
  std::memcpy(at, value.data(), n);
  std::memset(at + n, ' ', field.width - n);
  return text::Status::Ok();
}

bool StoreNumber(WorkArea& area, const FieldDef& field, const text::Number& value) {
  if (area.past_end()) return true;
  bool fits = true;
  std::string stored = EncodeNumber(value, field.width, field.decimals, &fits);
  // The stored text must be exactly field.width bytes long, or replace would shift the fields
  // behind it.
  area.RowForChange().replace(field.offset, field.width, stored);
  return fits;
}

}  // namespace patdb::table
