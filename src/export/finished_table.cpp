/*
 * Reads a finished dBase table row by row as typed UTF-8 cells, checking the files strictly so
 * that damage ends in a message and not in wrong data. Open checks the header, the fields and the
 * memo file and sets up the columns; Next then decodes one record at a time through ReadCell,
 * converts its text and runs the fills of added columns. Rows may instead lie in memory, either
 * given to FromRows or collected by a merge at the first Next. When Next returns false, status_
 * tells the end of the table from damage. Columns and merges have to be asked for before the first
 * row is read.
 */
#include "export/finished_table.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <set>

#include "export/charset.h"
#include "export/merge_rows.h"
#include "export/research_columns.h"
#include "table/dbf_format.h"
#include "table/little_endian.h"
#include "table/table_file.h"

namespace patdb::exporter {

namespace dbf = table::dbf;

namespace {

// The folder's files as the table store sees them, but never writable:
// the export must not change a byte of what it reads, whatever the store
// might do on closing.
class ReadOnlyFileSystem final : public text::FileSystem {
 public:
  // Keeps only a reference, so the inner file system has to outlive this object and the table
  // opened through it.
  explicit ReadOnlyFileSystem(text::FileSystem& inner) : inner_(inner) {}
  bool IsFile(std::string_view name) override { return inner_.IsFile(name); }
  std::unique_ptr<text::File> OpenRead(std::string_view name, text::Status* status) override {
    return inner_.OpenRead(name, status);
  }
  // A request for write access succeeds but yields a file opened for reading, so a store that asks
  // for both can still open the table.
  std::unique_ptr<text::File> OpenReadWrite(std::string_view name, text::Status* status) override {
    return inner_.OpenRead(name, status);
  }
  std::unique_ptr<text::File> Create(std::string_view, text::Status* status) override {
    *status = text::Status::Error("the export writes no table", EROFS);
    return nullptr;
  }
  text::Status Remove(std::string_view) override {
    return text::Status::Error("the export removes no table", EROFS);
  }
  text::CalendarDate Today() override { return inner_.Today(); }

 private:
  text::FileSystem& inner_;
};

using table::le::Get16;
using table::le::Get32;

// A field's bytes, the blanks the store may leave out at the end of a row
// put back.
std::string_view FieldBytes(std::string_view row, const table::FieldDef& field,
                            std::string* scratch) {
  // For a field at offset 10 of width 5, a row of 12 bytes falls short: the 2 bytes present are
  // copied and 3 blanks added. That result points into *scratch and holds only until the next call
  // with the same scratch.
  if (row.size() >= field.offset + field.width) return row.substr(field.offset, field.width);
  // The size test is needed because substr throws when the offset lies beyond the end of the row.
  scratch->assign(row.size() > field.offset ? row.substr(field.offset) : std::string_view());
  scratch->resize(field.width, ' ');
  return *scratch;
}

// Cuts blanks at both ends: for "  12 " the first kept position is 2 and the last 3, which gives
// "12". Bytes that are all blank give an empty view.
std::string_view Trimmed(std::string_view bytes) {
  size_t first = bytes.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
}

// A number as stored: an optional "-", digits, at most one "." among them.
bool IsDecimalText(std::string_view t, bool* has_point) {
  *has_point = false;
  // At least one digit is required, so "-" and "." alone are refused while "-.5" and "5." pass.
  bool digit = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '-' && i == 0) continue;
    if (c == '.' && !*has_point) {
      *has_point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      // A second point, a "-" after the first position, a "+" and a blank inside the number all
      // end here.
      return false;
    }
  }
  return digit;
}

// A quoted sample of stored bytes for a message.
std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  // At most 40 bytes are shown, and they are converted so that the message is valid UTF-8 whatever
  // the file holds.
  AppendLatin1AsUtf8(bytes.substr(0, 40), &out);
  return out + (bytes.size() > 40 ? "...\"" : "\"");
}

