/*
 * Adds a point layer to the database that WriteSqlite makes, through a callback that gets the open
 * connection. AddPlacesLayer marks the database as a GeoPackage, creates the tables, has
 * InsertPlaces fill the layer, and last registers the layer with its extent. Located decides both
 * which rows get a geometry and which places count for the extent, so the two agree. Each step
 * runs only when the one before succeeded, and Failed turns SQLite's last error into the status
 * returned.
 */
#include "export/gpkg_export.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "export/sqlite_export.h"

namespace patdb::exporter {

namespace {

// Goes into each geometry blob. The SQL texts of this file write the same number out, and the
// blobs, gpkg_contents and gpkg_geometry_columns must all agree on it.
constexpr int32_t kWgs84 = 4326;
// "GPKG" in the database header, and GeoPackage 1.3.0.
constexpr const char* kApplication =
    "PRAGMA application_id = 1196444487; PRAGMA user_version = 10300";

// The tables every GeoPackage has, and the three spatial reference
// systems it must define: WGS 84 and the undefined Cartesian and
// geographic ones.  Then the layer, in place of the plain place table of
// the SQLite export where there is one: the same columns, and a geometry
// and an integer id more, so that what joins the plain table joins this.
constexpr const char* kCoreTables = R"sql(
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('WGS 84 geodetic', 4326, 'EPSG', 4326,
   'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]]',
   'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid'),
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system'),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', 'undefined geographic coordinate reference system');
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
DROP TABLE IF EXISTS places;
CREATE TABLE places (
  fid INTEGER PRIMARY KEY AUTOINCREMENT, geom POINT, PLACE TEXT, CITY TEXT, STATE TEXT,
  COUNTRY TEXT, LAT REAL, LON REAL, LEVEL TEXT, GEONAMEID INTEGER, MATCHED TEXT,
  PATCOUNT_EXACT INTEGER, WORDCOUNT_EXACT INTEGER, FWORDCOUNT_EXACT REAL);
)sql";

