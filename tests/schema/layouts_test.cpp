/*
 * Sets up tables in a scratch folder and checks the bytes that reach the disk, not only what the
 * work areas report. Descriptors turns the header of a table file into one line of text, which is
 * compared with the expected layout. The work areas are closed before their files are read back.
 * The rows of temp.dbf are checked too, since they hold the field list of the table created last.
 */
#include "schema/layouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/scratch.h"

namespace patdb::schema {
namespace {

using test_support::ReadFile;

// The expected header of one file. In the list below the version is 0x83 for tables with a memo
// field (type M) and 0x03 for the others.
struct Layout {
  const char* file;
  uint8_t version;
  const char* fields;  // NAME TYPE WIDTH DEC, one per field
};

// Field descriptors are 32 bytes each and follow the 32-byte file header; the byte 0x0D ends them.
// Bytes too short for a full descriptor end the loop as well.
std::string Descriptors(const std::string& bytes) {
  std::string out;
  for (size_t at = 32; at + 32 <= bytes.size() && bytes[at] != 0x0D; at += 32) {
    // The name fills 11 bytes padded with zeros, and c_str() cuts it at the first zero.
    std::string name = bytes.substr(at, 11).c_str();
    uint32_t width = static_cast<uint8_t>(bytes[at + 16]);
    uint32_t dec = static_cast<uint8_t>(bytes[at + 17]);
    // A character field may be wider than 255, with the decimals byte as the high byte of its
    // width: LINE has 10 and 30, so 10 + 256 * 30 = 7690.
    if (bytes[at + 11] == 'C') {
      width += 256 * dec;
      dec = 0;
    }
    out +=
        name + " " + bytes[at + 11] + " " + std::to_string(width) + " " + std::to_string(dec) + ";";
  }
  return out;
}

TEST(Layouts, SetUpLeavesTheTablesOfTheParsingPhaseWithTheirLayouts) {
  test_support::ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  text::Settings settings;
  test_support::RecordingOperator op;
  text::TextFiles files(*fs);
  {
    table::WorkAreas areas(*fs, settings, op);
    SetUpTables(areas, files);
    // Areas 1 to 7 hold data, ti, patref, litref, inv, ass and usclass.
    const char* expected[] = {"LINE", "NR", "NR", "NR", "NR", "NR", "NR"};
    // The data table has a single field, so there is no second name to check.
    const char* second[] = {nullptr, "PATNR", "PATNR", "REF", "INV", "ASS", "USCLASS"};
    for (int area = 1; area <= 7; ++area) {
      areas.DBSELECTAREA(area);
      ASSERT_TRUE(areas.Used()) << area;
      EXPECT_EQ(areas.Fields()[0].name, expected[area - 1]);
      if (second[area - 1]) {
        EXPECT_EQ(areas.Fields()[1].name, second[area - 1]);
      }
    }
    areas.DBCLOSEALL();
  }
  EXPECT_TRUE(op.errors.empty());
  const Layout layouts[] = {
      {"data.dbf", 0x03, "LINE C 7690 0;"},
      {"ti.dbf", 0x83,
       "NR C 10 0;PATNR C 25 0;TI C 254 0;YEAR N 4 0;DATE C 40 0;ABS M 10 0;APPLNR C 10 0;"
       "FILED C 18 0;INTCLASS C 254 0;FIELDS C 254 0;PRIMEX C 50 0;ASSEX C 50 0;"
       "ATTORN C 80 0;TC N 5 0;NRINV N 3 0;NRASS N 3 0;"},
      {"patref.dbf", 0x03, "NR C 10 0;PATNR C 25 0;DATE C 30 0;NAME C 50 0;US C 1 0;REFNR N 10 0;"},
      {"litref.dbf", 0x83, "NR C 10 0;REF C 254 0;FULLREF M 10 0;REFNR N 10 0;"},
      {"inv.dbf", 0x03, "NR C 10 0;INV C 160 0;INVNR N 3 0;CITY C 60 0;STATE C 2 0;COUNTRY C 2 0;"},
      {"ass.dbf", 0x03, "NR C 10 0;ASS C 160 0;ASSNR N 3 0;CITY C 60 0;STATE C 2 0;COUNTRY C 2 0;"},
      {"usclass.dbf", 0x03, "NR C 10 0;USCLASS C 60 0;CLASSNR N 3 0;"},
      {"temp.dbf", 0x03, "FIELD_NAME C 10 0;FIELD_TYPE C 1 0;FIELD_LEN N 3 0;FIELD_DEC N 3 0;"},
  };
  for (const Layout& layout : layouts) {
    std::string bytes = ReadFile(layout.file);
    ASSERT_GT(bytes.size(), 32u) << layout.file;
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), layout.version) << layout.file;
    EXPECT_EQ(Descriptors(bytes), layout.fields) << layout.file;
  }
  // The record length, low byte first: 0x1E0B is the 7690 bytes of LINE and one for the deletion
  // mark.
  EXPECT_EQ(ReadFile("data.dbf").substr(10, 2), std::string("\x0b\x1e", 2));  // 7691
  EXPECT_EQ(ReadFile("ti.dbt").size(), 512u);
  EXPECT_EQ(ReadFile("litref.dbt").size(), 512u);

  // The descriptor table holds usclass's rows; their unset decimals are
  // blank, never a written 0.
  std::string temp = ReadFile("temp.dbf");
  // The header of temp.dbf takes 32 bytes, four descriptors of 32 and two closing bytes, so the
  // first record is at 162. A record is 1 + 10 + 1 + 3 + 3 = 18 bytes.
  size_t first = 32 + 4 * 32 + 2;
  EXPECT_EQ(temp.substr(first, 18), " nr        c 10   ");
  EXPECT_EQ(temp.substr(first + 18 * 2, 18), " classnr   n  3   ");
}

TEST(Layouts, WordsIsMadeFromItsRowsAndTheirDecimals) {
  test_support::ScratchDir dir;
  auto fs = text::NewPosixFileSystem();
  text::Settings settings;
  test_support::RecordingOperator op;
  text::TextFiles files(*fs);
  {
    table::WorkAreas areas(*fs, settings, op);
    CreateFromRows(areas, files, "words", WordsRows());
    EXPECT_EQ(areas.RECCOUNT(), 0u);
    areas.DBCLOSEALL();
  }
  EXPECT_EQ(Descriptors(ReadFile("words.dbf")),
            "WORD C 80 0;VARNAME C 10 0;PATCOUNT N 6 0;WORDCOUNT N 6 0;FWORDCOUNT N 10 5;");
  std::string temp = ReadFile("temp.dbf");
  size_t first = 32 + 4 * 32 + 2;
  EXPECT_EQ(temp.substr(first, 18), " word      c 80   ");
  EXPECT_EQ(temp.substr(first + 18 * 2, 18), " patcount  n  6  0");
  // The name fills all ten places, so the type follows it without a blank.
  EXPECT_EQ(temp.substr(first + 18 * 4, 18), " fwordcountn 10  5");
  // Five records and one end byte: 162 + 90 + 1 = 253.
  EXPECT_EQ(temp.size(), first + 5 * 18 + 1);
}

}  // namespace
}  // namespace patdb::schema
