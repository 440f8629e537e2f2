#include "export/export_tables.h"

#include "export/charset.h"
#include "schema/layouts.h"

namespace patdb::exporter {

namespace {

constexpr const char* kPagesList = "pages.csv";

// The whole file, or nullopt when it cannot be read; *status tells why.
std::optional<std::string> ReadWhole(text::FileSystem& fs, const std::string& name,
                                     text::Status* status) {
  std::unique_ptr<text::File> file = fs.OpenRead(name, status);
  if (!file) return std::nullopt;
  // A note or a list of a million pages is some 30 MB; a far larger file
  // is none of them, and is not taken into memory.
  constexpr uint64_t kLargest = uint64_t{1} << 28;
  if (file->Size() > kLargest) {
    *status = text::Status::Error("too large (" + std::to_string(file->Size()) + " bytes)");
    return std::nullopt;
  }
  std::string bytes(file->Size(), '\0');
  if (file->ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) {
    *status = text::Status::Error("cannot be read", file->status().os_error());
    return std::nullopt;
  }
  return bytes;
}

// The fields of one row of a CSV file as `patdb number` writes them
// (RFC 4180, CR LF); *at moves past the row.  False when the row is not
// sound.
bool CsvRow(std::string_view bytes, size_t* at, std::vector<std::string>* fields) {
  fields->assign(1, std::string());
  size_t i = *at;
  bool quoted = false;
  for (;;) {
    if (i >= bytes.size()) return false;  // every row ends with a line end
    char c = bytes[i++];
    if (quoted) {
      if (c != '"') {
        fields->back().push_back(c);
      } else if (i < bytes.size() && bytes[i] == '"') {
        fields->back().push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && fields->back().empty()) {
      quoted = true;
    } else if (c == ',') {
      fields->emplace_back();
    } else if (c == '\r' && i < bytes.size() && bytes[i] == '\n') {
      *at = i + 1;
      return true;
    } else if (c == '\n') {
      *at = i;
      return true;
    } else {
      fields->back().push_back(c);
    }
  }
}

// pages.csv: "NR,FILE", then one row per page.
bool ReadPagesList(std::string_view bytes, std::map<std::int64_t, std::string>* files) {
  size_t at = 0;
  std::vector<std::string> fields;
  if (!CsvRow(bytes, &at, &fields) || fields != std::vector<std::string>{"NR", "FILE"}) {
    return false;
  }
  while (at < bytes.size()) {
    if (!CsvRow(bytes, &at, &fields) || fields.size() != 2) return false;
    std::optional<std::int64_t> page = PageOfKey(fields[0]);
    if (!page) return false;
    // A name is the bytes the user's system gave it: UTF-8 where it
    // reads as such, else taken as latin-1.
    std::string name;
    if (IsUtf8BeyondAscii(fields[1])) {
      name = fields[1];
    } else {
      AppendLatin1AsUtf8(fields[1], &name);
    }
    (*files)[*page] = std::move(name);
  }
  return true;
}

Cell Text(const std::string& text) {
  Cell cell;
  cell.kind = Cell::Kind::kText;
  cell.text = text;
  return cell;
}

Cell Integer(int64_t value) {
  Cell cell;
  cell.kind = Cell::Kind::kInteger;
  cell.integer = value;
  cell.text = std::to_string(value);
  return cell;
}

}  // namespace

const std::vector<std::string>& RunTableNames() {
  static const std::vector<std::string> names = {"ti",     "inv",    "ass",  "usclass",
                                                 "patref", "litref", "words"};
  return names;
}

RunFacts ReadRunFacts(text::FileSystem& fs, std::vector<std::string>* notes) {
  RunFacts facts;
  const std::string note = schema::kRunRecordName;
  if (fs.IsFile(note)) {
    text::Status status;
    std::optional<std::string> bytes = ReadWhole(fs, note, &status);
    if (bytes) facts.record = schema::ParseRunRecord(*bytes);
    if (!facts.record) {
      notes->push_back(note +
                       (bytes ? " is not a note of a run of patdb" : ": " + status.ToString()) +
                       ": every page is taken as latin-1");
    }
  }
  if (fs.IsFile(kPagesList)) {
    text::Status status;
    std::optional<std::string> bytes = ReadWhole(fs, kPagesList, &status);
    if (!bytes || !ReadPagesList(*bytes, &facts.files)) {
      facts.files.clear();
      notes->push_back(
          std::string(kPagesList) +
          (bytes ? " is not a list of pages as patdb number writes it" : ": " + status.ToString()) +
          ": ti.FILE is left empty");
    }
  }
  return facts;
}

std::unique_ptr<FinishedTable> RunTable(const RunFacts& facts, int64_t pages) {
  std::vector<Column> columns = {{"READING", ColumnType::kText},
                                 {"VERSION", ColumnType::kText},
                                 {"TIME", ColumnType::kText},
                                 {"PAGES", ColumnType::kInteger},
                                 {"UTF8_PAGES", ColumnType::kInteger}};
  std::vector<Cell> row;
  if (facts.record) {
    const schema::RunRecord& record = *facts.record;
    int64_t utf8 = 0;
    for (const auto& [page, charset] : record.charsets) {
      if (charset == schema::Charset::kUtf8) ++utf8;
    }
    row = {Text(record.reading), record.version.empty() ? Cell() : Text(record.version),
           record.time.empty() ? Cell() : Text(record.time), Integer(record.pages), Integer(utf8)};
  } else {
    // A folder of an earlier version's run, which left no note.
    row = {Cell(), Cell(), Cell(), Integer(pages), Cell()};
  }
  return FinishedTable::FromRows("run", std::move(columns), {std::move(row)});
}

// The tables to export: the run's, and those of --any-layout that the
// folder holds where its last run made them.
std::vector<std::string> TablesToExport(text::FileSystem& fs, const RunFacts& facts,
                                        std::vector<std::string>* notes) {
  std::vector<std::string> names = RunTableNames();
  std::vector<std::string> stale;
  for (const std::string& name : schema::MoreTableNames()) {
    if (!fs.IsFile(name + ".dbf")) continue;
    // Only a run with --any-layout writes these, and it leaves a note
    // that says so; after a run without it they are of an earlier reading.
    if (facts.record && facts.record->reading == "any-layout") {
      names.push_back(name);
    } else {
      stale.push_back(name + ".dbf");
    }
  }
  if (!stale.empty()) {
    std::string list;
    for (const std::string& name : stale) list += (list.empty() ? "" : ", ") + name;
    notes->push_back(list + " not exported: only a run with --any-layout makes " +
                     (stale.size() == 1 ? "it" : "them") +
                     (facts.record ? ", and the last run was one without it"
                                   : ", and no note of such a run (patdb-run.txt) is here"));
  }
  return names;
}

text::Status OpenExportTables(text::FileSystem& fs, ExportTables* out) {
  out->facts = std::make_unique<RunFacts>(ReadRunFacts(fs, &out->notes));
  const RunFacts& facts = *out->facts;
  const std::vector<std::string> names = TablesToExport(fs, facts, &out->notes);
  for (const std::string& name : names) {
    out->tables.emplace_back();
    text::Status status = FinishedTable::Open(fs, name, &out->tables.back(), &facts);
    if (!status.ok()) return status;
    // Every table of a run has the page key, and words its place key, by
    // which the database joins them.
    const char* key = name == "words" ? "WORD" : "NR";
    if (out->tables.back()->ColumnIndex(key) < 0) {
      return text::Status::Error(name + ".dbf: wrong header (no field " + key + ")");
    }
    // Where some pages are UTF-8, a place may stand in words twice, in
    // the bytes of either character set, and once in the export.
    if (name == "words" && facts.AnyUtf8()) out->tables.back()->MergeRowsOfSameText("WORD");
  }
  out->tables.push_back(RunTable(facts, out->tables.front()->record_count()));
  return text::Status::Ok();
}

}  // namespace patdb::exporter