// Shifting puts the low byte first whatever the byte order of the machine: 4326 is 0x10E6 and
// gives E6 10 00 00.
void Put32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void PutDouble(std::string* out, double value) {
  uint64_t bits = 0;
  // Copies the bits of the double into an integer, so that the shifts can take them low byte
  // first: 1.0 is 0x3FF0000000000000 and gives six zero bytes, then F0 3F.
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

bool Located(const places::LocatedPlace& place) {
  return place.level != places::Level::kNone && std::isfinite(place.lat) &&
         std::isfinite(place.lon);
}

// Owns one prepared statement, finalized by the destructor; copying is barred because two owners
// would finalize it twice. Text and Blob bind with SQLITE_STATIC, so SQLite keeps only the pointer
// and the bound string must live unchanged until Step has run. Parameters count from 1.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
  }
  // Finalizing a null statement does nothing, so this also holds after a failed prepare.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return statement_ != nullptr; }
  void Text(int at, const std::string& text) {
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void Blob(int at, const std::string& bytes) {
    sqlite3_bind_blob(statement_, at, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  }
  void Integer(int at, int64_t value) { sqlite3_bind_int64(statement_, at, value); }
  void Real(int at, double value) { sqlite3_bind_double(statement_, at, value); }
  void Null(int at) { sqlite3_bind_null(statement_, at); }
  bool Step() {
    // Right for statements that return no rows, such as an INSERT; a row returned would count as
    // failure. The reset makes the statement ready for the next record but leaves the bound values
    // in place.
    const bool done = sqlite3_step(statement_) == SQLITE_DONE;
    sqlite3_reset(statement_);
    return done;
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Reads the error the connection holds at the moment, so it must be called before any other call
// on db replaces it.
text::Status Failed(sqlite3* db) {
  return text::Status::Error(std::string("cannot write the places layer: ") + sqlite3_errmsg(db),
                             sqlite3_system_errno(db));
}

// Prepares the INSERT once and runs it for each place, stopping at the first row that fails. The
// fid is not in the column list, so SQLite numbers the rows itself.
text::Status InsertPlaces(sqlite3* db, const std::vector<PlaceFeature>& features) {
  Statement insert(db,
                   "INSERT INTO places (geom, PLACE, CITY, STATE, COUNTRY, LAT, LON, LEVEL, "
                   "GEONAMEID, MATCHED, PATCOUNT_EXACT, WORDCOUNT_EXACT, FWORDCOUNT_EXACT) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.ok()) return Failed(db);
  for (const PlaceFeature& feature : features) {
    const places::LocatedPlace& place = feature.place;
    // Geometry and level are locals of the loop body because their bytes are bound by pointer and
    // must last until Step at its end. An empty string marks a place without a position; a real
    // blob is never empty.
    const std::string geometry =
        Located(place) ? GeoPackagePoint(place.lon, place.lat, kWgs84) : "";
    const std::string level(places::LevelName(place.level));
    if (geometry.empty()) {
      // The nulls must be bound outright: a reset keeps old bindings, so a skipped parameter would
      // still hold what the previous place bound, even a pointer to a string that is gone.
      insert.Null(1);
      insert.Null(6);
      insert.Null(7);
    } else {
      insert.Blob(1, geometry);
      insert.Real(6, place.lat);
      insert.Real(7, place.lon);
    }
    insert.Text(2, place.key);
    insert.Text(3, place.city);
    insert.Text(4, place.state);
    insert.Text(5, place.country);
    // NULL where there is none, as in the export's place table.
    if (level.empty()) {
      insert.Null(8);
    } else {
      insert.Text(8, level);
    }
    if (place.geonameid > 0) {
      insert.Integer(9, place.geonameid);
    } else {
      insert.Null(9);
    }
    if (place.matched.empty()) {
      insert.Null(10);
    } else {
      insert.Text(10, place.matched);
    }
    insert.Integer(11, feature.count.patents);
    insert.Integer(12, feature.count.entries);
    insert.Real(13, feature.count.weighted);
    if (!insert.Step()) return Failed(db);
  }
  return text::Status::Ok();
}

text::Status AddPlacesLayer(sqlite3* db, const std::vector<PlaceFeature>& features) {
  // sqlite3_exec runs all the statements of one string in order and stops at the first that fails.
  auto exec = [db](const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
               ? text::Status::Ok()
               : Failed(db);
  };
  text::Status status = exec(kApplication);
  if (status.ok()) status = exec(kCoreTables);
  if (status.ok()) status = InsertPlaces(db, features);
  if (!status.ok()) return status;
  // The layer's extent; none when no place has a position.
  double box[4] = {180, 90, -180, -90};
  // The box starts inside out, so the first located place sets all four sides: longitude 10 and
  // latitude 50 give 10, 50, 10, 50. Without this flag, a layer with no position would be given
  // the inverted box as its extent.
  bool any = false;
  for (const PlaceFeature& feature : features) {
    if (!Located(feature.place)) continue;
    any = true;
    box[0] = std::min(box[0], feature.place.lon);
    box[1] = std::min(box[1], feature.place.lat);
    box[2] = std::max(box[2], feature.place.lon);
    box[3] = std::max(box[3], feature.place.lat);
  }
  std::string extent = "NULL, NULL, NULL, NULL";
  if (any) {
    extent = NumberText(box[0]) + ", " + NumberText(box[1]) + ", " + NumberText(box[2]) + ", " +
             NumberText(box[3]);
  }
  // The gpkg_contents row goes in first because the gpkg_geometry_columns row refers to it by a
  // foreign key.
  return exec(
      "INSERT INTO gpkg_contents (table_name, data_type, identifier, description, min_x, min_y, "
      "max_x, max_y, srs_id) VALUES ('places', 'features', 'places', 'inventor and assignee "
      "places', " +
      extent +
      ", 4326); INSERT INTO gpkg_geometry_columns VALUES ('places', 'geom', 'POINT', 4326, 0, 0)");
}

}  // namespace

// Gives 61 bytes: 8 of header, 32 of envelope and 21 of WKB. Some are zero, so the string must be
// handled by its size, never as a C string.
std::string GeoPackagePoint(double lon, double lat, int32_t srs_id) {
  std::string out = "GP";
  out.push_back('\0');                     // version 1
  // Bit 0 says little-endian and the bits above it hold envelope kind 1, which together make 3.
  out.push_back(static_cast<char>(0x03));  // little-endian, envelope [minx, maxx, miny, maxy]
  Put32(&out, static_cast<uint32_t>(srs_id));
  // A point's smallest and largest values are the same, hence each twice. The order is both x,
  // then both y, unlike the min_x, min_y, max_x, max_y of gpkg_contents.
  for (double value : {lon, lon, lat, lat}) PutDouble(&out, value);
  out.push_back('\x01');  // WKB little-endian
  Put32(&out, 1);         // Point
  PutDouble(&out, lon);
  PutDouble(&out, lat);
  return out;
}

text::Status WriteGeoPackage(const std::vector<std::unique_ptr<FinishedTable>>& tables,
                             const std::vector<PlaceFeature>& features, const std::string& version,
                             const std::string& path, const std::function<bool()>& stopped) {
  // The callback holds the features by reference, so it is good only while this call lasts.
  return WriteSqlite(
      tables, version, path, [&features](sqlite3* db) { return AddPlacesLayer(db, features); },
      stopped);
}

}  // namespace patdb::exporter
