/*
 * Reads small tables written by the fixture and checks the cells they give, the way their files
 * are opened and the message for each kind of damage. The reader is used in one order: Open, then
 * Next until it returns false, then status(), because false stands for the end as well as for a
 * fault met in a record. The damage cases change files just written, many of them at fixed
 * offsets, so they depend on the field widths of that table.
 */
#include "export/finished_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "export/export_fixture.h"

namespace patdb::exporter {
namespace {

using namespace test;  // NOLINT: the fixture's helpers

struct Want {
  Cell::Kind kind;
  std::string text;
};

void ExpectCells(const std::vector<Cell>& cells, const std::vector<Want>& want) {
  // ASSERT leaves this helper before the loop can index past a shorter list, but the calling test
  // goes on.
  ASSERT_EQ(cells.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(cells[i].kind, want[i].kind) << "column " << i;
    EXPECT_EQ(cells[i].text, want[i].text) << "column " << i;
  }
}

TEST(FinishedTable, GivesTheValuesDbaseReadersGiveInUtf8) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  // Longer than one block of 512 bytes, with the non-ASCII byte behind the first block.
  const std::string long_memo = std::string(700, 'x') + "\xE9nd";
  // The third row is written and then marked deleted. The last one stores 000 in its memo field,
  // with no memo behind it.
  WriteTable(*fs, "t", {F("NAME", 'C', 8), F("N", 'N', 5), F("R", 'N', 8, 3), F("M", 'M', 10)},
             {{"Mu\xF1oz  ", "12", "1.500", "caf\xE9\r\nbar"},
              {"  lead", "-3", "", long_memo},
              {"*deleted*", "gone", "1", "", ""},
              {std::string("ab\0 \0", 5), "*****", "********", "block:000"}});
  std::unique_ptr<FinishedTable> t;
  ASSERT_TRUE(FinishedTable::Open(*fs, "t", &t).ok());
  ASSERT_EQ(t->columns().size(), 4u);
  EXPECT_EQ(t->columns()[0].type, ColumnType::kText);
  EXPECT_EQ(t->columns()[1].type, ColumnType::kInteger);
  EXPECT_EQ(t->columns()[2].type, ColumnType::kReal);
  EXPECT_EQ(t->columns()[3].type, ColumnType::kText);
  EXPECT_EQ(t->ColumnIndex("R"), 2);
  EXPECT_EQ(t->ColumnIndex("X"), -1);

  using K = Cell::Kind;
  std::vector<Cell> cells;
  ASSERT_TRUE(t->Next(&cells));
  ExpectCells(cells, {{K::kText, "Mu\xC3\xB1oz"},
                      {K::kInteger, "12"},
                      {K::kReal, "1.500"},
                      {K::kText, "caf\xC3\xA9\r\nbar"}});
  // A number comes twice, as its stored text without the padding and as a value. 1.5 is exact in
  // binary, so it can be compared for equality.
  EXPECT_EQ(cells[1].integer, 12);
  EXPECT_EQ(cells[2].real, 1.5);
  ASSERT_TRUE(t->Next(&cells));
  // Leading blanks are the text's own; a memo is read whole, over blocks.
  ExpectCells(cells, {{K::kText, "  lead"},
                      {K::kInteger, "-3"},
                      {K::kNull, ""},
                      {K::kText, std::string(700, 'x') + "\xC3\xA9nd"}});
  EXPECT_EQ(cells[1].integer, -3);
  // The deleted record is passed over; NULs fill up like blanks; asterisks
  // are a number that did not fit; memo block 0 is no memo.
  ASSERT_TRUE(t->Next(&cells));
  // recno is the place in the file and counts the deleted record, while given counts the records
  // handed out: 4 against 3 here.
  EXPECT_EQ(t->recno(), 4u);
  ExpectCells(cells, {{K::kText, "ab"}, {K::kNull, ""}, {K::kNull, ""}, {K::kNull, ""}});
  EXPECT_FALSE(t->Next(&cells));
  EXPECT_TRUE(t->status().ok()) << t->status().ToString();
  EXPECT_EQ(t->given(), 3u);
}

// Passes reads to the real file system and counts every call that could
// change a file.
class ReadsOnly final : public text::FileSystem {
 public:
  bool IsFile(std::string_view name) override { return real_->IsFile(name); }
  std::unique_ptr<text::File> OpenRead(std::string_view name, text::Status* status) override {
    return real_->OpenRead(name, status);
  }
  std::unique_ptr<text::File> OpenReadWrite(std::string_view name, text::Status* status) override {
    // The call is counted and still carried out, so a reader that opens for writing fails on the
    // count and not on an error of its own.
    ++writing_calls;
    return real_->OpenReadWrite(name, status);
  }
  std::unique_ptr<text::File> Create(std::string_view name, text::Status* status) override {
    ++writing_calls;
    return real_->Create(name, status);
  }
  text::Status Remove(std::string_view name) override {
    ++writing_calls;
    return real_->Remove(name);
  }
  text::CalendarDate Today() override { return real_->Today(); }
  int writing_calls = 0;

