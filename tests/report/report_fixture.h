// The tables of a finished page loop, filled directly, for the reports:
// ti and inv as the parsers would leave them, nr built over ti, all
// areas closed, and a console writing into a string.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "text/console.h"
#include "text/number.h"

namespace patdb::report::testing {

inline constexpr int kTiArea = 2;
inline constexpr int kInvArea = 5;

class ReportTest : public ::testing::Test {
 protected:
  table::WorkAreas& areas() { return *tables_.areas; }
  text::TextFiles& files() { return *tables_.files; }

  // One ti record.
  void AddPatent(const std::string& nr, const std::string& patnr, int nrinv = 0) {
    areas().DBSELECTAREA(kTiArea);
    areas().DBAPPEND();
    areas().Store("NR", nr);
    areas().Store("PATNR", patnr);
    areas().Store("NRINV", text::Number(nrinv));
  }

  // One inv record.
  void AddInventor(const std::string& nr, const std::string& city, const std::string& state,
                   const std::string& country) {
    areas().DBSELECTAREA(kInvArea);
    areas().DBAPPEND();
    areas().Store("NR", nr);
    areas().Store("INV", "Someone");
    areas().Store("CITY", city);
    areas().Store("STATE", state);
    areas().Store("COUNTRY", country);
  }

  // The end of the page loop: nr over ti, everything closed.
  void EndParsing() {
    areas().DBSELECTAREA(kTiArea);
    areas().DBCREATEINDEX("nr", "nr");
    areas().DBCLOSEALL();
  }

  // Every record of a table, opened by name in area 7 and closed again.
  std::vector<std::map<std::string, std::string>> Table(const std::string& name) {
    int before = areas().current_area();
    areas().DBSELECTAREA(7);
    areas().DBUSEAREA(name);
    auto records = tables_.Records(7);
    areas().DBCLOSEALL();
    areas().DBSELECTAREA(before);
    return records;
  }

  // The trimmed values of one field in every record.
  std::vector<std::string> Column(const std::string& name, const std::string& field) {
    std::vector<std::string> values;
    for (const auto& record : Table(name)) values.push_back(record.at(field));
    return values;
  }

  test_support::ParsingTables tables_;
  std::ostringstream out_;
  text::Console console_{*tables_.fs, tables_.settings, tables_.op, out_};
};

}  // namespace patdb::report::testing