// What ReadCell needs to judge a memo pointer without opening the memo file again.
struct MemoFile {
  std::string name;
  uint64_t size = 0;
  uint32_t next_free = 0;
};

text::Status CheckMemoFile(text::FileSystem& fs, const std::string& dbf_name, MemoFile* memo) {
  // The last four characters are taken to be ".dbf", so "inv.dbf" gives "inv.dbt".
  memo->name = dbf_name.substr(0, dbf_name.size() - 4) + ".dbt";
  text::Status status;
  std::unique_ptr<text::File> file = fs.OpenRead(memo->name, &status);
  if (!file) {
    // A missing file gets its own message, naming the table that needs it; other failures keep the
    // system's error code.
    if (status.os_error() == ENOENT) {
      return text::Status::Error(memo->name + " is missing (" + dbf_name + " has memo fields)");
    }
    return text::Status::Error(memo->name + ": cannot be opened", status.os_error());
  }
  memo->size = file->Size();
  uint8_t header[8] = {};
  // The file must hold at least one whole block, the header, although only its first 8 bytes are
  // read.
  if (memo->size < dbf::kMemoBlockSize || file->ReadAt(0, header, sizeof header) != sizeof header) {
    return text::Status::Error(memo->name + ": cut short: " + std::to_string(memo->size) +
                               " bytes, less than its 512-byte header");
  }
  memo->next_free = Get32(header + dbf::kMemoNextFreeOffset);
  uint32_t block_size = Get32(header + dbf::kMemoBlockSizeOffset);
  // Writers of the old layout leave the block size at 0; it is 512 all the same.
  if (block_size != 0 && block_size != dbf::kMemoBlockSize) {
    return text::Status::Error(memo->name + ": block size " + std::to_string(block_size) +
                               ", not 512");
  }
  return text::Status::Ok();
}

// The table header's numbers, widened from their 16-bit fields where needed so that the arithmetic
// on them stays simple.
struct Header {
  uint8_t version = 0;
  uint32_t count = 0;
  uint32_t header_length = 0;
  uint32_t record_length = 0;
};

// The numbers of the table file's header, checked against its length.
text::Status CheckHeader(text::FileSystem& fs, const std::string& name, Header* header) {
  text::Status status;
  std::unique_ptr<text::File> file = fs.OpenRead(name, &status);
  if (!file) {
    if (status.os_error() == ENOENT) return text::Status::Error(name + " is missing");
    return text::Status::Error(name + ": cannot be opened", status.os_error());
  }
  uint8_t bytes[dbf::kHeaderSize];
  uint64_t length = file->Size();
  if (file->ReadAt(0, bytes, sizeof bytes) != sizeof bytes) {
    return text::Status::Error(name + ": cut short: " + std::to_string(length) +
                               " bytes, less than a table header");
  }
  header->version = bytes[dbf::kVersionOffset];
  header->count = Get32(bytes + dbf::kCountOffset);
  header->header_length = Get16(bytes + dbf::kHeaderLengthOffset);
  header->record_length = Get16(bytes + dbf::kRecordLengthOffset);
  if (header->version != dbf::kVersionPlain && header->version != dbf::kVersionWithMemo) {
    // Two hexadecimal digits are made by hand from the high and low four bits: 0x1f shows as
    // "0x1f".
    static const char kHex[] = "0123456789abcdef";
    std::string hex = {'0', 'x', kHex[header->version >> 4], kHex[header->version & 15]};
    return text::Status::Error(name + ": not a dBase III table (version byte " + hex + ")");
  }
  // Room for at least one field is required, with one byte less than HeaderLength still accepted,
  // and a record needs its deletion flag and at least one byte of data.
  if (header->header_length < dbf::HeaderLength(1) - 1 || header->record_length < 2) {
    return text::Status::Error(name + ": wrong header (header length " +
                               std::to_string(header->header_length) + ", record length " +
                               std::to_string(header->record_length) + ")");
  }
  // Computed in 64 bits because count times length can exceed 32. With a header of 97 bytes and 10
  // records of 50, the records end at byte 597.
  uint64_t records_end =
      header->header_length + static_cast<uint64_t>(header->count) * header->record_length;
  if (length < records_end) {
    return text::Status::Error(
        name + ": cut short: its header announces " + std::to_string(header->count) +
        " records of " + std::to_string(header->record_length) + " bytes, which end at byte " +
        std::to_string(records_end) + ", but the file has " + std::to_string(length) + " bytes");
  }
  // Preset to the end mark so that a file ending right after its last record passes. In the
  // example of 597 bytes, a 598th byte must be the end mark, and a 599th is an error.
  uint8_t end = dbf::kEndOfData;
  if (length > records_end + 1 ||
      (length == records_end + 1 && file->ReadAt(records_end, &end, 1) != 1) ||
      end != dbf::kEndOfData) {
    return text::Status::Error(name + ": " + std::to_string(length - records_end) +
                               " bytes behind the " + std::to_string(header->count) +
                               " records its header announces, where one end mark belongs");
  }
  return text::Status::Ok();
}

