#include "table/work_areas.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "table/dbf_format.h"
#include "table/line_import.h"
#include "table/store_errors.h"
#include "text/file_names.h"
#include "text/strings.h"

namespace patdb::table {

namespace {

using text::WithExtension;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The bytes of a field in a stored row, the implied blanks left out.
std::string_view StoredField(std::string_view row, const FieldDef& field) {
  if (row.size() <= field.offset) return {};
  return row.substr(field.offset, field.width);
}

std::string_view TrimRight(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

constexpr int kMaxAreas = 255;
// Text files are imported in blocks of this size.
constexpr size_t kImportBlock = 1 << 20;

}  // namespace

struct WorkAreas::OpenIndex {
  std::string file_name;
  std::vector<const FieldDef*> fields;
  KeyIndex index{"", 0, false};
  std::unique_ptr<text::File> file;
  uint16_t version = 0;
  // The file must be written when the index is closed.
  bool dirty = false;
  // The entries are exactly those a build over the table would give now,
  // so building the same index again can keep them.
  bool as_built = false;
};

struct WorkAreas::Area {
  std::unique_ptr<TableFile> table;
  uint32_t recno = 1;
  bool bof = true;
  bool eof = true;
  bool found = false;
  // The current record, copied out when a field is written.
  std::string buffer;
  uint32_t buffer_recno = 0;  // 0: no copy
  bool dirty = false;
  bool appended = false;                            // not yet in the indexes
  std::vector<std::string> old_keys;                // per index, before the first change
  std::vector<std::unique_ptr<OpenIndex>> indexes;  // [0] controls the order
  // Where the next forward move goes after the current record's key moved
  // in the controlling index (0: past the end).
  bool has_next = false;
  uint32_t next_recno = 0;

