#include "export/sqlite_export.h"

#include <sqlite3.h>

#include "export/places_table.h"
#include "files/new_file.h"

namespace patdb::exporter {

namespace {

constexpr const char* kParent = "ti";
constexpr const char* kPageKey = "NR";
constexpr const char* kUniqueTable = "words";
constexpr const char* kUniqueColumn = "WORD";

// The text between two marks, a mark inside it doubled: "name" is an
// identifier of SQL, 'text' a string.
std::string Quoted(const std::string& text, char mark) {
  std::string out(1, mark);
  for (char c : text) {
    if (c == mark) out.push_back(mark);
    out.push_back(c);
  }
  return out + mark;
}
std::string Identifier(const std::string& name) { return Quoted(name, '"'); }

const char* TypeName(ColumnType type) {
  switch (type) {
    case ColumnType::kInteger:
      return "INTEGER";
    case ColumnType::kReal:
      return "REAL";
    case ColumnType::kText:
      break;
  }
  return "TEXT";
}

// What a column is for the keys of the database: the page key of ti, a
// reference to it, the unique place key of words, or none of these.
std::string Constraint(const FinishedTable& table, const Column& column) {
  if (table.name() == kParent && column.name == kPageKey) return " NOT NULL PRIMARY KEY";
  if (column.name == kPageKey) {
    return " NOT NULL REFERENCES " + Identifier(kParent) + "(" + Identifier(kPageKey) + ")";
  }
  if (table.name() == kUniqueTable && column.name == kUniqueColumn) return " NOT NULL UNIQUE";
  return "";
}

std::string CreateTable(const FinishedTable& table) {
  std::string sql = "CREATE TABLE " + Identifier(table.name()) + " (";
  for (size_t i = 0; i < table.columns().size(); ++i) {
    const Column& column = table.columns()[i];
    if (i > 0) sql += ", ";
    sql += Identifier(column.name) + " " + TypeName(column.type) + Constraint(table, column);
  }
  return sql + ")";
}

// The page file name of a page key: "n17" is page r17.htm; NULL for a key
// of another form.
std::string PageName(const char* order) {
  return std::string("(SELECT CASE WHEN NR GLOB 'n[0-9]*' AND substr(NR, 2) NOT GLOB '*[^0-9]*'") +
         " THEN 'r' || substr(NR, 2) || '.htm' END FROM ti ORDER BY rowid " + order + " LIMIT 1)";
}

class Database {
 public:
  ~Database() {
    if (insert_) sqlite3_finalize(insert_);
    if (db_) sqlite3_close(db_);
  }

  text::Status Open(const std::string& file, const std::string& path,
                    const std::function<bool()>* stopped) {
    path_ = path;
    // One thread uses the connection: it needs no locks of its own.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      return Failed("cannot open");
    }
    sqlite3_extended_result_codes(db_, 1);
    // A stop asked for interrupts the statement under way.
    if (stopped && *stopped) {
      sqlite3_progress_handler(
          db_, 10000,
          [](void* asked) { return (*static_cast<const std::function<bool()>*>(asked))() ? 1 : 0; },
          const_cast<std::function<bool()>*>(stopped));
    }
    // The file is new and is thrown away on any failure, so it needs no
    // journal on the disk and no flush until it is complete.
    return Exec(
        "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA foreign_keys = ON; "
        "PRAGMA encoding = 'UTF-8'");
  }