// The field descriptors as the store read them, checked against the header.
text::Status CheckFields(const std::string& name, const Header& header,
                         const std::vector<table::FieldDef>& fields) {
  if (fields.empty()) return text::Status::Error(name + ": wrong header (no fields)");
  // Now that the number of fields is known, the header must have room for all of them; CheckHeader
  // could ask only for one.
  if (header.header_length < dbf::HeaderLength(fields.size()) - 1) {
    return text::Status::Error(name + ": wrong header (header length " +
                               std::to_string(header.header_length) + " for " +
                               std::to_string(fields.size()) + " fields)");
  }
  std::set<std::string> names;
  // Stops at the first faulty field. Duplicate names are refused because ColumnIndex finds a
  // column by name alone.
  for (const table::FieldDef& field : fields) {
    std::string what;
    if (field.name.empty()) {
      what = "a field without a name";
    } else if (!names.insert(field.name).second) {
      what = "field " + field.name + " twice";
    } else if (field.type != dbf::kTypeCharacter && field.type != dbf::kTypeNumeric &&
               field.type != dbf::kTypeMemo) {
      what = "field " + field.name + " of type " + Quoted(std::string_view(&field.type, 1)) +
             ", not C, N or M";
    } else if (field.width == 0 ||
               (field.type == dbf::kTypeMemo && field.width != dbf::kMemoWidth)) {
      what = "field " + field.name + " of width " + std::to_string(field.width);
    }
    if (!what.empty()) return text::Status::Error(name + ": wrong header (" + what + ")");
  }
  return text::Status::Ok();
}

}  // namespace

// Members are destroyed in reverse order, so the table goes before the read-only file system it
// was opened through. Keep read_only declared first.
struct FinishedTable::Impl {
  std::unique_ptr<ReadOnlyFileSystem> read_only;
  std::unique_ptr<table::TableFile> table;
  Header header;
  MemoFile memo;
  // Backs the view that FieldBytes returns for a shortened row; the next field overwrites it.
  std::string scratch;
  // A table the export makes itself instead, or one whose records are
  // merged: its rows, once read.
  std::vector<std::vector<Cell>> rows;
  // Once true, rows come from `rows`, and the header and the table file are no longer consulted.
  bool in_memory = false;
  std::string merge_column;  // MergeRowsOfSameText, until the rows are read
};