  bool past_end() const { return !table || recno > table->count(); }
  OpenIndex* controlling() const { return indexes.empty() ? nullptr : indexes[0].get(); }
};

WorkAreas::WorkAreas(text::FileSystem& fs, text::Settings& settings, text::Operator& op)
    : fs_(fs), settings_(settings), operator_(op) {
  areas_.resize(kMaxAreas + 1);
  for (auto& a : areas_) a = std::make_unique<Area>();
}

WorkAreas::~WorkAreas() {
  for (auto& a : areas_) {
    try {
      CloseArea(*a);
    } catch (...) {
      // Closing while unwinding: nothing more can be done here.
    }
  }
}

// --- Areas -------------------------------------------------------------------

void WorkAreas::DBSELECTAREA(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int n = 0;
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n <= kMaxAreas) {
    n = n * 10 + (text[i] - '0');
    digits = true;
    ++i;
  }
  if (digits) DBSELECTAREA(n);
}

void WorkAreas::DBSELECTAREA(int n) {
  if (n >= 1 && n <= kMaxAreas) current_ = n;
}

bool WorkAreas::Used() const { return area().table != nullptr; }

bool WorkAreas::Require(const char* operation) {
  if (area().table) return true;
  operator_.Ask(NotInUse(operation));
  return false;
}

// --- Opening, creating, closing ------------------------------------------

bool WorkAreas::OpenTable(std::string_view name, std::unique_ptr<TableFile>* out) {
  for (;;) {
    std::string failed;
    text::Status status = TableFile::Open(fs_, name, out, &failed);
    if (status.ok()) return true;
    if (status.IsCorruption()) {
      operator_.Ask(Corruption(failed));
      return false;
    }
    if (operator_.Ask(OpenError(failed, status.os_error())) != text::Choice::kRetry) return false;
  }
}

bool WorkAreas::CreateTable(std::string_view name, std::vector<FieldDef> fields,
                            std::unique_ptr<TableFile>* out) {
  for (;;) {
    std::string failed;
    text::Status status = TableFile::Create(fs_, name, fields, out, &failed);
    if (status.ok()) return true;
    out->reset();
    if (operator_.Ask(CreateError(failed, status.os_error())) != text::Choice::kRetry) return false;
  }
}

void WorkAreas::Install(Area& a, std::unique_ptr<TableFile> table, bool at_top) {
  a.table = std::move(table);
  a.found = false;
  if (at_top) {
    GoTop(a);
  } else {
    SetPastEnd(a);
    a.bof = true;
  }
}

void WorkAreas::DBUSEAREA(std::string_view name) {
  Area& a = area();
  CloseArea(a);
  std::unique_ptr<TableFile> table;
  if (OpenTable(name, &table)) Install(a, std::move(table), /*at_top=*/true);
}

void WorkAreas::DBCREATE(std::string_view name) {
  Area& a = area();
  CloseArea(a);
  std::vector<FieldDef> fields = {
      {"FIELD_NAME", dbf::kTypeCharacter, 10, 0, 0},
      {"FIELD_TYPE", dbf::kTypeCharacter, 1, 0, 0},
      {"FIELD_LEN", dbf::kTypeNumeric, 3, 0, 0},
      {"FIELD_DEC", dbf::kTypeNumeric, 3, 0, 0},
  };
  std::unique_ptr<TableFile> table;
  if (CreateTable(name, std::move(fields), &table)) Install(a, std::move(table), false);
}

void WorkAreas::DBCREATE(std::string_view name, std::string_view descriptor_table) {
  Area& a = area();
  CloseArea(a);
  std::unique_ptr<TableFile> rows;
  if (!OpenTable(descriptor_table, &rows)) return;
  const FieldDef* name_field = rows->Field("FIELD_NAME");
  const FieldDef* type_field = rows->Field("FIELD_TYPE");
  const FieldDef* len_field = rows->Field("FIELD_LEN");
  const FieldDef* dec_field = rows->Field("FIELD_DEC");
  if (!name_field || !type_field || !len_field || !dec_field) {
    operator_.Ask(ArgumentError(rows->name()));
    return;
  }
  std::vector<FieldDef> fields;
  std::string problem;
  for (uint32_t recno = 1; recno <= rows->count() && problem.empty(); ++recno) {
    std::string row(rows->Row(recno));
    row.resize(rows->record_length(), ' ');
    std::string_view r(row);
    std::string field_name =
        text::TRIM(Upper(text::LTRIM(r.substr(name_field->offset, name_field->width))));
    std::string_view type_text = r.substr(type_field->offset, type_field->width);
    int64_t width = DecodeNumber(r.substr(len_field->offset, len_field->width), 0).AsInteger();
    int64_t decimals = DecodeNumber(r.substr(dec_field->offset, dec_field->width), 0).AsInteger();
    width = std::max<int64_t>(width, 0);
    decimals = std::max<int64_t>(decimals, 0);
    char type = type_text.empty() ? ' ' : type_text[0];
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
    if (field_name.empty()) {
      problem = "empty field name";
      break;
    }
    FieldDef field;
    field.name = field_name.substr(0, dbf::kMaxNameLength);
    field.type = type;
    switch (type) {
      case dbf::kTypeCharacter:
        // A character field's decimals are the high byte of its width.
        field.width = static_cast<uint32_t>(width + 256 * decimals);
        if (field.width > dbf::kMaxCharacterWidth) problem = "field width of " + field_name;
        break;
      case dbf::kTypeNumeric:
        field.width = static_cast<uint32_t>(width);
        field.decimals = static_cast<uint32_t>(decimals);
        if (width > dbf::kMaxNumericWidth || decimals > width)
          problem = "field width of " + field_name;
        break;
      case dbf::kTypeMemo:
        field.width = dbf::kMemoWidth;
        break;
      default:
        problem = "field type of " + field_name;
    }
    fields.push_back(std::move(field));
  }
  rows->Close();
  if (!problem.empty()) {
    operator_.Ask(ArgumentError(problem));
    return;
  }
  std::unique_ptr<TableFile> table;
  if (CreateTable(name, std::move(fields), &table)) Install(a, std::move(table), false);
}

void WorkAreas::DBCLOSEALL() {
  for (auto& a : areas_) CloseArea(*a);
  current_ = 1;
}

void WorkAreas::HoldInMemory() {
  if (area().table) area().table->HoldInMemory();
}

void WorkAreas::CloseArea(Area& a) {
  if (!a.table) return;
  Flush(a);
  CloseIndexes(a);
  a.table->Close();
  a.table.reset();
  a.buffer.clear();
  a.buffer_recno = 0;
  a.recno = 1;
  a.bof = a.eof = true;
  a.found = false;
}

// --- The current record --------------------------------------------------

std::string_view WorkAreas::RowView(Area& a) {
  if (a.buffer_recno == a.recno) return a.buffer;
  return a.table->Row(a.recno);
}

std::string& WorkAreas::Buffer(Area& a) {
  if (a.buffer_recno != a.recno) {
    a.buffer.assign(a.table->Row(a.recno));
    a.buffer.resize(a.table->record_length(), ' ');
    a.buffer_recno = a.recno;
  }
  if (!a.dirty && !a.appended) {
    // Remember the keys as they were before the first change.
    a.old_keys.clear();
    for (const auto& index : a.indexes) a.old_keys.push_back(KeyOf(*index, a.buffer));
  }
  a.dirty = true;
  return a.buffer;
}

void WorkAreas::Flush(Area& a) {
  if (!a.table || a.past_end()) return;
  if (a.dirty && a.buffer_recno == a.recno) a.table->WriteRow(a.recno, a.buffer);
  if (!a.indexes.empty() && (a.dirty || a.appended)) IndexUpkeep(a);
  a.dirty = false;
  a.appended = false;
  a.buffer_recno = 0;
}

void WorkAreas::IndexUpkeep(Area& a) {
  std::string_view row = a.table->Row(a.recno);
  for (size_t i = 0; i < a.indexes.size(); ++i) {
    OpenIndex& index = *a.indexes[i];
    std::string key = KeyOf(index, row);
    if (a.appended) {
      // The newest record has the highest number, so a build would put
      // it behind every equal key too.
      index.index.Insert(key, a.recno);
      index.dirty = true;
      continue;
    }
    if (i < a.old_keys.size() && a.old_keys[i] == key) continue;
    // The record that followed the old entry, for the next forward move.
    auto old_next = index.index.Find(a.recno);
    if (old_next != index.index.end()) ++old_next;
    uint32_t old_next_recno = old_next == index.index.end() ? 0 : old_next->recno;
    if (index.index.unique()) {
      // A record freed by the change could now enter a rebuilt index.
      index.as_built = false;
    } else if (index.as_built) {
      // A build orders equal keys by record number; Insert goes behind them.
      auto it = index.index.Seek(key);
      for (; it != index.index.end() && it->key == key; ++it) {
        if (it->recno > a.recno) index.as_built = false;
      }
    }
    index.index.Remove(a.recno);
    index.index.Insert(key, a.recno);
    index.dirty = true;
    if (i == 0) {
      // A traversal goes on from whichever comes first, the record's new
      // place or the one it left: a key moved back has the records between
      // visited again, a key moved forward leaves none unvisited and is
      // met again at its new place.
      auto now = index.index.Find(a.recno);
      auto old_place = old_next_recno ? index.index.Find(old_next_recno) : index.index.end();
      bool new_first = old_place == index.index.end() ||
                       (now != index.index.end() && KeyIndex::Order()(*now, *old_place));
      a.has_next = true;
      if (new_first && now != index.index.end()) {
        ++now;
        a.next_recno = now == index.index.end() ? 0 : now->recno;
      } else {
        a.next_recno = old_next_recno;
      }
    }
  }
}

const FieldDef* WorkAreas::FieldOrError(Area& a, std::string_view name) {
  const FieldDef* field = a.table->Field(name);
  if (!field) operator_.Ask(ArgumentError("no field " + std::string(name)));
  return field;
}

std::string WorkAreas::Field(std::string_view name) {
  if (!Require("field read")) return {};
  Area& a = area();
  const FieldDef* field = FieldOrError(a, name);
  if (!field) return {};
  if (field->type == dbf::kTypeMemo) {
    if (a.past_end()) return {};
    uint32_t block =
        static_cast<uint32_t>(DecodeNumber(StoredField(RowView(a), *field), 0).AsInteger());
    return a.table->ReadMemo(block);
  }
  std::string value = a.past_end() ? std::string() : std::string(StoredField(RowView(a), *field));
  value.resize(field->width, ' ');
  return value;
}

std::string WorkAreas::FieldTrimmed(std::string_view name) {
  if (!Require("field read")) return {};
  Area& a = area();
  const FieldDef* field = FieldOrError(a, name);
  if (!field) return {};
  if (field->type == dbf::kTypeMemo) return text::TRIM(Field(name));
  if (a.past_end()) return {};
  return std::string(TrimRight(StoredField(RowView(a), *field)));
}

text::Number WorkAreas::FieldNumber(std::string_view name) {
  if (!Require("field read")) return text::Number(0);
  Area& a = area();
  const FieldDef* field = FieldOrError(a, name);
  if (!field) return text::Number(0);
  if (field->type != dbf::kTypeNumeric) {
    operator_.Ask(DataTypeError(field->name));
    return text::Number(0);
  }
  std::string_view stored = a.past_end() ? std::string_view() : StoredField(RowView(a), *field);
  return DecodeNumber(stored, field->decimals);
}

void WorkAreas::Store(std::string_view name, std::string_view value) {
  if (!Require("field write")) return;
  Area& a = area();
  const FieldDef* field = FieldOrError(a, name);
  if (!field || a.past_end()) return;
  if (field->type == dbf::kTypeNumeric) {
    operator_.Ask(DataTypeError(field->name));
    return;
  }
  if (field->type == dbf::kTypeMemo) {
    uint32_t block = 0;
    text::Status status = a.table->WriteMemo(value, &block);
    if (!status.ok()) return;  // the failed write is on record for the end of the run
    // An empty memo writes nothing and leaves the field blank.
    std::string stored = block == 0 ? std::string(dbf::kMemoWidth, ' ')
                                    : EncodeNumber(text::Number(static_cast<int64_t>(block)),
                                                   dbf::kMemoWidth, 0, nullptr);
    Buffer(a).replace(field->offset, field->width, stored);
    return;
  }
  // A character field: the text cut, or filled up with blanks.
  char* at = Buffer(a).data() + field->offset;
  size_t n = std::min<size_t>(value.size(), field->width);
  std::memcpy(at, value.data(), n);
  std::memset(at + n, ' ', field->width - n);
}

void WorkAreas::Store(std::string_view name, const text::Number& value) {
  if (!Require("field write")) return;
  Area& a = area();
  const FieldDef* field = FieldOrError(a, name);
  if (!field || a.past_end()) return;
  if (field->type != dbf::kTypeNumeric) {
    operator_.Ask(DataTypeError(field->name));
    return;
  }
  bool fits = true;
  std::string stored = EncodeNumber(value, field->width, field->decimals, &fits);
  // The field holds the asterisks whatever the operator answers.
  Buffer(a).replace(field->offset, field->width, stored);
  if (!fits) operator_.Ask(DataWidthError(field->name));
}

std::vector<FieldDef> WorkAreas::Fields() const {
  return area().table ? area().table->fields() : std::vector<FieldDef>();
}

bool WorkAreas::HasField(std::string_view name) const {
  return area().table && area().table->Field(name) != nullptr;
}

uint32_t WorkAreas::RECNO() const { return area().table ? area().recno : 0; }
uint32_t WorkAreas::RECCOUNT() const { return area().table ? area().table->count() : 0; }

bool WorkAreas::Deleted() {
  Area& a = area();
  if (!a.table || a.past_end()) return false;
  std::string_view row = RowView(a);
  return !row.empty() && row[0] == dbf::kDeletedFlag;
}

void WorkAreas::DBAPPEND() {
  if (!Require("DBAPPEND")) return;
  Area& a = area();
  Flush(a);
  a.table->AppendRow(std::string(1, dbf::kLiveFlag));
  a.has_next = false;
  a.recno = a.table->count();
  a.appended = true;
  a.bof = a.eof = a.found = false;
}

void WorkAreas::DBDELETE() {
  if (!Require("DBDELETE")) return;
  Area& a = area();
  if (a.past_end()) return;
  if (a.buffer_recno == a.recno) {
    Buffer(a)[0] = dbf::kDeletedFlag;
  } else {
    a.table->SetDeleted(a.recno);
  }
}

// --- Moves -------------------------------------------------------------------

void WorkAreas::SetPastEnd(Area& a) {
  a.has_next = false;
  a.recno = a.table->count() + 1;
  a.eof = true;
}

void WorkAreas::GoTop(Area& a) {
  Flush(a);
  a.has_next = false;
  a.found = false;
  if (OpenIndex* index = a.controlling()) {
    if (index->index.size() > 0) {
      a.recno = index->index.begin()->recno;
      a.bof = a.eof = false;
      return;
    }
  } else if (a.table->count() > 0) {
    a.recno = 1;
    a.bof = a.eof = false;
    return;
  }
  SetPastEnd(a);
  a.bof = true;
}

// One record forward or back in the controlling order.  *stopped: a
// backward move found no record before the current one.
void WorkAreas::Step(Area& a, bool forward, bool* stopped) {
  OpenIndex* index = a.controlling();
  if (!index) {
    if (forward) {
      if (!a.past_end()) ++a.recno;
    } else if (a.recno > 1) {
      --a.recno;
    } else {
      *stopped = true;
    }
    return;
  }
  const KeyIndex& keys = index->index;
  if (forward) {
    if (a.past_end()) return;
    if (a.has_next) {
      a.has_next = false;
      a.recno = a.next_recno == 0 ? a.table->count() + 1 : a.next_recno;
      return;
    }
    auto it = keys.Find(a.recno);
    if (it != keys.end()) ++it;
    a.recno = it == keys.end() ? a.table->count() + 1 : it->recno;
    return;
  }
  a.has_next = false;
  auto it = a.past_end() ? keys.end() : keys.Find(a.recno);
  if (it == keys.begin() || (it == keys.end() && !a.past_end())) {
    *stopped = true;
    return;
  }
  --it;
  a.recno = it->recno;
}

void WorkAreas::DBGOTOP() {
  if (!Require("DBGOTOP")) return;
  GoTop(area());
}

void WorkAreas::DBSKIP(int64_t n) {
  if (!Require("DBSKIP")) return;
  Area& a = area();
  Flush(a);
  a.found = false;
  if (n > 0) {
    bool stopped = false;
    for (int64_t i = 0; i < n && !a.past_end(); ++i) Step(a, true, &stopped);
    a.bof = false;
    a.eof = a.past_end();
    return;
  }
  if (n == 0) {
    a.eof = a.past_end();
    return;
  }
  bool stopped = false;
  for (int64_t i = 0; i < -n; ++i) {
    Step(a, false, &stopped);
    if (stopped) break;
  }
  if (stopped) {
    // The move was stopped at the first record (or the table is empty).
    GoTop(a);
    a.bof = true;
  } else {
    a.bof = false;
  }
  a.eof = false;
}

bool WorkAreas::EOF_() const { return area().table ? area().eof : true; }
bool WorkAreas::BOF() const { return area().table ? area().bof : true; }
bool WorkAreas::FOUND() const { return area().table ? area().found : false; }

bool WorkAreas::DBLOCATE(const std::function<bool()>& condition) {
  if (!Require("DBLOCATE")) return false;
  Area& a = area();
  GoTop(a);
  while (!a.past_end()) {
    if (condition()) {
      a.found = true;
      a.bof = a.eof = false;
      return true;
    }
    DBSKIP(1);
  }
  a.found = false;
  a.eof = true;
  return false;
}

bool WorkAreas::LocateContaining(std::string_view field_name, std::string_view text) {
  return LocateContaining(field_name, text, nullptr);
}

bool WorkAreas::LocateContaining(std::string_view field_name, std::string_view text,
                                 const std::function<bool()>& also) {
  if (!Require("DBLOCATE")) return false;
  Area& a = area();
  const FieldDef* field = FieldOrError(a, field_name);
  if (!field) return false;
  if (a.controlling() || field->type == dbf::kTypeMemo) {
    std::string name(field_name);
    std::string needle(text);
    return DBLOCATE([&] { return text::Contains(needle, Field(name)) && (!also || also()); });
  }
  GoTop(a);
  uint32_t from = 1;
  for (;;) {
    uint32_t hit = a.table->FindFirstContaining(from, *field, text);
    if (hit == 0) break;
    a.recno = hit;
    a.bof = a.eof = false;
    if (!also || also()) {
      a.found = true;
      return true;
    }
    from = hit + 1;
  }
  SetPastEnd(a);
  a.found = false;
  a.bof = a.table->count() == 0;
  return false;
}

void WorkAreas::DBEVAL(const std::function<void()>& action) { DBEVAL(action, nullptr); }

void WorkAreas::DBEVAL(const std::function<void()>& action,
                       const std::function<bool()>& condition) {
  if (!Require("DBEVAL")) return;
  Area& a = area();
  GoTop(a);
  while (!a.past_end()) {
    if (!condition || condition()) action();
    // The move writes the record back; in index order it goes on from
    // the record's new place when the action changed its key.
    Flush(a);
    bool stopped = false;
    Step(a, true, &stopped);
  }
  a.found = false;
  a.bof = a.table->count() == 0;
  a.eof = true;
}

void WorkAreas::DBPACK() {
  if (!Require("DBPACK")) return;
  Area& a = area();
  Flush(a);
  a.table->Pack();
  // Record numbers changed: indexes are built anew.
  for (auto& index : a.indexes) {
    std::vector<std::string> keys;
    for (uint32_t recno = 1; recno <= a.table->count(); ++recno) {
      keys.push_back(KeyOf(*index, a.table->Row(recno)));
    }
    index->index = KeyIndex::Build(index->index.key_text(), index->index.key_width(),
                                   index->index.unique(), keys);
    index->dirty = true;
    index->as_built = true;
  }
  GoTop(a);
}

void WorkAreas::DBCOPY(std::string_view name) {
  if (!Require("DBCOPY")) return;
  Area& a = area();
  std::vector<FieldDef> fields = a.table->fields();
  std::unique_ptr<TableFile> copy;
  if (!CreateTable(name, fields, &copy)) return;
  GoTop(a);
  while (!a.past_end()) {
    std::string row(RowView(a));
    row.resize(a.table->record_length(), ' ');
    for (const FieldDef& field : fields) {
      if (field.type != dbf::kTypeMemo) continue;
      // Memos are copied by value into the new memo file.
      uint32_t block = static_cast<uint32_t>(
          DecodeNumber(std::string_view(row).substr(field.offset, field.width), 0).AsInteger());
      uint32_t new_block = 0;
      if (block != 0) copy->WriteMemo(a.table->ReadMemo(block), &new_block);
      row.replace(field.offset, field.width,
                  new_block == 0 ? std::string(field.width, ' ')
                                 : EncodeNumber(text::Number(static_cast<int64_t>(new_block)),
                                                field.width, 0, nullptr));
    }
    copy->AppendRow(row);
    DBSKIP(1);
  }
  copy->Close();
  a.found = false;
  a.eof = true;
}

// --- Indexes -----------------------------------------------------------------

bool WorkAreas::KeyFields(const TableFile& table, std::string_view key_text,
                          std::vector<const FieldDef*>* fields) {
  fields->clear();
  std::string_view rest = key_text;
  while (true) {
    size_t plus = rest.find('+');
    std::string part = text::TRIM(text::LTRIM(rest.substr(0, plus)));
    const FieldDef* field = table.Field(part);
    if (!field || field->type == dbf::kTypeMemo) {
      operator_.Ask(ArgumentError("key " + std::string(key_text)));
      return false;
    }
    fields->push_back(field);
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  return true;
}

std::string WorkAreas::KeyOf(const OpenIndex& index, std::string_view row) const {
  std::string key;
  key.reserve(index.index.key_width());
  for (const FieldDef* field : index.fields) {
    std::string_view part = StoredField(row, *field);
    key.append(part);
    key.append(field->width - part.size(), ' ');
  }
  return key;
}

text::Status WorkAreas::WriteIndex(OpenIndex& index) {
  if (!index.dirty || !index.file) return text::Status::Ok();
  index.file->Truncate(0);
  text::Status status = index.index.Write(*index.file, index.version);
  index.dirty = false;
  return status;
}

void WorkAreas::CloseIndexes(Area& a) {
  for (auto& index : a.indexes) {
    WriteIndex(*index);
    if (index->file) index->file->Close();
  }
  a.indexes.clear();
}

void WorkAreas::DBCREATEINDEX(std::string_view name, std::string_view key_text) {
  if (!Require("DBCREATEINDEX")) return;
  Area& a = area();
  Flush(a);
  auto index = std::make_unique<OpenIndex>();
  index->file_name = WithExtension(name, ".ntx");
  if (!KeyFields(*a.table, key_text, &index->fields)) return;
  uint32_t width = 0;
  for (const FieldDef* field : index->fields) width += field->width;
  if (width == 0 || width > 256) {
    operator_.Ask(ArgumentError("key width of " + std::string(key_text)));
    return;
  }
  const bool unique = settings_.unique;

  // Building the same index again over a table that only grew since gives
  // the entries it already holds: keep them, so that the page loop's
  // build after every page costs no more than the new page's entry.
  OpenIndex* same = a.controlling();
  if (same && same->file_name == index->file_name && same->as_built &&
      same->index.key_text() == key_text && same->index.unique() == unique &&
      same->fields == index->fields) {
    for (size_t i = 1; i < a.indexes.size(); ++i) {
      WriteIndex(*a.indexes[i]);
      if (a.indexes[i]->file) a.indexes[i]->file->Close();
    }
    a.indexes.resize(1);
    same->dirty = true;
    same->version = 1;
    GoTop(a);
    return;
  }

  // Any index of this file name goes first: the file is made anew.
  for (auto it = a.indexes.begin(); it != a.indexes.end();) {
    if ((*it)->file_name == index->file_name) {
      if ((*it)->file) (*it)->file->Close();
      it = a.indexes.erase(it);
    } else {
      ++it;
    }
  }
  for (;;) {
    text::Status status;
    index->file = fs_.Create(index->file_name, &status);
    if (index->file) break;
    if (operator_.Ask(CreateError(index->file_name, status.os_error())) != text::Choice::kRetry) {
      return;
    }
  }
  std::vector<std::string> keys;
  keys.reserve(a.table->count());
  for (uint32_t recno = 1; recno <= a.table->count(); ++recno) {
    keys.push_back(KeyOf(*index, a.table->Row(recno)));
  }
  index->index = KeyIndex::Build(std::string(key_text), static_cast<uint16_t>(width), unique, keys);
  index->version = 1;
  index->dirty = true;
  index->as_built = true;
  CloseIndexes(a);
  a.indexes.push_back(std::move(index));
  GoTop(a);
}

void WorkAreas::ORDLISTCLEAR() {
  if (!Require("ORDLISTCLEAR")) return;
  Area& a = area();
  Flush(a);
  CloseIndexes(a);
}

void WorkAreas::ORDLISTADD(std::string_view name) {
  if (!Require("ORDLISTADD")) return;
  Area& a = area();
  std::string file_name = WithExtension(name, ".ntx");
  for (const auto& index : a.indexes) {
    if (index->file_name == file_name) return;
  }
  Flush(a);
  auto index = std::make_unique<OpenIndex>();
  index->file_name = file_name;
  for (;;) {
    text::Status status;
    index->file = fs_.OpenReadWrite(file_name, &status);
    if (index->file) break;
    if (operator_.Ask(OpenError(file_name, status.os_error())) != text::Choice::kRetry) return;
  }
  uint16_t version = 0;
  text::Status status = KeyIndex::Read(*index->file, &index->index, &version);
  if (!status.ok() || !KeyFields(*a.table, index->index.key_text(), &index->fields)) {
    if (status.ok()) return;  // KeyFields reported it
    operator_.Ask(Corruption(file_name));
    return;
  }
  uint32_t width = 0;
  for (const FieldDef* field : index->fields) width += field->width;
  if (width != index->index.key_width()) {
    operator_.Ask(Corruption(file_name));
    return;
  }
  // Written back only if the table changes it; the next write counts on.
  index->version = static_cast<uint16_t>(version + 1);
  const bool first = a.indexes.empty();
  a.indexes.push_back(std::move(index));
  if (first) GoTop(a);
}

bool WorkAreas::DBSEEK(std::string_view text) {
  if (!Require("DBSEEK")) return false;
  Area& a = area();
  Flush(a);
  OpenIndex* index = a.controlling();
  if (!index) {
    operator_.Ask(ArgumentError("DBSEEK without an index"));
    return false;
  }
  auto it = index->index.Seek(text);
  if (it == index->index.end()) {
    SetPastEnd(a);
    a.found = false;
    a.bof = a.table->count() == 0;
    return false;
  }
  a.has_next = false;
  a.recno = it->recno;
  a.found = true;
  a.bof = a.eof = false;
  return true;
}

// --- Line import -------------------------------------------------------

void WorkAreas::DBSDF(std::string_view name) {
  if (!Require("DBSDF")) return;
  Area& a = area();
  std::string file_name = WithExtension(name, ".txt");
  std::unique_ptr<text::File> file;
  for (;;) {
    text::Status status;
    file = fs_.OpenRead(file_name, &status);
    if (file) break;
    if (operator_.Ask(OpenError(file_name, status.os_error())) != text::Choice::kRetry) return;
  }
  Flush(a);
  TableFile& table = *a.table;
  const uint32_t before = table.count();
  LineSplitter lines(table.record_length() - 1, [&](std::string_view line) {
    table.AppendLine(line);
    for (auto& index : a.indexes) {
      index->index.Insert(KeyOf(*index, table.Row(table.count())), table.count());
      index->dirty = true;
    }
  });
  // One buffer for every import of the run: a page is imported per pass.
  if (import_buffer_.empty()) import_buffer_.resize(kImportBlock);
  for (;;) {
    size_t n = file->Read(import_buffer_.data(), import_buffer_.size());
    lines.Feed(std::string_view(import_buffer_.data(), n));
    if (n < import_buffer_.size()) break;  // the end of the file (or a failed read)
  }
  lines.Finish();
  file->Close();
  if (table.count() > before) {
    a.recno = table.count();
    a.bof = a.eof = a.found = false;
  }
}

}  // namespace patdb::table
