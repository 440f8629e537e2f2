#include "table/work_areas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "schema/layouts.h"
#include "support/scratch.h"
#include "text/strings.h"

namespace patdb::table {
namespace {

using test_support::ReadFile;
using test_support::RecordingOperator;
using test_support::ScratchDir;
using test_support::WriteFile;

// A scratch folder with work areas over it.
class Areas : public ::testing::Test {
 protected:
  Areas() : fs_(text::NewPosixFileSystem()), files_(*fs_), areas_(*fs_, settings_, op_) {}

  // A table of one C 10 field "K" in the current area with these values.
  void MakeTable(const char* name, std::initializer_list<const char*> values) {
    files_.FERASE("temp.dbf");
    areas_.DBCREATE("temp");
    schema::AppendDescriptorRows(areas_, {{"k", "c", 10, std::nullopt}});
    areas_.DBCREATE(name, "temp");
    for (const char* value : values) {
      areas_.DBAPPEND();
      areas_.Store("K", value);
    }
    areas_.DBGOTOP();
  }
  std::string K() { return text::TRIM(areas_.Field("K")); }

  ScratchDir dir_;
  std::unique_ptr<text::FileSystem> fs_;
  text::Settings settings_;
  RecordingOperator op_;
  text::TextFiles files_;
  WorkAreas areas_;
};

TEST_F(Areas, SkipStopsAtBothEndsWithTheFlagsOfEach) {
  MakeTable("t", {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12"});
  areas_.DBSKIP(2);
  EXPECT_EQ(K(), "r3");
  areas_.DBSKIP(-5);  // stopped at the first record
  EXPECT_EQ(K(), "r1");
  EXPECT_TRUE(areas_.BOF());
  EXPECT_FALSE(areas_.AtEnd());
  areas_.DBSKIP(5);
  EXPECT_EQ(K(), "r6");
  EXPECT_FALSE(areas_.BOF());
  areas_.DBSKIP(100);  // past the end: every field blank
  EXPECT_TRUE(areas_.AtEnd());
  EXPECT_EQ(areas_.RECNO(), 13u);
  EXPECT_EQ(areas_.Field("K"), std::string(10, ' '));
  areas_.Store("K", "ignored");  // writes there change nothing
  areas_.DBSKIP(1);
  EXPECT_TRUE(areas_.AtEnd());
  areas_.DBSKIP(-5);  // from past the end: count + 1 - 5
  EXPECT_EQ(K(), "r8");
  EXPECT_FALSE(areas_.AtEnd());
  EXPECT_FALSE(areas_.BOF());
  EXPECT_EQ(areas_.RECCOUNT(), 12u);
}

TEST_F(Areas, SkipBackFromPastTheEndOfASmallTableStopsAtTheFirst) {
  MakeTable("t", {"a", "b", "c"});
  areas_.DBSKIP(3);
  ASSERT_TRUE(areas_.AtEnd());
  areas_.DBSKIP(-5);
  EXPECT_EQ(K(), "a");
  EXPECT_TRUE(areas_.BOF());
}

TEST_F(Areas, AnEmptyTable) {
  MakeTable("t", {});
  EXPECT_TRUE(areas_.AtEnd());
  EXPECT_TRUE(areas_.BOF());
  areas_.DBSKIP(-5);
  EXPECT_TRUE(areas_.BOF());
  EXPECT_FALSE(areas_.AtEnd());  // even in an empty table
  EXPECT_EQ(areas_.Field("K"), std::string(10, ' '));
  areas_.DBSKIP(5);
  EXPECT_TRUE(areas_.AtEnd());
  areas_.DBAPPEND();
  EXPECT_EQ(areas_.RECNO(), 1u);
  EXPECT_FALSE(areas_.AtEnd());
  EXPECT_FALSE(areas_.FOUND());
  EXPECT_EQ(areas_.Field("K"), std::string(10, ' '));
}

TEST_F(Areas, LocateAlwaysStartsAtTheFirstRecord) {
  MakeTable("t", {"x", "a", "b", "a"});
  areas_.DBSKIP(3);
  EXPECT_TRUE(areas_.DBLOCATE([&] { return K() == "a"; }));
  EXPECT_EQ(areas_.RECNO(), 2u);
  EXPECT_TRUE(areas_.FOUND());
  areas_.DBSKIP(1);
  EXPECT_FALSE(areas_.FOUND());  // every move clears it
  EXPECT_FALSE(areas_.DBLOCATE([&] { return K() == "zz"; }));
  EXPECT_TRUE(areas_.AtEnd());
  EXPECT_FALSE(areas_.FOUND());
  EXPECT_TRUE(areas_.LocateContaining("K", "b"));
  EXPECT_EQ(areas_.RECNO(), 3u);
  EXPECT_FALSE(areas_.LocateContaining("K", "zz"));
  EXPECT_TRUE(areas_.AtEnd());
}

TEST_F(Areas, LocateContainingSeesTheBlanksThatFillTheField) {
  MakeTable("t", {"ab", "abc"});
  // "b " lies in the stored text of neither, but in the filled field of "ab".
  EXPECT_TRUE(areas_.LocateContaining("K", "b "));
  EXPECT_EQ(areas_.RECNO(), 1u);
  // A needle wider than the field is contained in no record.
  EXPECT_FALSE(areas_.LocateContaining("K", "abc        "));
}

TEST_F(Areas, DeleteAllAndPackLeavesAnEmptyFile) {
  files_.FERASE("temp.dbf");
  areas_.DBCREATE("temp");
  for (int i = 0; i < 300; ++i) {
    areas_.DBAPPEND();
    areas_.Store("FIELD_NAME", "f" + std::to_string(i));
  }
  areas_.DBEVAL([&] { areas_.DBDELETE(); });
  EXPECT_TRUE(areas_.AtEnd());
  areas_.DBPACK();
  EXPECT_TRUE(areas_.AtEnd());
  EXPECT_EQ(areas_.RECCOUNT(), 0u);
  areas_.DBCLOSEALL();
  EXPECT_EQ(ReadFile("temp.dbf").size(), 32u + 4 * 32 + 2 + 1);
}

TEST_F(Areas, EvalWithAConditionAndDeletedRecordsStayVisible) {
  MakeTable("t", {"a", "b", "a", "c"});
  areas_.DBGOTOP();
  areas_.DBSKIP(1);
  areas_.DBDELETE();
  int visited = 0;
  areas_.DBEVAL([&] { ++visited; });
  EXPECT_EQ(visited, 4);
  areas_.DBEVAL([&] { areas_.Store("K", "A"); }, [&] { return K() == "a"; });
  std::string seen;
  areas_.DBEVAL([&] { seen += K() + (areas_.Deleted() ? "*" : "") + ","; });
  EXPECT_EQ(seen, "A,b*,A,c,");
}

TEST_F(Areas, CopyKeepsEveryRecordAndItsDeletionFlag) {
  MakeTable("inv", {"1", "2", "3", "4", "5"});
  areas_.DBSKIP(1);
  areas_.DBDELETE();
  areas_.DBCOPY("copy");
  EXPECT_TRUE(areas_.AtEnd());
  EXPECT_EQ(areas_.current_area(), 1);
  areas_.DBUSEAREA("copy");
  EXPECT_EQ(areas_.RECCOUNT(), 5u);
  areas_.DBSKIP(1);
  EXPECT_TRUE(areas_.Deleted());
  EXPECT_EQ(K(), "2");
}

TEST_F(Areas, SelectAndCloseAll) {
  MakeTable("t", {"a"});
  areas_.DBCLOSEALL();
  areas_.DBSELECTAREA(" 2x");
  EXPECT_EQ(areas_.current_area(), 2);
  EXPECT_FALSE(areas_.Used());
  EXPECT_TRUE(areas_.AtEnd());
  areas_.DBUSEAREA("t");
  EXPECT_EQ(K(), "a");
  areas_.DBSELECTAREA("3");
  areas_.DBCLOSEALL();
  EXPECT_EQ(areas_.current_area(), 1);
  EXPECT_FALSE(areas_.Used());
}

TEST_F(Areas, NumbersTooWideAreStoredAsAsterisksAndReported) {
  files_.FERASE("temp.dbf");
  areas_.DBCREATE("temp");
  areas_.DBAPPEND();
  areas_.Store("FIELD_LEN", text::Number(1000));
  EXPECT_EQ(areas_.Field("FIELD_LEN"), "***");
  ASSERT_EQ(op_.errors.size(), 1u);
  EXPECT_EQ(text::MessageLine(op_.errors[0]), "Error STORE/103  Data width error: FIELD_LEN");
  EXPECT_EQ(areas_.FieldNumber("FIELD_LEN").AsInteger(), 0);
}

// A record appended in one piece is the record DBAPPEND and a Store per
// value make, byte for byte, indexes included; and where a value asks the
// operator (a number too wide), the same error comes at the same field.
// (Errors the operator cannot pass over, such as a field that does not
// exist, take the same way as that one.)
TEST_F(Areas, AppendRecordIsAppendThenStores) {
  using Value = std::variant<std::string_view, text::Number>;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string_view, Value>> values;
  };
  const Case cases[] = {
      {"text and number", {{"K", "abc"}, {"N", text::Number(15) / text::Number(10)}}},
      {"text cut at the width, a field twice", {{"K", "abcdefghijklmnop"}, {"K", "short"}}},
      {"a number too wide", {{"K", "x"}, {"N", text::Number(123456)}, {"K", "after"}}},
      {"a memo", {{"K", "y"}, {"M", "memo text"}}},
      {"one value", {{"N", text::Number(7)}}},
  };
  // The values of a case, as the list the calls take.
  auto with_list = [](const Case& c, const auto& use) {
    std::vector<FieldValue> list;
    for (const auto& [field, value] : c.values) list.push_back({field, value});
    switch (list.size()) {
      case 1:
        return use({list[0]});
      case 2:
        return use({list[0], list[1]});
      default:
        return use({list[0], list[1], list[2]});
    }
  };
  enum class Way { kStores, kWhole, kMadeElsewhere };
  std::vector<std::string> refused;  // the cases a maker leaves to AppendRecord
  auto table = [&](const char* name, Way way) {
    files_.FERASE("temp.dbf");
    areas_.DBCREATE("temp");
    schema::AppendDescriptorRows(
        areas_, {{"k", "c", 10, std::nullopt}, {"n", "n", 5, 2}, {"m", "m", 10, std::nullopt}});
    areas_.DBCREATE(name, "temp");
    areas_.DBCREATEINDEX(name, "K");
    // Made from a copy of the layout, as another thread makes rows, and
    // appended as they are; what it refuses goes the usual way.
    const RowMaker maker = areas_.MakerOfCurrent();
    for (const Case& c : cases) {
      if (way == Way::kMadeElsewhere) {
        std::string row;
        if (with_list(c,
                      [&](std::initializer_list<FieldValue> v) { return maker.Make(v, &row); })) {
          EXPECT_TRUE(areas_.AppendMade(maker, {row}));
        } else {
          refused.push_back(c.what);
          with_list(c, [&](std::initializer_list<FieldValue> v) { areas_.AppendRecord(v); });
        }
      } else if (way == Way::kWhole) {
        with_list(c, [&](std::initializer_list<FieldValue> v) { areas_.AppendRecord(v); });
      } else {
        areas_.DBAPPEND();
        for (const auto& [field, value] : c.values) {
          std::visit([&, f = field](const auto& v) { areas_.Store(f, v); }, value);
        }
      }
    }
    areas_.DBCLOSEALL();
    std::vector<std::string> errors;
    for (const text::RunError& error : op_.errors) errors.push_back(text::MessageLine(error));
    op_.errors.clear();
    return errors;
  };
  const std::vector<std::string> by_stores = table("stores", Way::kStores);
  ASSERT_EQ(by_stores.size(), 1u);
  EXPECT_EQ(by_stores[0], "Error STORE/103  Data width error: N");
  for (const char* name : {"whole", "made"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(table(name, name[0] == 'w' ? Way::kWhole : Way::kMadeElsewhere), by_stores);
    const std::string base(name);
    EXPECT_EQ(ReadFile(base + ".dbf"), ReadFile("stores.dbf"));
    EXPECT_EQ(ReadFile(base + ".dbt"), ReadFile("stores.dbt"));
    EXPECT_EQ(ReadFile(base + ".ntx"), ReadFile("stores.ntx"));
  }
  EXPECT_EQ(refused, (std::vector<std::string>{"a number too wide", "a memo"}));
}

// Rows made for one layout are not appended to a table of another.
TEST_F(Areas, RowsMadeForAnotherLayoutAreNotAppended) {
  auto create = [&](const char* name, int width) {
    files_.FERASE("temp.dbf");
    areas_.DBCREATE("temp");
    schema::AppendDescriptorRows(areas_, {{"k", "c", width, std::nullopt}});
    areas_.DBCREATE(name, "temp");
  };
  create("a", 10);
  const RowMaker of_a = areas_.MakerOfCurrent();
  std::string row;
  ASSERT_TRUE(of_a.Make({{"K", "x"}}, &row));
  EXPECT_TRUE(areas_.AppendMade(of_a, {row, row}));
  EXPECT_EQ(areas_.RECCOUNT(), 2u);
  create("b", 12);
  EXPECT_FALSE(areas_.AppendMade(of_a, {row}));
  EXPECT_EQ(areas_.RECCOUNT(), 0u);
  EXPECT_FALSE(RowMaker().Make({{"K", "x"}}, &row));  // a maker of no table
  areas_.DBSELECTAREA(200);                           // an empty area
  EXPECT_FALSE(areas_.AppendMade(of_a, {row}));
}

TEST_F(Areas, ACreateErrorOffersRetry) {
  ::mkdir("t.dbf", 0755);  // a directory of the table's name cannot be created
  op_.retries = 1;
  MakeTable("t", {});
  ASSERT_GE(op_.errors.size(), 2u);  // retried once, then Default
  EXPECT_EQ(op_.errors[1].code, op_.errors[0].code);
  EXPECT_EQ(text::MessageLine(op_.errors[0]), "Error STORE/101  Create error: t.dbf");
  EXPECT_NE(op_.errors[0].os_error, 0);
  EXPECT_FALSE(areas_.Used());  // after Default the area stays empty
}

TEST_F(Areas, ImportSplitsAtCrLfOnly) {
  files_.FERASE("temp.dbf");
  areas_.DBCREATE("temp");
  schema::AppendDescriptorRows(areas_, schema::DataRows());
  areas_.DBCREATE("data", "temp");
  WriteFile("p.txt", std::string("a\r\nb\rc\nd\r\r\n\r\nlast\x1A", 18));
  areas_.DBSDF("p.txt");
  EXPECT_EQ(areas_.RECNO(), 4u);  // the last line appended
  std::vector<std::string> lines;
  areas_.DBEVAL([&] { lines.push_back(areas_.FieldTrimmed("LINE")); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b\rc\nd\r", "", "last"}));
  areas_.DBGOTOP();
  EXPECT_EQ(areas_.Field("LINE").size(), 7690u);
}

struct ImportCase {
  std::string file;
  std::vector<std::string> lines;
};

TEST_F(Areas, ImportWindowsAndTheEndOfFileMark) {
  const std::string long_line(8000, 'x');
  const std::string line_7693(7693, 'y');
  const ImportCase cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\n\x1A", {"a"}},
      {"x\x1A", {"x"}},
      {"x\r\n\x1A\x1A", {"x", "\x1A"}},
      {"x\x1A\x1A", {"x\x1A"}},
      {"", {}},
      {"\x1A", {}},
      {"\r\n", {""}},
      // Longer than the 7,694-byte window: cut to the field, continued to its CR LF.
      {long_line + "\r\nnext", {long_line.substr(0, 7690), "next"}},
      // The CR on the last byte of the window, its LF in the next block.
      {line_7693 + "\r\nnext", {line_7693.substr(0, 7690), "next"}},
      {std::string("n\0l\tz", 5), {std::string("n\0l\tz", 5)}},
  };
  files_.FERASE("temp.dbf");
  areas_.DBCREATE("temp");
  schema::AppendDescriptorRows(areas_, schema::DataRows());
  areas_.DBCREATE("data", "temp");
  for (const ImportCase& c : cases) {
    areas_.DBEVAL([&] { areas_.DBDELETE(); });
    areas_.DBPACK();
    WriteFile("p.txt", c.file);
    areas_.DBSDF("p.txt");
    std::vector<std::string> lines;
    areas_.DBEVAL([&] { lines.push_back(areas_.FieldTrimmed("LINE")); });
    EXPECT_EQ(lines, c.lines) << "file of " << c.file.size() << " bytes";
  }
}

TEST_F(Areas, ImportOfAMissingFileIsAnOpenError) {
  MakeTable("t", {});
  areas_.DBSDF("missing.txt");
  ASSERT_EQ(op_.errors.size(), 1u);
  EXPECT_EQ(text::MessageLine(op_.errors[0]), "Error STORE/102  Open error: missing.txt");
  EXPECT_EQ(areas_.RECCOUNT(), 0u);
}

TEST_F(Areas, IndexOrderSeekAndKeysThatMoveDuringATraversal) {
  MakeTable("t", {"n10", "n2", "n1", "n1", "n11"});
  areas_.DBCREATEINDEX("k", "k");
  std::string order;
  areas_.DBEVAL([&] { order += K() + "#" + std::to_string(areas_.RECNO()) + " "; });
  // Blanks fill the keys and sort below digits; equal keys by record number.
  EXPECT_EQ(order, "n1#3 n1#4 n10#1 n11#5 n2#2 ");
  EXPECT_TRUE(areas_.DBSEEK("n1"));
  EXPECT_EQ(areas_.RECNO(), 3u);
  EXPECT_TRUE(areas_.DBSEEK("n11"));
  EXPECT_EQ(areas_.RECNO(), 5u);
  EXPECT_FALSE(areas_.DBSEEK("n3"));
  EXPECT_TRUE(areas_.AtEnd());
  EXPECT_FALSE(areas_.BOF());
  areas_.DBSKIP(-1);  // back from past the end in index order
  EXPECT_EQ(K(), "n2");

  // Moving keys: the traversal goes on from each record's new place, so
  // the records between a key's new and old place are visited again.
  std::string visits;
  areas_.DBEVAL([&] {
    visits += K() + " ";
    if (K() == "n10") areas_.Store("K", "a");  // moves back to the front
    if (K() == "n1") areas_.Store("K", "n1");  // no change
  });
  EXPECT_EQ(visits, "n1 n1 n10 n1 n1 n11 n2 ");
  order.clear();
  areas_.DBEVAL([&] { order += K() + " "; });
  EXPECT_EQ(order, "a n1 n1 n11 n2 ");
}

TEST_F(Areas, UniqueIndexKeepsTheFirstRecordOfEachKey) {
  MakeTable("t", {"b", "a", "b", "a", "c"});
  settings_.unique = true;
  areas_.DBCREATEINDEX("u", "k");
  settings_.unique = false;
  std::string order;
  areas_.DBEVAL([&] { order += K() + std::to_string(areas_.RECNO()) + " "; });
  EXPECT_EQ(order, "a2 b1 c5 ");
  areas_.DBCLOSEALL();
  EXPECT_EQ(static_cast<uint8_t>(ReadFile("u.ntx")[278]), 1);
}

TEST_F(Areas, AppendedRecordsEnterTheIndexAndTheFileIsWrittenOnClose) {
  MakeTable("t", {"b"});
  areas_.DBCREATEINDEX("k", "K");
  areas_.DBAPPEND();
  areas_.Store("K", "a");
  EXPECT_TRUE(areas_.DBSEEK("a"));  // written back before the seek
  EXPECT_EQ(areas_.RECNO(), 2u);
  // Building it again keeps the same entries.
  areas_.DBAPPEND();
  areas_.Store("K", "a");
  areas_.DBCREATEINDEX("k", "k");
  std::string order;
  areas_.DBEVAL([&] { order += std::to_string(areas_.RECNO()); });
  EXPECT_EQ(order, "231");
  areas_.DBCLOSEALL();
  // Reopened from its file.
  areas_.DBUSEAREA("t");
  areas_.ORDLISTADD("k");
  order.clear();
  areas_.DBEVAL([&] { order += std::to_string(areas_.RECNO()); });
  EXPECT_EQ(order, "231");
  areas_.ORDLISTCLEAR();
  order.clear();
  areas_.DBEVAL([&] { order += std::to_string(areas_.RECNO()); });
  EXPECT_EQ(order, "123");
}

TEST_F(Areas, AnIndexOverAnEmptyTable) {
  MakeTable("t", {});
  areas_.DBCREATEINDEX("k", "k");
  EXPECT_TRUE(areas_.AtEnd());
  EXPECT_FALSE(areas_.DBSEEK("x"));
  EXPECT_TRUE(areas_.BOF());
  areas_.DBCLOSEALL();
  EXPECT_EQ(ReadFile("k.ntx").size(), 2048u);
}

}  // namespace
}  // namespace patdb::table

namespace patdb::table {
namespace {

TEST_F(Areas, AKeyMovedForwardIsVisitedAgainLater) {
  MakeTable("t", {"a", "b", "c"});
  areas_.DBCREATEINDEX("k", "k");
  std::string visits;
  areas_.DBEVAL([&] {
    visits += K();
    if (K() == "a") areas_.Store("K", "d");
  });
  EXPECT_EQ(visits, "abcd");
}

}  // namespace
}  // namespace patdb::table

namespace patdb::table {
namespace {

TEST_F(Areas, AnImportAfterAKeyChangeGoesOnFromTheImportedRecord) {
  // Writing back the changed key leaves the traversal a record to go on
  // with; the import moves the position, so that record no longer applies.
  MakeTable("t", {"b", "c"});
  areas_.DBCREATEINDEX("k", "k");
  areas_.Store("K", "a");  // record 1 stays first in the order
  WriteFile("line.txt", "z");
  areas_.DBSDF("line");
  ASSERT_EQ(areas_.RECNO(), 3u);
  EXPECT_EQ(K(), "z");
  areas_.DBSKIP(1);  // z is last in the order
  EXPECT_TRUE(areas_.AtEnd());
}

// Descriptor rows that make no valid field: the operator is told which,
// and no table is made.
TEST_F(Areas, DescriptorRowsThatMakeNoFieldAreArgumentErrors) {
  struct Row {
    const char* name;
    const char* type;
    int64_t width;
    int64_t decimals;
  };
  struct Case {
    Row row;
    const char* operand;
  };
  const Case cases[] = {
      {{"  ", "C", 10, 0}, "empty field name"}, {{"n", "N", 256, 0}, "field width of N"},
      {{"n", "n", 5, 6}, "field width of N"},   {{"wide", "c", 255, 256}, "field width of WIDE"},
      {{"d", "D", 8, 0}, "field type of D"},    {{"e", "", 8, 0}, "field type of E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    files_.FERASE("temp.dbf");
    files_.FERASE("bad.dbf");
    areas_.DBCREATE("temp");
    for (const Row& row : {Row{"first", "C", 1, 0}, c.row}) {
      areas_.DBAPPEND();
      areas_.Store("FIELD_NAME", row.name);
      areas_.Store("FIELD_TYPE", row.type);
      areas_.Store("FIELD_LEN", text::Number(row.width));
      areas_.Store("FIELD_DEC", text::Number(row.decimals));
    }
    EXPECT_THROW(areas_.DBCREATE("bad", "temp"), text::QuitRun);
    ASSERT_FALSE(op_.errors.empty());
    EXPECT_EQ(op_.errors.back().code, 107);
    EXPECT_EQ(op_.errors.back().operand, c.operand);
    EXPECT_FALSE(files_.FILE("bad.dbf"));
  }
}

TEST_F(Areas, DescriptorRowsInAnyCaseMakeTheirFields) {
  files_.FERASE("temp.dbf");
  areas_.DBCREATE("temp");
  schema::AppendDescriptorRows(areas_, {{"line", "c", 10, 30},
                                        {"a_long_field_name", "N", 12, 2},
                                        {"abstract", "m", 0, std::nullopt}});
  areas_.DBCREATE("made", "temp");
  std::vector<FieldDef> fields = areas_.Fields();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name, "LINE");
  EXPECT_EQ(fields[0].type, 'C');
  EXPECT_EQ(fields[0].width, 7690u);  // the decimals are the width's high byte
  EXPECT_EQ(fields[1].name, "A_LONG_FIE");
  EXPECT_EQ(fields[1].width, 12u);
  EXPECT_EQ(fields[1].decimals, 2u);
  EXPECT_EQ(fields[2].type, 'M');
  EXPECT_EQ(fields[2].width, 10u);
  EXPECT_TRUE(areas_.AtEnd());
  EXPECT_TRUE(areas_.BOF());
}

}  // namespace
}  // namespace patdb::table
