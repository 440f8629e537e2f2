/*
 * Turns the rows of a descriptor table into field definitions. FieldsFromDescriptors looks up the
 * four columns by name once, then has FieldOfRow cut each row into cells and check them. The first
 * row with a problem ends the work, and its text becomes the message of the status.
 */
#include "table/descriptor_table.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "table/dbf_format.h"
#include "text/ascii.h"
#include "text/strings.h"

namespace patdb::table {

namespace {

// The four fields of a descriptor row.
struct DescriptorRow {
  const FieldDef* name;
  const FieldDef* type;
  const FieldDef* width;
  const FieldDef* decimals;
};

// The field one row describes; an empty *problem when it is a valid field.
FieldDef FieldOfRow(const DescriptorRow& columns, std::string_view row, std::string* problem) {
  const auto cell = [&](const FieldDef* column) {
    return row.substr(column->offset, column->width);
  };
  const auto number = [&](const FieldDef* column) {
    // A blank or unreadable cell decodes to 0, and a negative number is raised to 0, so the casts
    // to unsigned below never meet a negative value.
    return std::max<int64_t>(DecodeNumber(cell(column), 0).AsInteger(), 0);
  };
  const std::string name = text::TRIM(text::AsciiUpper(text::LTRIM(cell(columns.name))));
  const std::string_view type_text = cell(columns.type);
  const int64_t width = number(columns.width);
  const int64_t decimals = number(columns.decimals);

  FieldDef field;
  if (name.empty()) {
    *problem = "empty field name";
    return field;
  }
  // The cut comes after the trimming, so leading blanks do not use up any of the 10 characters.
  // Messages show the name uncut.
  field.name = name.substr(0, dbf::kMaxNameLength);
  field.type = text::AsciiUpper(type_text.empty() ? ' ' : type_text[0]);
  switch (field.type) {
    case dbf::kTypeCharacter:
      // Width 10 with decimals 30 gives 10 + 256 * 30 = 7690. Width 999 with decimals 255 gives
      // 66,279, which is over the limit of 65,535 and is refused.
      field.width = static_cast<uint32_t>(
          dbf::CharacterWidth(static_cast<uint32_t>(width), static_cast<uint32_t>(decimals)));
      if (field.width > dbf::kMaxCharacterWidth) *problem = "field width of " + name;
      break;
    case dbf::kTypeNumeric:
      field.width = static_cast<uint32_t>(width);
      field.decimals = static_cast<uint32_t>(decimals);
      // The test uses the 64-bit values, not the narrowed ones stored in the field.
      if (width > dbf::kMaxNumericWidth || decimals > width) *problem = "field width of " + name;
      break;
    case dbf::kTypeMemo:
      // Whatever width the row gives is ignored for a memo.
      field.width = dbf::kMemoWidth;
      break;
    default:
      *problem = "field type of " + name;
  }
  return field;
}

}  // namespace

std::vector<FieldDef> DescriptorFields() {
  return {
      {"FIELD_NAME", dbf::kTypeCharacter, 10, 0, 0},
      {"FIELD_TYPE", dbf::kTypeCharacter, 1, 0, 0},
      {"FIELD_LEN", dbf::kTypeNumeric, 3, 0, 0},
      {"FIELD_DEC", dbf::kTypeNumeric, 3, 0, 0},
  };
}

text::Status FieldsFromDescriptors(TableFile& rows, std::vector<FieldDef>* fields) {
  const DescriptorRow columns = {rows.Field("FIELD_NAME"), rows.Field("FIELD_TYPE"),
                                 rows.Field("FIELD_LEN"), rows.Field("FIELD_DEC")};
  if (!columns.name || !columns.type || !columns.width || !columns.decimals) {
    return text::Status::InvalidArgument(rows.name());
  }
  // Collected apart from *fields, so that a bad row halfway through does not leave the caller with
  // a partial list.
  std::vector<FieldDef> made;
  for (uint32_t recno = 1; recno <= rows.count(); ++recno) {
    std::string row(rows.Row(recno));
    // substr throws when its start lies beyond the end of the text, so a short row is filled with
    // blanks before its cells are cut.
    row.resize(rows.record_length(), ' ');
    std::string problem;
    made.push_back(FieldOfRow(columns, row, &problem));
    if (!problem.empty()) return text::Status::InvalidArgument(problem);
  }
  *fields = std::move(made);
  return text::Status::Ok();
}

}  // namespace patdb::table