 private:
  std::unique_ptr<text::FileSystem> real_ = text::NewPosixFileSystem();
};

TEST(FinishedTable, OpensNothingForWriting) {
  ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  WriteTable(*fs, "t", {F("A", 'C', 2), F("M", 'M', 10)}, {{"ab", "memo"}});
  ReadsOnly reads_only;
  {
    // The table is destroyed at the end of this block, before the count is read, so that a writing
    // call made on closing is counted too.
    std::unique_ptr<FinishedTable> t;
    ASSERT_TRUE(FinishedTable::Open(reads_only, "t", &t).ok());
    std::vector<Cell> cells;
    while (t->Next(&cells)) {
    }
    EXPECT_TRUE(t->status().ok());
  }
  EXPECT_EQ(reads_only.writing_calls, 0);
}

// Overwrites bytes without changing the length, as long as they lie within the file. A literal
// passed as bytes ends at its first NUL, which is why the header length case passes a std::string
// with its size.
void Patch(const std::string& name, size_t at, std::string_view bytes) {
  std::string b = ReadFile(name);
  b.replace(at, bytes.size(), bytes);
  WriteFile(name, b);
}
void Cut(const std::string& name, size_t size) { WriteFile(name, ReadFile(name).substr(0, size)); }

// The message a damaged table gives, from opening it or reading it through.
std::string Problem(text::FileSystem& fs) {
  std::unique_ptr<FinishedTable> t;
  text::Status status = FinishedTable::Open(fs, "t", &t);
  // Some damage already stops Open, other damage shows only when its record is read.
  if (!status.ok()) return status.ToString();
  std::vector<Cell> cells;
  while (t->Next(&cells)) {
  }
  return t->status().ok() ? "no problem" : t->status().ToString();
}

TEST(FinishedTable, ADamagedTableNamesTheFileAndWhatIsWrong) {
  // Fields A C 4, N N 3, M M 10: the header is 130 bytes, a record 18;
  // record 1 holds memo block 1 ("memo one"), record 2 none.
  constexpr size_t kRecord1 = 130, kRecord2 = 148, kDescriptor2 = 64;
  // The header is 32 + 3 * 32 + 2 bytes and a record 1 + 4 + 3 + 10, so N starts 5 bytes into a
  // record and M 8. The second descriptor is at 32 + 32 = 64, with its type at 11 and its width at
  // 16.
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* message;
  };
  // The table file has 130 + 2 * 18 + 1 = 167 bytes, so 160 cuts into record 2. The 5 bytes behind
  // the records are the end byte and "junk". The memo starts at 512, so 515 keeps 3 bytes of it
  // and no end mark.
  const Case cases[] = {
      {"cut short", [] { Cut("t.dbf", 160); }, "t.dbf: cut short: its header announces 2 records"},
      {"bytes behind", [] { WriteFile("t.dbf", ReadFile("t.dbf") + "junk"); },
       "t.dbf: 5 bytes behind the 2 records"},
      {"version", [] { Patch("t.dbf", 0, "\x30"); }, "not a dBase III table (version byte 0x30)"},
      {"version without memos", [] { Patch("t.dbf", 0, "\x03"); },
       "t.dbf: wrong header (memo fields, but a version byte without memos)"},
      {"header length", [] { Patch("t.dbf", 8, std::string("\x28\0", 2)); },
       "t.dbf: wrong header (header length 40"},
      {"field widths", [] { Patch("t.dbf", kDescriptor2 + 16, "\x04"); },
       "t.dbf: wrong header (its fields do not add up to its record length 18)"},
      {"field type", [] { Patch("t.dbf", kDescriptor2 + 11, "D"); },
       "t.dbf: wrong header (field N of type \"D\", not C, N or M)"},
      {"field twice", [] { Patch("t.dbf", kDescriptor2, "A"); }, "wrong header (field A twice)"},
      {"deletion flag", [] { Patch("t.dbf", kRecord1, "x"); },
       "t.dbf: record 1: deletion flag \"x\""},
      {"number", [] { Patch("t.dbf", kRecord1 + 5, "1x3"); },
       "t.dbf: record 1: field N holds \"1x3\", which is no number"},
      {"memo block", [] { Patch("t.dbf", kRecord2 + 8, "         9"); },
       "t.dbf: record 2: field M points to memo block 9, which t.dbt does not hold"},
      {"memo cut", [] { Cut("t.dbt", 515); },
       "record 1: field M points to memo block 1, whose "
       "memo has no end mark in t.dbt"},
      {"memo header cut", [] { Cut("t.dbt", 100); }, "t.dbt: cut short: 100 bytes"},
      {"memo missing", [] { ::unlink("t.dbt"); }, "t.dbt is missing (t.dbf has memo fields)"},
      {"table missing", [] { ::unlink("t.dbf"); }, "t.dbf is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto fs = text::NewPosixFileSystem();
    WriteTable(*fs, "t", {F("A", 'C', 4), F("N", 'N', 3), F("M", 'M', 10)},
               {{"ab", "7", "memo one"}, {"cd", "8", ""}});
    // The table has to read well before the damage, or the message could come from something else.
    EXPECT_EQ(Problem(*fs), "no problem");
    c.damage();
    EXPECT_NE(Problem(*fs).find(c.message), std::string::npos) << Problem(*fs);
  }
}

}  // namespace
}  // namespace patdb::exporter
