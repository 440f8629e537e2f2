// The columns the export adds to a table's own, so that the data can be
// used as it is: the page number as an integer (PAGE; page keys sort as
// text, n1, n10, n11, ...), the user's own file name of the page (ti.FILE,
// from pages.csv), the character set the page was read in (ti.CHARSET),
// and every date of the page as ISO 8601 text (DATE_ISO,
// FILED_ISO, ...).  The table's own columns keep their values, except that
// an issue year of 0 (no year on the page) is no value.
//
// Texts are turned into UTF-8 here too, from the character set of the
// record's own page.  Every writer of the export (SQLite, CSV, GeoPackage)
// reads the tables through this, and so gets the same columns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/finished_table.h"
#include "schema/run_record.h"

namespace patdb::exporter {

// What the export knows of the run beside its tables.
struct RunFacts {
  // The run's note of itself, when the folder holds a sound one; without
  // it every page counts as latin-1.
  std::optional<schema::RunRecord> record;
  // From pages.csv: page number -> the user's name of the page, in UTF-8.
  std::map<std::int64_t, std::string> files;

  schema::Charset CharsetOf(std::int64_t page) const;
  bool AnyUtf8() const;
};

// The page number of a page key ("n17" -> 17); nullopt for a key of any
// other form.
std::optional<std::int64_t> PageOfKey(std::string_view key);

class ResearchColumns {
 public:
  // For table `table` whose own columns are `columns`; facts must outlive
  // this.
  ResearchColumns(const RunFacts& facts, std::string_view table,
                  const std::vector<Column>& columns);

  // The columns added behind the table's own.
  const std::vector<Column>& added() const { return added_; }

  // Takes the cells of one record, one per column of the table, texts as
  // the table's bytes: turns the texts into UTF-8 and appends one cell per
  // added column.
  void Complete(std::vector<Cell>* cells) const;

 private:
  enum class Derived { kPage, kFile, kCharset, kDate, kDateBehindSemicolon };
  struct Added {
    Derived what;
    int source;  // the column it is made from
  };

  void Convert(const std::optional<std::int64_t>& page, Cell* cell) const;
  Cell Make(const Added& added, const std::optional<std::int64_t>& page,
            const std::vector<Cell>& cells) const;

  const RunFacts& facts_;
  int key_ = -1;   // NR: the page of each record
  int year_ = -1;  // ti.YEAR
  std::vector<Added> how_;
  std::vector<Column> added_;
};

}  // namespace patdb::exporter
