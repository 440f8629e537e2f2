/*
 * Reads the city, state and country values of inv and ass through SQL, has them all located in one
 * call, and writes the results back into the same database as the table places and, where inv has
 * the three columns, a view over it. Rows travel by position: the query, the NULL flags and the
 * located place of one row share an index. The work neither begins nor commits a transaction, so
 * it falls into whatever transaction the caller has open, and an error leaves the rollback to the
 * caller.
 */
#include "export/places_table.h"

#include <array>
#include <memory>
#include <vector>

#include "places/locate.h"

namespace patdb::exporter {

namespace {

// Finalizes on every way out, early error returns included; sqlite3_close refuses a connection
// that still has a live statement. Finalizing a null pointer does nothing.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// A text column as it stands; a NULL stays NULL (a join never matches it,
// so a NULL place is written as NULL too).
struct Value {
  std::string text;
  bool null = false;
};

// The text is fetched before its length, because fetching may convert the value and the byte count
// must be that of the converted text.
Value Column(sqlite3_stmt* stmt, int at) {
  const unsigned char* text = sqlite3_column_text(stmt, at);
  if (!text) return {"", true};
  return {std::string(reinterpret_cast<const char*>(text),
                      static_cast<size_t>(sqlite3_column_bytes(stmt, at))),
          false};
}

// Whether the database has that table with the three place columns.
bool HasPlaces(sqlite3* db, const std::string& table) {
  // Compiling the SELECT is the whole test: no row is read, and a missing table or column makes
  // the compilation fail.
  Statement s;
  return sqlite3_prepare_v2(db, ("SELECT CITY, STATE, COUNTRY FROM " + table).c_str(), -1, &s.stmt,
                            nullptr) == SQLITE_OK;
}

// SQLITE_STATIC makes SQLite keep only the pointer, so text must stay alive and unchanged until
// the statement has been stepped.
void BindText(sqlite3_stmt* stmt, int at, const std::string& text, bool null) {
  if (null) {
    sqlite3_bind_null(stmt, at);
  } else {
    sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
}

}  // namespace

text::Status WritePlacesTable(sqlite3* db, const std::string& path) {
  auto failed = [&] {
    return text::Status::Error("cannot write " + path + ": " + sqlite3_errmsg(db),
                               sqlite3_system_errno(db));
  };
  std::string sql;
  for (const char* table : {"inv", "ass"}) {
    if (!HasPlaces(db, table)) continue;
    if (!sql.empty()) sql += " UNION ";
    sql += std::string("SELECT CITY, STATE, COUNTRY FROM ") + table;
  }
  // With no place columns in either table, neither places nor the view is created, and that is a
  // success.
  if (sql.empty()) return text::Status::Ok();

  std::vector<places::PlaceQuery> queries;
  std::vector<std::array<bool, 3>> nulls;
  {
    Statement select;
    if (sqlite3_prepare_v2(db, (sql + " ORDER BY 3, 2, 1").c_str(), -1, &select.stmt, nullptr) !=
        SQLITE_OK) {
      return failed();
    }
    int rc;
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
      Value city = Column(select.stmt, 0);
      Value state = Column(select.stmt, 1);
      Value country = Column(select.stmt, 2);
      queries.push_back({city.text, state.text, country.text});
      nulls.push_back({city.null, state.null, country.null});
    }
    if (rc != SQLITE_DONE) return failed();
  }
  std::vector<places::LocatedPlace> located = places::LocatePlaces(queries);

  // The UNIQUE constraint also gives SQLite an index over the three columns the view joins on.
  if (sqlite3_exec(db,
                   "CREATE TABLE places (CITY TEXT, STATE TEXT, COUNTRY TEXT, PLACE TEXT, "
                   "LAT REAL, LON REAL, LEVEL TEXT, GEONAMEID INTEGER, MATCHED TEXT, "
                   "UNIQUE (CITY, STATE, COUNTRY))",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failed();
  }
  Statement insert;
  if (sqlite3_prepare_v2(db, "INSERT INTO places VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", -1,
                         &insert.stmt, nullptr) != SQLITE_OK) {
    return failed();
  }
  for (size_t i = 0; i < located.size(); ++i) {
    const places::LocatedPlace& p = located[i];
    BindText(insert.stmt, 1, p.city, nulls[i][0]);
    BindText(insert.stmt, 2, p.state, nulls[i][1]);
    BindText(insert.stmt, 3, p.country, nulls[i][2]);
    BindText(insert.stmt, 4, p.key, false);
    // An unknown place gets NULL coordinates, since 0, 0 would be a real point on the map.
    bool known = p.level != places::Level::kNone;
    if (known) {
      sqlite3_bind_double(insert.stmt, 5, p.lat);
      sqlite3_bind_double(insert.stmt, 6, p.lon);
    } else {
      sqlite3_bind_null(insert.stmt, 5);
      sqlite3_bind_null(insert.stmt, 6);
    }
    std::string level(places::LevelName(p.level));
    BindText(insert.stmt, 7, level, !known);
    if (p.geonameid != 0) {
      sqlite3_bind_int64(insert.stmt, 8, p.geonameid);
    } else {
      sqlite3_bind_null(insert.stmt, 8);
    }
    BindText(insert.stmt, 9, p.matched, p.matched.empty());
    if (sqlite3_step(insert.stmt) != SQLITE_DONE) return failed();
    // Without the reset, the binds of the next pass would be refused; all nine values are bound
    // anew each time.
    sqlite3_reset(insert.stmt);
  }
  // Asked again because places may stem from ass alone. USING shows the three shared columns once,
  // and an inv row with a NULL in one of them does not appear in the view.
  if (HasPlaces(db, "inv") &&
      sqlite3_exec(db,
                   "CREATE VIEW inventor_places AS SELECT * FROM inv JOIN places "
                   "USING (CITY, STATE, COUNTRY)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failed();
  }
  return text::Status::Ok();
}

}  // namespace patdb::exporter