FinishedTable::FinishedTable(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
FinishedTable::~FinishedTable() = default;

text::Status FinishedTable::Open(text::FileSystem& fs, std::string_view name,
                                 std::unique_ptr<FinishedTable>* out, const RunFacts* facts) {
  auto impl = std::make_unique<Impl>();
  impl->read_only = std::make_unique<ReadOnlyFileSystem>(fs);
  ReadOnlyFileSystem& read_only = *impl->read_only;
  std::string file_name = std::string(name) + ".dbf";
  // The header is checked before the store opens the file, so that a cut or foreign file gets an
  // exact message.
  text::Status status = CheckHeader(read_only, file_name, &impl->header);
  if (!status.ok()) return status;
  std::string failed;
  status = table::TableFile::Open(read_only, file_name, &impl->table, &failed);
  if (!status.ok()) {
    // The store names the file it failed on. When that is not the table itself, the memo file is
    // examined for a more exact reason, and the store's own error is used only if that finds
    // nothing.
    if (failed != file_name) {
      text::Status memo = CheckMemoFile(read_only, file_name, &impl->memo);
      return memo.ok() ? text::Status::Error(failed + ": cannot be opened", status.os_error())
                       : memo;
    }
    if (status.os_error() != 0)
      return text::Status::Error(failed + ": cannot be opened", status.os_error());
    return text::Status::Error(file_name +
                               ": wrong header (its fields do not add up to its record length " +
                               std::to_string(impl->header.record_length) + ")");
  }
  const std::vector<table::FieldDef>& fields = impl->table->fields();
  status = CheckFields(file_name, impl->header, fields);
  if (!status.ok()) return status;
  bool has_memo = false;
  // Only the pointer moves here. The Impl object stays where it is on the heap, so `fields` and
  // `read_only` remain valid.
  std::unique_ptr<FinishedTable> finished(new FinishedTable(std::move(impl)));
  finished->name_ = std::string(name);
  for (const table::FieldDef& field : fields) {
    Column column;
    AppendLatin1AsUtf8(field.name, &column.name);
    if (field.type == dbf::kTypeNumeric) {
      // The declared decimals set only the column's type; ReadCell decides for each value, so an
      // integer column can still give a real cell. Character and memo fields keep the column's
      // default type.
      column.type = field.decimals == 0 ? ColumnType::kInteger : ColumnType::kReal;
    }
    has_memo = has_memo || field.type == dbf::kTypeMemo;
    finished->columns_.push_back(std::move(column));
  }
  if (has_memo && finished->impl_->header.version != dbf::kVersionWithMemo) {
    // The store opens a memo file only for the version that says so.
    return text::Status::Error(file_name +
                               ": wrong header (memo fields, but a version byte without memos)");
  }
  if (has_memo) {
    status = CheckMemoFile(read_only, file_name, &finished->impl_->memo);
    if (!status.ok()) return status;
  }
  if (facts) {
    // Built while columns_ holds just the table's own fields; the columns it adds are then placed
    // behind them, before those of AddColumns.
    finished->research_ =
        std::make_unique<ResearchColumns>(*facts, finished->name_, finished->columns_);
    const std::vector<Column>& added = finished->research_->added();
    finished->columns_.insert(finished->columns_.end(), added.begin(), added.end());
  }
  *out = std::move(finished);
  return text::Status::Ok();
}

std::unique_ptr<FinishedTable> FinishedTable::FromRows(std::string name,
                                                       std::vector<Column> columns,
                                                       std::vector<std::vector<Cell>> rows) {
  auto impl = std::make_unique<Impl>();
  // The rows are handed out as given, without conversion or fills, so their text must be UTF-8
  // already and their cells in column order.
  impl->rows = std::move(rows);
  impl->in_memory = true;
  std::unique_ptr<FinishedTable> table(new FinishedTable(std::move(impl)));
  table->name_ = std::move(name);
  table->columns_ = std::move(columns);
  return table;
}

uint32_t FinishedTable::record_count() const {
  // For a table file this is the header's count, deleted records included; after a merge it is the
  // number of merged rows. It can therefore differ from the number of rows Next gives.
  return impl_->in_memory ? static_cast<uint32_t>(impl_->rows.size()) : impl_->header.count;
}

// Compares names exactly, case included, and also finds added columns. The index serves for the
// cells of a row as well; -1 means there is no such column.
int FinishedTable::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void FinishedTable::AddColumns(const std::vector<Column>& columns, Fill fill) {
  columns_.insert(columns_.end(), columns.begin(), columns.end());
  // Fills are chained so that they run in the order they were added. Each has to append one cell
  // for every column it declares, or cells and columns fall out of step.
  if (fill_) {
    fill = [first = std::move(fill_), then = std::move(fill)](std::vector<Cell>* cells) {
      first(cells);
      then(cells);
    };
  }
  fill_ = std::move(fill);
}

// Returns false so that a caller can report and leave in one statement. recno_ counts from 1 here
// because Next raises it before reading the record.
bool FinishedTable::Damaged(std::string what) {
  status_ = text::Status::Error(name_ + ".dbf: record " + std::to_string(recno_) + ": " + what);
  return false;
}

void FinishedTable::MergeRowsOfSameText(std::string column) {
  // Only the name is noted. The merge waits for the first Next, so columns added in the meantime
  // take part in it.
  impl_->merge_column = std::move(column);
}

bool FinishedTable::ReadAndMerge() {
  const int key = ColumnIndex(impl_->merge_column);
  // Must be cleared before the loop: Next starts a merge while a name is set, and would call this
  // method again without end.
  impl_->merge_column.clear();
  std::vector<std::vector<Cell>> rows;
  std::vector<Cell> cells;
  while (Next(&cells)) rows.push_back(cells);
  // Damage anywhere in the table discards the rows read so far, so no partly merged table is
  // handed out.
  if (!status_.ok()) return false;
  // A column name that is not found leaves the rows unmerged, though they are still served from
  // memory.
  if (key >= 0) rows = MergeRowsOfSameKey(std::move(rows), static_cast<size_t>(key), columns_);
  impl_->rows = std::move(rows);
  impl_->in_memory = true;
  // Reading the file moved both counters, so they start again for the rows about to be given from
  // memory.
  recno_ = 0;
  given_ = 0;
  return true;
}

bool FinishedTable::NextRow(std::vector<Cell>* cells) {
  // In memory recno_ is an index from 0. Fills are not run here: merged rows received theirs when
  // they were read from the file.
  if (recno_ >= impl_->rows.size()) return false;
  *cells = impl_->rows[recno_++];
  ++given_;
  return true;
}

void FinishedTable::ToUtf8(std::vector<Cell>* cells) const {
  // With research columns, their Complete takes over the whole row, so the latin-1 conversion
  // below is for tables opened without facts.
  if (research_) {
    research_->Complete(cells);
    return;
  }
  for (Cell& cell : *cells) {
    // ASCII bytes are the same in latin-1 and UTF-8, so such text is left as it is.
    if (cell.kind != Cell::Kind::kText || IsAscii(cell.text)) continue;
    std::string utf8;
    AppendLatin1AsUtf8(cell.text, &utf8);
    cell.text.swap(utf8);
  }
}

bool FinishedTable::Next(std::vector<Cell>* cells) {
  if (!impl_->merge_column.empty() && !ReadAndMerge()) return false;
  if (impl_->in_memory) return NextRow(cells);
  // After damage, or once the table has been read through and released, every further call ends
  // here with false.
  if (!status_.ok() || !impl_->table) return false;
  table::TableFile& table = *impl_->table;
  const uint32_t count = impl_->header.count;
  while (recno_ < count) {
    ++recno_;
    std::string_view row = table.Row(recno_);
    // The store may leave out blanks at the end of a row, so an empty row is a live record whose
    // fields are all blank.
    char flag = row.empty() ? dbf::kLiveFlag : row[0];
    if (flag == dbf::kDeletedFlag) continue;
    // A flag that is neither live nor deleted means the records are out of step or overwritten, so
    // reading stops instead of guessing.
    if (flag != dbf::kLiveFlag) return Damaged("deletion flag " + Quoted(row.substr(0, 1)));
    const size_t own = impl_->table->fields().size();
    // Callers reuse the vector, so cells that the last row gained from added columns are cut off
    // here before new ones are appended.
    cells->resize(own);
    // The row stays valid: nothing else reads the table in between.
    for (size_t i = 0; i < own; ++i) {
      if (!ReadCell(row, i, &(*cells)[i])) return false;
    }
    // Conversion waits until all fields are read, and the fills run after it, so they see finished
    // UTF-8 cells.
    ToUtf8(cells);
    if (fill_) fill_(cells);
    ++given_;
    return true;
  }
  // Read through: the files close and the records held in memory go, so
  // that the export holds one table's worth at a time.
  impl_->table.reset();
  return false;
}

// Decodes one field by its stored type. False means that Damaged has set the status; a value that
// is merely absent is a null cell and returns true.
bool FinishedTable::ReadCell(std::string_view row, size_t field_index, Cell* cell) {
  const table::FieldDef& field = impl_->table->fields()[field_index];
  std::string_view bytes = FieldBytes(row, field, &impl_->scratch);
  cell->text.clear();
  if (field.type == dbf::kTypeCharacter) {
    cell->kind = Cell::Kind::kText;
    // Blanks fill a character field up; other writers fill with NULs,
    // and dBase readers cut both.
    size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0')) --end;
    cell->text.assign(bytes.substr(0, end));  // turned into UTF-8 with the whole record
    return true;
  }
  std::string_view stored = Trimmed(bytes);
  // This has to come before the check for a number, which would report these fillings as damage. A
  // numeric 0 is not among them and stays a value.
  if (stored.empty() ||
      (field.type == dbf::kTypeNumeric && stored.find_first_not_of(dbf::kTooWide) == stored.npos) ||
      (field.type == dbf::kTypeMemo && stored.find_first_not_of('0') == stored.npos)) {
    // Blank, a number that did not fit its field, or memo block 0 (the
    // memo file's header, which other writers put for no memo): no value.
    cell->kind = Cell::Kind::kNull;
    return true;
  }
  bool point = false;
  // Memo fields pass the same check, since their pointer is stored as decimal text, but a block
  // number cannot have a point.
  if (!IsDecimalText(stored, &point) || (field.type == dbf::kTypeMemo && point)) {
    return Damaged("field " + field.name + " holds " + Quoted(stored) + ", which is no number");
  }
  if (field.type == dbf::kTypeNumeric) {
    cell->text.assign(stored);
    const char* end = stored.data() + stored.size();
    // "12" becomes an integer and "12.50" the real 12.5. Digits too many for the integer type make
    // from_chars fail, and the value is then kept as a real.
    if (!point && std::from_chars(stored.data(), end, cell->integer).ec == std::errc()) {
      cell->kind = Cell::Kind::kInteger;
    } else {
      cell->kind = Cell::Kind::kReal;
      cell->real = std::strtod(cell->text.c_str(), nullptr);
    }
    return true;
  }
  // A memo: the number of its first block in the memo file.
  const MemoFile& memo = impl_->memo;
  // Stays 0 when from_chars fails, as on a negative or overflowing number, and the test below then
  // reports it as damage.
  uint64_t block = 0;
  std::from_chars(stored.data(), stored.data() + stored.size(), block);
  std::string where = "field " + field.name + " points to memo block " + std::string(stored);
  // Block 0 is the header, and a block must lie below the next free one and begin inside the file.
  // With 512-byte blocks, block 3 begins at byte 1536, so a file of 1536 bytes does not hold it.
  if (block == 0 || block >= memo.next_free || block * dbf::kMemoBlockSize >= memo.size) {
    return Damaged(where + ", which " + memo.name + " does not hold (its next free block is " +
                   std::to_string(memo.next_free) + ", its length " + std::to_string(memo.size) +
                   " bytes)");
  }
  std::string text = impl_->table->ReadMemo(static_cast<uint32_t>(block));
  // At least one byte must follow the text, for its end mark. A memo of 100 bytes in block 3 ends
  // at byte 1636, so the file needs 1637 bytes or more.
  if (block * dbf::kMemoBlockSize + text.size() >= memo.size) {
    return Damaged(where + ", whose memo has no end mark in " + memo.name + " (cut short?)");
  }
  cell->kind = Cell::Kind::kText;
  cell->text = std::move(text);
  return true;
}

}  // namespace patdb::exporter
