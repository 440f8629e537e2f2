// The tables of the run: their fields as descriptor rows, and their
// creation through the descriptor table "temp".
//
// Every table is made the same way: its rows are written into "temp"
// (name and type letter in lower case, width and decimals where given),
// and the table is created from those rows.  A width or decimals value a
// row leaves unset is never written, so it stays blank on disk (and reads
// as 0).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/work_areas.h"
#include "text/text_files.h"

namespace patdb::schema {

struct DescriptorRow {
  std::string name;  // lower case, as the run writes it
  std::string type;  // "c", "n" or "m"
  std::optional<int> width;
  std::optional<int> decimals;
};

// The descriptor rows of each table the run creates from rows.
const std::vector<DescriptorRow>& DataRows();
const std::vector<DescriptorRow>& TiRows();
const std::vector<DescriptorRow>& PatrefRows();
const std::vector<DescriptorRow>& LitrefRows();
const std::vector<DescriptorRow>& InvRows();
const std::vector<DescriptorRow>& AssRows();
const std::vector<DescriptorRow>& UsclassRows();
const std::vector<DescriptorRow>& WordsRows();
// The tables only --any-layout writes: what else a page holds.
const std::vector<DescriptorRow>& CpcclassRows();
const std::vector<DescriptorRow>& IntclassRows();
const std::vector<DescriptorRow>& ApplicantRows();
const std::vector<DescriptorRow>& DetailsRows();
const std::vector<DescriptorRow>& RelatedRows();
const std::vector<DescriptorRow>& PriorityRows();

// The names of those tables, in the order of their areas (MoreArea).
const std::vector<std::string>& MoreTableNames();

// Appends the rows to the descriptor table open in the current area.
void AppendDescriptorRows(table::WorkAreas& areas, const std::vector<DescriptorRow>& rows);

// Empties the descriptor table open in the current area (every row marked
// deleted, then removed).
void EmptyDescriptorTable(table::WorkAreas& areas);

// Table set-up: erases and creates "temp" and from it data, ti, patref, litref,
// inv, ass and usclass, left open in areas 1 to 7 (data kept in memory);
// with `more` (--any-layout) also cpcclass, intclass, applicant, details,
// related and priority in areas 8 to 13.
void SetUpTables(table::WorkAreas& areas, text::TextFiles& files, bool more = false);

// Erases and creates "temp" in the current area, fills it with the rows,
// erases and creates the table name from it and opens it again there.
void CreateFromRows(table::WorkAreas& areas, text::TextFiles& files, const std::string& name,
                    const std::vector<DescriptorRow>& rows);

}  // namespace patdb::schema
