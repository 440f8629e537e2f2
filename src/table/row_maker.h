// Records made whole away from the work areas: the bytes that
// WorkAreas::AppendRecord appends for a list of values, made from a copy
// of a table's layout.  A thread that does not own the work areas can
// make them, and the owner then only appends them (WorkAreas::AppendMade).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "table/field_codec.h"
#include "text/number.h"

namespace patdb::table {

// One field and the value it receives, for WorkAreas::AppendRecord.
struct FieldValue {
  std::string_view field;
  std::variant<std::string_view, text::Number> value;
};

// The field of that name in the layout, as the stores name it: the exact
// name, else the name in any case; nullptr when there is none.
const FieldDef* FindField(const std::vector<FieldDef>& fields, std::string_view name);

// The record of the values, every other field blank, into *row; false
// where a value needs the way field by field, as a Store would take it:
// a field the layout lacks, a memo, text for a number or a number for
// text, a number too wide for its field (*row is then unspecified).
bool MakeRecord(const std::vector<FieldDef>& fields, uint32_t record_length,
                std::initializer_list<FieldValue> values, std::string* row);

class RowMaker {
 public:
  RowMaker() = default;  // of no table: makes nothing
  RowMaker(std::vector<FieldDef> fields, uint32_t record_length)
      : fields_(std::move(fields)), record_length_(record_length) {}

  bool Make(std::initializer_list<FieldValue> values, std::string* row) const {
    return record_length_ != 0 && MakeRecord(fields_, record_length_, values, row);
  }
  const std::vector<FieldDef>& fields() const { return fields_; }
  uint32_t record_length() const { return record_length_; }

 private:
  std::vector<FieldDef> fields_;
  uint32_t record_length_ = 0;
};

}  // namespace patdb::table
