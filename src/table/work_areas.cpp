/*
 * Carries out table commands on a fixed set of work areas, one of which is current and is what the
 * commands act on. A command first checks that the area has a table, and puts a missing one to the
 * operator where it matters. Commands that append, search or touch indexes have the pending record
 * change written back before they go on, since tables and indexes know only stored rows. The work
 * itself is done by the area's table, cursor and indexes. After a refusal a command returns a
 * neutral value such as false, 0 or an empty string.
 */
#include "table/work_areas.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include "table/dbf_format.h"
#include "table/descriptor_table.h"
#include "table/record_fields.h"
#include "table/store_errors.h"
#include "table/table_copy.h"
#include "table/text_import.h"
#include "table/work_area.h"
#include "text/file_names.h"
#include "text/retry.h"
#include "text/strings.h"

namespace patdb::table {

namespace {

// The highest area number that can be selected; it also bounds the digit loop in DBSELECTAREA.
constexpr int kMaxAreas = 255;

}  // namespace

WorkAreas::WorkAreas(text::FileSystem& fs, text::Settings& settings, text::Operator& op)
    : fs_(fs), settings_(settings), operator_(op) {
  // One slot more than the highest number, so that 1 to 255 can index the vector directly. Slot 0
  // gets a WorkArea too, which spares the loops over areas_ a null test.
  areas_.resize(kMaxAreas + 1);
  for (auto& each : areas_) each = std::make_unique<WorkArea>(fs, op);
}

// Each area is closed in its own try block, so that a failure in one does not keep the others from
// being closed, and no exception leaves the destructor, which would end the program.
WorkAreas::~WorkAreas() {
  for (auto& each : areas_) {
    try {
      each->Close();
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
  // The test on n ends the loop as soon as the number is too large, so n cannot overflow: it
  // reaches 2559 at most. "99999" stops at 999, which the int overload then ignores, and " 12ab"
  // selects area 12.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n <= kMaxAreas) {
    n = n * 10 + (text[i] - '0');
    digits = true;
    ++i;
  }
  // Text without a leading number leaves the current area as it is.
  if (digits) DBSELECTAREA(n);
}

void WorkAreas::DBSELECTAREA(int area) {
  if (area >= 1 && area <= kMaxAreas) current_ = area;
}

bool WorkAreas::Used() const { return area().table() != nullptr; }

bool WorkAreas::Require(const char* operation) {
  if (area().table()) return true;
  // The answer is not looked at: when Ask returns, the caller gives its command up.
  operator_.Ask(NotInUse(operation));
  return false;
}

// Asks at most one question: about the missing table, or else about the missing field. A caller
// that gets nullptr has nothing more to report.
const FieldDef* WorkAreas::RequireField(const char* operation, std::string_view name) {
  if (!Require(operation)) return nullptr;
  const FieldDef* field = area().table()->Field(name);
  if (!field) operator_.Ask(ArgumentError("no field " + std::string(name)));
  return field;
}

bool WorkAreas::RequireType(const FieldDef& field, bool numeric) {
  // There are only two classes here: whatever is not numeric counts as text, memo fields included.
  if ((field.type == dbf::kTypeNumeric) == numeric) return true;
  operator_.Ask(DataTypeError(field.name));
  return false;
}

// --- Opening, creating, closing ------------------------------------------

bool WorkAreas::OpenTable(std::string_view name, std::unique_ptr<TableFile>* out) {
  // Shared by the two lambdas: a failed attempt puts the name of the table or memo file here, and
  // the error shown to the operator is built from it.
  std::string failed;
  return text::RetryOnOperatorAnswer(
      operator_, [&] { return TableFile::Open(fs_, name, out, &failed); },
      [&](const text::Status& status) {
        return status.IsCorruption() ? Corruption(failed) : OpenError(failed, status.os_error());
      });
}

bool WorkAreas::CreateTable(std::string_view name, const std::vector<FieldDef>& fields,
                            std::unique_ptr<TableFile>* out) {
  std::string failed;
  return text::RetryOnOperatorAnswer(
      operator_,
      [&] {
        // Lets go of whatever an earlier attempt left in out before the same files are created
        // again. The fields are copied into each attempt, not moved, so a retry still has them.
        out->reset();
        return TableFile::Create(fs_, name, fields, out, &failed);
      },
      [&](const text::Status& status) { return CreateError(failed, status.os_error()); });
}

void WorkAreas::DBUSEAREA(std::string_view name) {
  WorkArea& current = area();
  // The old table goes first because Install needs an empty area. When the open then fails, the
  // area stays without a table.
  current.Close();
  std::unique_ptr<TableFile> table;
  if (OpenTable(name, &table)) current.Install(std::move(table), /*at_first_record=*/true);
}

void WorkAreas::DBCREATE(std::string_view name) {
  WorkArea& current = area();
  current.Close();
  std::unique_ptr<TableFile> table;
  if (CreateTable(name, DescriptorFields(), &table)) current.Install(std::move(table), false);
}

void WorkAreas::DBCREATE(std::string_view name, std::string_view descriptor_table) {
  WorkArea& current = area();
  // Closing comes before the descriptor table is read, so if that very table was open in this
  // area, its last changes are in the file by then.
  current.Close();
  std::unique_ptr<TableFile> rows;
  if (!OpenTable(descriptor_table, &rows)) return;
  std::vector<FieldDef> fields;
  text::Status status = FieldsFromDescriptors(*rows, &fields);
  // Closed before the status is looked at, so that both outcomes release the file, and before
  // CreateTable, which truncates a file of the name it is given.
  rows->Close();
  if (!status.ok()) {
    operator_.Ask(ArgumentError(status.what()));
    return;
  }
  std::unique_ptr<TableFile> table;
  if (CreateTable(name, fields, &table)) current.Install(std::move(table), false);
}

void WorkAreas::DBCLOSEALL() {
  for (auto& each : areas_) each->Close();
  current_ = 1;
}

void WorkAreas::HoldInMemory() {
  if (area().table()) area().table()->HoldInMemory();
}

// --- The current record --------------------------------------------------

std::string WorkAreas::Field(std::string_view name) {
  const FieldDef* field = RequireField("field read", name);
  return field ? ReadField(area(), *field) : std::string();
}

std::string WorkAreas::FieldTrimmed(std::string_view name) {
  const FieldDef* field = RequireField("field read", name);
  return field ? ReadFieldTrimmed(area(), *field) : std::string();
}

text::Number WorkAreas::FieldNumber(std::string_view name) {
  const FieldDef* field = RequireField("field read", name);
  if (!field || !RequireType(*field, /*numeric=*/true)) return text::Number(0);
  return ReadNumber(area(), *field);
}

void WorkAreas::Store(std::string_view name, std::string_view value) {
  const FieldDef* field = RequireField("field write", name);
  // Past the end a write changes nothing, and nothing is reported.
  if (!field || area().past_end() || !RequireType(*field, /*numeric=*/false)) return;
  text::Status status = StoreText(area(), *field, value);
  // This is the code WriteMemo gives for a memo that would reach past the last block number, hence
  // the memo file's name in the error.
  if (status.code() == text::Status::Code::kInvalidArgument) {
    operator_.Ask(TooLargeError(area().table()->memo_name(), status.what()));
  }
}

void WorkAreas::Store(std::string_view name, const text::Number& value) {
  const FieldDef* field = RequireField("field write", name);
  if (!field || area().past_end() || !RequireType(*field, /*numeric=*/true)) return;
  // The field holds the asterisks whatever the operator answers.
  if (!StoreNumber(area(), *field, value)) operator_.Ask(DataWidthError(field->name));
}

std::vector<FieldDef> WorkAreas::Fields() const {
  return area().table() ? area().table()->fields() : std::vector<FieldDef>();
}

bool WorkAreas::HasField(std::string_view name) const {
  return area().table() && area().table()->Field(name) != nullptr;
}

// Records are numbered from 1, so 0 cannot be mistaken for one.
uint32_t WorkAreas::RECNO() const { return area().table() ? area().cursor().recno() : 0; }
uint32_t WorkAreas::RECCOUNT() const { return area().table() ? area().table()->count() : 0; }

bool WorkAreas::Deleted() {
  WorkArea& current = area();
  if (current.past_end()) return false;
  std::string_view row = current.Row();
  // Trailing blanks may be left out of a stored row, so it can be empty; such a row counts as not
  // deleted.
  return !row.empty() && row[0] == dbf::kDeletedFlag;
}

void WorkAreas::DBAPPEND() {
  if (!Require("DBAPPEND")) return;
  WorkArea& current = area();
  // Must come before the append: the copy and the appended mark belong to the record that is
  // current until now.
  current.Flush();
  // The flag alone is enough for a blank record, since the blanks after it may be left out.
  current.table()->AppendRow(std::string(1, dbf::kLiveFlag));
  current.cursor().GoTo(current.table()->count());
  // The index entries wait for the next Flush, so that the keys are built from the values stored
  // in the meantime and not from a blank record.
  current.MarkAppended();
}

void WorkAreas::AppendRecord(std::initializer_list<FieldValue> values) {
  // AppendWhole returns false before it has appended anything, so the slower path starts from an
  // unchanged table and puts each problem to the operator through Store.
  if (AppendWhole(values)) return;
  DBAPPEND();
  for (const FieldValue& v : values) {
    std::visit([&](const auto& value) { Store(v.field, value); }, v.value);
  }
}

// The stores of a page's records, field by field, were most of the
// committing thread's work in the page loop: each looked the field up,
// copied the record out and back.  Made whole, the record is appended as
// DBAPPEND and the stores would leave it: the same bytes, the record
// current and appended, its index entries made when it is written back.
bool WorkAreas::AppendWhole(std::initializer_list<FieldValue> values) {
  const TableFile* table = area().table();
  if (!table) return false;
  if (!MakeRecord(table->fields(), table->record_length(), values, &append_buffer_)) return false;
  AppendWholeRow(append_buffer_);
  return true;
}

void WorkAreas::AppendWholeRow(std::string_view row) {
  WorkArea& current = area();
  TableFile* table = current.table();
  // Enters the previously appended row into the indexes. After three rows in sequence, the first
  // two are entered and the third waits for the next Flush.
  current.Flush();
  table->AppendRow(row);
  current.cursor().GoTo(table->count());
  current.MarkAppended();
}

RowMaker WorkAreas::MakerOfCurrent() const {
  const TableFile* table = area().table();
  if (!table) return RowMaker();
  return RowMaker(table->fields(), table->record_length());
}

bool WorkAreas::AppendMade(const RowMaker& maker, const std::vector<std::string>& rows) {
  const TableFile* table = area().table();
  // The rows are raw bytes laid out for one set of fields, so the table must match the maker in
  // full, offsets included. The length is merely the cheap first test.
  if (!table || maker.record_length() != table->record_length()) return false;
  const std::vector<FieldDef>& fields = table->fields();
  const std::vector<FieldDef>& made_for = maker.fields();
  const auto same = [](const FieldDef& a, const FieldDef& b) {
    return a.name == b.name && a.type == b.type && a.width == b.width && a.decimals == b.decimals &&
           a.offset == b.offset;
  };
  // This form of std::equal is also false when the numbers of fields differ. Every check is done
  // before the first append, so false means that no row was added.
  if (!std::equal(fields.begin(), fields.end(), made_for.begin(), made_for.end(), same)) {
    return false;
  }
  for (const std::string& row : rows) AppendWholeRow(row);
  return true;
}

void WorkAreas::DBDELETE() {
  if (!Require("DBDELETE")) return;
  WorkArea& current = area();
  if (current.past_end()) return;
  // Once a copy is out, the flag has to go into it: the copy is written back later and would
  // overwrite a flag set only in the table. Without a copy the stored record is marked directly.
  // Either way the record keeps its number until DBPACK.
  if (current.holds_copy()) {
    current.RowForChange()[0] = dbf::kDeletedFlag;
  } else {
    current.table()->SetDeleted(current.cursor().recno());
  }
}

// --- Moves -------------------------------------------------------------------

void WorkAreas::DBGOTOP() {
  if (!Require("DBGOTOP")) return;
  area().GoTop();
}

void WorkAreas::DBSKIP(int64_t n) {
  if (!Require("DBSKIP")) return;
  area().Skip(n);
}

// Without a table the area counts as being at both ends, so a loop that runs until the end stops
// at once.
bool WorkAreas::AtEnd() const { return area().table() ? area().cursor().eof() : true; }
bool WorkAreas::BOF() const { return area().table() ? area().cursor().bof() : true; }
bool WorkAreas::FOUND() const { return area().table() ? area().cursor().found() : false; }

bool WorkAreas::DBLOCATE(const std::function<bool()>& condition) {
  if (!Require("DBLOCATE")) return false;
  WorkArea& current = area();
  current.GoTop();
  while (!current.past_end()) {
    // The condition runs with the candidate as the current record, so it can read the fields by
    // name.
    if (condition()) {
      current.cursor().MarkFound();
      return true;
    }
    current.Skip(1);
  }
  // The scan ran off the end: bof as the last move left it.
  current.cursor().GoPastEnd(current.table()->count(), current.cursor().bof());
  return false;
}

bool WorkAreas::LocateContaining(std::string_view field_name, std::string_view text) {
  return LocateContaining(field_name, text, nullptr);
}

bool WorkAreas::LocateContaining(std::string_view field_name, std::string_view text,
                                 const std::function<bool()>& also) {
  const FieldDef* field = RequireField("DBLOCATE", field_name);
  if (!field) return false;
  WorkArea& current = area();
  // An index can put a different match first than record order does, and a memo field's stored
  // bytes hold a block number instead of the text. Neither case can use the search of the stored
  // bytes.
  if (current.indexes().order() || field->type == dbf::kTypeMemo) {
    // Record by record, in the controlling order.
    std::string needle(text);
    return DBLOCATE(
        [&] { return text::Contains(needle, ReadField(current, *field)) && (!also || also()); });
  }
  // In record order the table can search its stored bytes itself.
  current.GoTop();
  TableFile& table = *current.table();
  // GoTop has written a pending change back, so the search sees it. If records 3 and 7 match and
  // also refuses 3, the search resumes at 4 and ends on 7.
  for (uint32_t hit = table.FindFirstContaining(1, *field, text); hit != 0;
       hit = table.FindFirstContaining(hit + 1, *field, text)) {
    // The position moves before also is called, which lets it read the fields of the hit.
    current.cursor().GoTo(hit);
    if (!also || also()) {
      current.cursor().MarkFound();
      return true;
    }
  }
  current.cursor().GoPastEnd(table.count(), table.count() == 0);
  return false;
}

void WorkAreas::DBEVAL(const std::function<void()>& action) { DBEVAL(action, nullptr); }

void WorkAreas::DBEVAL(const std::function<void()>& action,
                       const std::function<bool()>& condition) {
  if (!Require("DBEVAL")) return;
  WorkArea& current = area();
  current.GoTop();
  while (!current.past_end()) {
    if (!condition || condition()) action();
    // The move writes the record back; in index order it goes on from
    // the record's new place when the action changed its key.
    current.Flush();
    current.cursor().StepForward(current.order());
  }
  // The run ends past the end whatever the action did, with bof set only for an empty table.
  current.cursor().GoPastEnd(current.table()->count(), current.table()->count() == 0);
}

void WorkAreas::DBPACK() {
  if (!Require("DBPACK")) return;
  PackTable(area());
}

void WorkAreas::DBCOPY(std::string_view name) {
  if (!Require("DBCOPY")) return;
  std::unique_ptr<TableFile> copy;
  if (!CreateTable(name, area().table()->fields(), &copy)) return;
  CopyRecords(area(), *copy);
  // The copy is never installed in an area, so it has to be closed here; that writes out the rows
  // it still holds in memory.
  copy->Close();
}

// --- Indexes -----------------------------------------------------------------

void WorkAreas::DBCREATEINDEX(std::string_view name, std::string_view key_text) {
  if (!Require("DBCREATEINDEX")) return;
  WorkArea& current = area();
  current.Flush();
  // The position goes to the top of the new order only when the index was made; otherwise it
  // stays.
  if (current.indexes().Create(*current.table(), name, key_text, settings_.unique)) current.GoTop();
}

void WorkAreas::WriteIndex(std::string_view name, std::string_view key_text,
                           const std::function<void(std::string_view, uint32_t)>& visit) {
  if (!Require("WriteIndex")) return;
  WorkArea& current = area();
  current.Flush();
  current.indexes().LimitSortMemory(sort_memory_);
  std::function<void(const TreeEntry&)> each;
  // An empty visit is not wrapped, because calling an empty std::function throws. The wrapper
  // holds visit by reference and is good only during this call.
  if (visit) each = [&visit](const TreeEntry& entry) { visit(entry.key, entry.recno); };
  current.indexes().WriteNew(*current.table(), name, key_text, settings_.unique, each);
  current.GoTop();
}

void WorkAreas::WalkIndex(std::string_view name, std::string_view key_text,
                          const std::function<void(std::string_view, uint32_t)>& visit) {
  if (!Require("WalkIndex")) return;
  WorkArea& current = area();
  current.Flush();
  current.indexes().LimitSortMemory(sort_memory_);
  // Unlike WriteIndex, this leaves the position alone and calls visit without testing it, so a
  // visit must be given.
  current.indexes().Walk(*current.table(), name, key_text, settings_.unique,
                         [&visit](const TreeEntry& entry) { visit(entry.key, entry.recno); });
}

void WorkAreas::ORDLISTCLEAR() {
  if (!Require("ORDLISTCLEAR")) return;
  WorkArea& current = area();
  // While the indexes are still open, the changed record's new keys must reach them; once closed
  // they would miss the change.
  current.Flush();
  current.indexes().Close();
}

void WorkAreas::ORDLISTADD(std::string_view name) {
  if (!Require("ORDLISTADD")) return;
  WorkArea& current = area();
  // Adding an open index again does nothing, and the position stays too.
  if (current.indexes().IsOpen(name)) return;
  current.Flush();
  if (current.indexes().Add(*current.table(), name)) current.GoTop();
}

bool WorkAreas::DBSEEK(std::string_view text) {
  if (!Require("DBSEEK")) return false;
  WorkArea& current = area();
  // Puts a key changed in the current record into the index first, so that the seek can find it.
  current.Flush();
  if (!current.indexes().order()) {
    operator_.Ask(ArgumentError("DBSEEK without an index"));
    return false;
  }
  const uint32_t hit = current.indexes().Seek(text);
  // 0 means no match. The position then goes past the end instead of staying on the old record.
  if (hit == 0) {
    current.cursor().GoPastEnd(current.table()->count(), current.table()->count() == 0);
    return false;
  }
  current.cursor().GoTo(hit);
  current.cursor().MarkFound();
  return true;
}

// --- Line import -------------------------------------------------------

void WorkAreas::DBSDF(std::string_view name) {
  if (!Require("DBSDF")) return;
  const std::string file_name = text::WithExtension(name, ".txt");
  std::unique_ptr<text::File> file = text::OpenFileOnOperatorAnswer(
      operator_, [&](text::Status* status) { return fs_.OpenRead(file_name, status); },
      [&](const text::Status& status) { return OpenError(file_name, status.os_error()); });
  // Without the file the import is dropped before the table or the position is touched.
  if (!file) return;
  // One buffer for every import of the run: a page is imported per pass.
  ImportLines(area(), *file, &import_buffer_);
  file->Close();
}

}  // namespace patdb::table
