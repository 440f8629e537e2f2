/*
 * Checks on databases in memory that WritePlacesTable gathers the distinct places of inv and ass
 * into the table places, and that the view inventor_places leads from an inventor to the place. Db
 * holds the connection of one test: Exec fills the tables, WritePlacesTable works on the same
 * connection, and Rows reads the result back as text.
 */
#include "export/places_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace patdb::exporter {
namespace {

class Db {
 public:
  Db() { sqlite3_open(":memory:", &db_); }
  ~Db() { sqlite3_close(db_); }
  sqlite3* get() { return db_; }
  // A failed ASSERT_EQ leaves only this method: the failure is recorded, but the calling test goes
  // on.
  void Exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
  }
  // The rows of a query, each as its values joined by '|' ("NULL" for NULL).
  std::string Rows(const std::string& sql) {
    std::string out;
    sqlite3_exec(
        db_, sql.c_str(),
        [](void* to, int n, char** values, char**) {
          auto* text = static_cast<std::string*>(to);
          for (int i = 0; i < n; ++i)
            *text += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
          *text += "\n";
          return 0;
        },
        &out, nullptr);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(PlacesTableTest, LocatesEachDistinctPlaceOfInvAndAssOnce) {
  Db db;
  db.Exec(
      "CREATE TABLE inv (NR TEXT, INV TEXT, CITY TEXT, STATE TEXT, COUNTRY TEXT);"
      "INSERT INTO inv VALUES ('n1', 'A', 'Kingwood', 'TX', 'US'), ('n1', 'B', 'Delft', '', 'NL'),"
      " ('n2', 'C', 'Delft', '', 'NL'), ('n2', 'D', 'Somewhere', '', 'QQ');"
      "CREATE TABLE ass (NR TEXT, ASS TEXT, CITY TEXT, STATE TEXT, COUNTRY TEXT);"
      "INSERT INTO ass VALUES ('n1', 'E', 'Delft', '', 'NL'), ('n2', 'F', '', '', 'JP'),"
      " ('n2', 'G', NULL, NULL, NULL);");
  ASSERT_TRUE(WritePlacesTable(db.get(), "x.sqlite").ok());
  // Seven entries give five rows, as Delft is there three times. SQLite sorts NULL before any
  // text, so the entry without a country comes first. Kingwood shows that a place can have a
  // position and still no GEONAMEID.
  EXPECT_EQ(db.Rows("SELECT CITY, STATE, COUNTRY, PLACE, LEVEL, GEONAMEID IS NULL, MATCHED,"
                    " LAT IS NULL FROM places ORDER BY COUNTRY, CITY"),
            "NULL|NULL|NULL|, |NULL|1|NULL|1\n"
            "||JP|, JP|country|1|NULL|0\n"
            "Delft||NL|Delft, NL|city|0|Delft|0\n"
            "Somewhere||QQ|Somewhere, QQ|NULL|1|NULL|1\n"
            "Kingwood|TX|US|Kingwood TX, US|city|1|Kingwood|0\n");
  // Every inventor finds its place through the view.
  EXPECT_EQ(db.Rows("SELECT count(*) FROM inventor_places"), "4\n");
  EXPECT_EQ(db.Rows("SELECT INV, LEVEL FROM inventor_places WHERE NR = 'n1' ORDER BY INV"),
            "A|city\nB|city\n");
}

TEST(PlacesTableTest, AFailedWriteNamesTheDatabase) {
  Db db;
  // The table ass is lacking and a table places is there already, so the write cannot succeed.
  db.Exec("CREATE TABLE inv (CITY TEXT, STATE TEXT, COUNTRY TEXT); CREATE TABLE places (x)");
  text::Status status = WritePlacesTable(db.get(), "x.sqlite");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.what().find("x.sqlite"), std::string::npos) << status.what();
}

}  // namespace
}  // namespace patdb::exporter
