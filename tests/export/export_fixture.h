// Small tables written through the table store, for the export's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/scratch.h"
#include "table/field_codec.h"
#include "table/table_file.h"

namespace patdb::exporter::test {

using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::WriteFile;

// A field of a fixture table: name, type letter, width, decimals.
inline table::FieldDef F(const char* name, char type, uint32_t width, uint32_t decimals = 0) {
  return {name, type, width, decimals, 0};
}

// Writes name.dbf (and .dbt) with one record per row.  A row holds one
// value per field: C as its bytes, N as its stored text (right-aligned
// here), M as the memo text ("" for none; "block:T" stores the text T in
// the field itself).  A row whose first value is "*deleted*" is written
// with the rest and then marked deleted.
inline void WriteTable(text::FileSystem& fs, const std::string& name,
                       std::vector<table::FieldDef> fields,
                       const std::vector<std::vector<std::string>>& rows) {
  std::unique_ptr<table::TableFile> t;
  std::string failed;
  ASSERT_TRUE(table::TableFile::Create(fs, name, fields, &t, &failed).ok()) << failed;
  for (std::vector<std::string> row : rows) {
    bool deleted = !row.empty() && row[0] == "*deleted*";
    if (deleted) row.erase(row.begin());
    ASSERT_EQ(row.size(), fields.size());
    std::string bytes = " ";
    for (size_t i = 0; i < fields.size(); ++i) {
      const table::FieldDef& f = fields[i];
      std::string value = row[i];
      if (f.type == 'M' && value.rfind("block:", 0) == 0) {
        value = value.substr(6);  // the field's stored text itself
      } else if (f.type == 'M') {
        uint32_t block = 0;
        ASSERT_TRUE(t->WriteMemo(value, &block).ok());
        value = block == 0 ? "" : std::to_string(block);
      }
      if (f.type == 'C') {
        bytes += table::EncodeCharacter(value, f.width);
      } else {
        bytes += std::string(f.width - value.size(), ' ') + value;
      }
    }
    t->AppendRow(bytes);
    if (deleted) t->SetDeleted(t->count());
  }
  ASSERT_TRUE(t->Close().ok());
}

}  // namespace patdb::exporter::test
