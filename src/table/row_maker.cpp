/*
 * Builds a table's records as plain bytes, apart from any work area or file. MakeRecord starts
 * with a blank live record, finds each value's field through FindField and puts the value at that
 * field's offset, stopping at the first one it cannot store.
 */
#include "table/row_maker.h"

#include <algorithm>
#include <cstring>

#include "table/dbf_format.h"
#include "text/ascii.h"

namespace patdb::table {

// The exact pass covers the whole layout first, so an exact match wins over an earlier field that
// differs only in case.
const FieldDef* FindField(const std::vector<FieldDef>& fields, std::string_view name) {
  // Callers name fields as they are stored, in upper case, nearly always.
  for (const FieldDef& field : fields) {
    if (field.name == name) return &field;
  }
  for (const FieldDef& field : fields) {
    if (text::EqualsIgnoringCase(field.name, name)) return &field;
  }
  return nullptr;
}

bool MakeRecord(const std::vector<FieldDef>& fields, uint32_t record_length,
                std::initializer_list<FieldValue> values, std::string* row) {
  std::string& record = *row;
  record.assign(record_length, ' ');
  record[0] = dbf::kLiveFlag;
  for (const FieldValue& v : values) {
    const FieldDef* field = FindField(fields, v.field);
    if (!field || field->type == dbf::kTypeMemo) return false;
    const bool numeric = field->type == dbf::kTypeNumeric;
    if (const auto* text = std::get_if<std::string_view>(&v.value)) {
      if (numeric) return false;
      // Twelve bytes for a field of width 10 are cut to 10; a shorter text gets blanks behind it.
      const size_t n = std::min<size_t>(text->size(), field->width);
      std::memcpy(record.data() + field->offset, text->data(), n);
      std::memset(record.data() + field->offset + n, ' ', field->width - n);
    } else {
      if (!numeric) return false;
      bool fits = true;
      const std::string stored =
          EncodeNumber(std::get<text::Number>(v.value), field->width, field->decimals, &fits);
      if (!fits) return false;
      record.replace(field->offset, field->width, stored);
    }
  }
  return true;
}

}  // namespace patdb::table