  text::Status Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      return Failed("cannot write");
    }
    return text::Status::Ok();
  }

  text::Status Load(FinishedTable& table) {
    text::Status status = Exec(CreateTable(table));
    if (!status.ok()) return status;
    std::string sql = "INSERT INTO " + Identifier(table.name()) + " VALUES (";
    for (size_t i = 0; i < table.columns().size(); ++i) sql += i == 0 ? "?" : ", ?";
    if (sqlite3_prepare_v2(db_, (sql + ")").c_str(), -1, &insert_, nullptr) != SQLITE_OK) {
      return Failed("cannot write");
    }
    std::vector<Cell> cells;
    while (table.Next(&cells)) {
      for (size_t i = 0; i < cells.size(); ++i) Bind(static_cast<int>(i) + 1, cells[i]);
      int rc = sqlite3_step(insert_);
      if (rc != SQLITE_DONE) return InsertFailed(table, cells, rc);
      sqlite3_reset(insert_);
    }
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    if (!table.status().ok()) return table.status();
    int key = table.ColumnIndex(kPageKey);
    if (table.name() != kParent && key >= 0) {
      return Exec("CREATE INDEX " + Identifier(table.name() + "_" + kPageKey) + " ON " +
                  Identifier(table.name()) + " (" + Identifier(kPageKey) + ")");
    }
    return text::Status::Ok();
  }

  sqlite3* handle() { return db_; }
  const std::string& path() const { return path_; }

  text::Status Close() {
    int rc = sqlite3_close(db_);
    db_ = nullptr;
    return rc == SQLITE_OK
               ? text::Status::Ok()
               : text::Status::Error("cannot write " + path_ + ": " + sqlite3_errstr(rc));
  }

 private:
  void Bind(int at, const Cell& cell) {
    switch (cell.kind) {
      case Cell::Kind::kNull:
        sqlite3_bind_null(insert_, at);
        break;
      case Cell::Kind::kText:
        // The cells outlive the step that reads them.
        sqlite3_bind_text(insert_, at, cell.text.data(), static_cast<int>(cell.text.size()),
                          SQLITE_STATIC);
        break;
      case Cell::Kind::kInteger:
        sqlite3_bind_int64(insert_, at, cell.integer);
        break;
      case Cell::Kind::kReal:
        sqlite3_bind_double(insert_, at, cell.real);
        break;
    }
  }

  text::Status InsertFailed(const FinishedTable& table, const std::vector<Cell>& cells, int rc) {
    std::string record = table.name() + ".dbf: record " + std::to_string(table.recno()) + ": ";
    int key = table.ColumnIndex(table.name() == kUniqueTable ? kUniqueColumn : kPageKey);
    std::string value = key >= 0 ? "\"" + cells[key].text + "\"" : "";
    switch (rc) {
      case SQLITE_CONSTRAINT_PRIMARYKEY:
      case SQLITE_CONSTRAINT_UNIQUE:
        return text::Status::Error(record + table.columns()[key].name + " " + value +
                                   " a second time: the database takes each only once");
      case SQLITE_CONSTRAINT_FOREIGNKEY:
        return text::Status::Error(record + kPageKey + " " + value + " is the " + kPageKey +
                                   " of no record of " + kParent + ".dbf");
      default:
        return Failed("cannot write");
    }
  }

  text::Status Failed(const std::string& what) {
    if (!db_) return text::Status::Error(what + " " + path_ + ": out of memory");
    // The system's reason, when there is one, says more than SQLite's
    // "disk I/O error".
    return text::Status::Error(what + " " + path_ + ": " + sqlite3_errmsg(db_),
                               sqlite3_system_errno(db_));
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

text::Status WriteInto(Database& db, const std::vector<std::unique_ptr<FinishedTable>>& tables,
                       const std::string& version, const SqliteMore& more) {
  text::Status status = db.Exec("BEGIN");
  for (const auto& table : tables) {
    if (status.ok()) status = db.Load(*table);
  }
  if (status.ok()) status = WritePlacesTable(db.handle(), db.path());
  if (!status.ok()) return status;
  status = db.Exec(
      "CREATE TABLE source (FIRST_PAGE TEXT, LAST_PAGE TEXT, PAGES INTEGER, VERSION TEXT); "
      "INSERT INTO source VALUES (" +
      PageName("ASC") + ", " + PageName("DESC") + ", (SELECT count(*) FROM ti), " +
      Quoted("patdb " + version, '\'') + ")");
  if (status.ok() && more) status = more(db.handle());
  return status.ok() ? db.Exec("COMMIT") : status;
}

}  // namespace

text::Status WriteSqlite(const std::vector<std::unique_ptr<FinishedTable>>& tables,
                         const std::string& version, const std::string& path,
                         const SqliteMore& more, const std::function<bool()>& stopped) {
  std::unique_ptr<NewFile> file;
  text::Status status = NewFile::Create(path, &file);
  if (!status.ok()) return status;
  {
    Database db;
    status = db.Open(file->temporary_name(), path, &stopped);
    if (status.ok()) status = WriteInto(db, tables, version, more);
    if (status.ok() && stopped && stopped()) status = text::Status::Error("stopped");
    if (!status.ok()) return status;  // the database closes, the file goes
    status = db.Close();
  }
  // SQLite's locks on the file go with any descriptor of it that closes,
  // so the file's own descriptor closes only now.
  if (status.ok()) status = file->Finish();
  if (status.ok()) status = file->PutInPlace();
  return status;
}

}  // namespace patdb::exporter
