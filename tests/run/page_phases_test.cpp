#include "run/page_phases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "schema/areas.h"
#include "support/faulty_file_system.h"
#include "support/scratch.h"
#include "support/table_dump.h"

namespace patdb::run {
namespace {

using Lines = std::vector<std::string>;
using test_support::WriteFile;

std::string Text(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void WritePage(int k, const std::string& bytes) {
  WriteFile("r" + std::to_string(k) + ".txt", bytes);
}

// A page of the usual layout with n inventors and n assignees.
Lines PageWith(const std::string& patnr, int n) {
  Lines lines = {"<HTML><HEAD>",
                 "<TITLE>United States Patent: " + patnr + "</TITLE></HEAD>",
                 "<BODY>",
                 "<TD ALIGN=RIGHT>",
                 "     May 5, 2001",
                 "</TD>",
                 "<HR>",
                 "<BR>",
                 "<BR>",
                 "<font size=+1>Title " + patnr,
                 "</font><BR>",
                 ">Abstract<",
                 "<P>Abstract " + patnr,
                 "</P>",
                 "<TR><TD>Inventors:</TD><TD>"};
  std::string inventors = " ";
  for (int i = 1; i <= n; ++i) {
    inventors += std::string(i == 1 ? "<B>" : "<B>, ") + "Inv " + std::to_string(i) +
                 "</B> (Springfield, IL)";
  }
  lines.push_back(inventors + "</TD></TR>");
  lines.push_back("<TR><TD>Assignee:</TD>");
  lines.push_back("<TD>");
  lines.push_back("<BR>");
  for (int i = 1; i <= n; ++i) {
    lines.push_back("<B>Firm " + std::to_string(i) + "</B>");
    lines.push_back("<BR>");
  }
  lines.push_back("");
  lines.push_back("</BODY></HTML>");
  return lines;
}

// Every page through the page phases on `jobs` threads, over the tables
// of t; the number of pages parsed.
int64_t Pages(test_support::ParsingTables& t, text::FileSystem& fs, unsigned jobs = 1) {
  PageParts parts(fs, t.op, *t.areas);
  parts.jobs = jobs;
  PagesRead done;
  ReadPages(parts, &done);
  return done.parsed;
}

// Every table of the parsing phase, closed and read back without the store.
void ExpectTablesValid(test_support::ParsingTables& t) {
  t.areas->DBCLOSEALL();
  for (const char* table :
       {"ti.dbf", "inv.dbf", "ass.dbf", "patref.dbf", "litref.dbf", "usclass.dbf"}) {
    std::string dump = testing::DumpTable(table);
    EXPECT_EQ(dump.find("# problem"), std::string::npos) << table << "\n" << dump.substr(0, 2000);
  }
}

TEST(PageLoopTest, NoPageFile) {
  test_support::ParsingTables t;
  EXPECT_EQ(Pages(t, *t.fs), 0);
  EXPECT_EQ(t.areas->current_area(), schema::Area::kData);
  EXPECT_EQ(t.areas->RECCOUNT(), 0u);
  EXPECT_TRUE(t.Records(schema::Area::kTi).empty());
  EXPECT_FALSE(std::filesystem::exists("nr.ntx"));
}

// Pages are copied up to the first missing page; the copies an earlier
// run left behind them are parsed up to the first missing one, on any
// number of threads.  A page in the gap is neither copied nor parsed.
TEST(PageLoopTest, StaleTextFileIsParsedAndAGapEndsTheLoop) {
  for (unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(jobs) + " threads");
    test_support::ParsingTables t;
    for (int k = 1; k <= 3; ++k) {
      WriteFile("r" + std::to_string(k) + ".htm", Text(PageWith(std::to_string(100 + k), 1)));
    }
    WritePage(2, Text(PageWith("stale, replaced", 1)));
    WritePage(4, Text(PageWith("stale", 2)));
    WriteFile("r6.htm", Text(PageWith("after the gap", 1)));
    EXPECT_EQ(Pages(t, *t.fs, jobs), 4);
    std::vector<std::string> got;
    for (auto& r : t.Records(schema::Area::kTi))
      got.push_back(r["NR"] + " " + r["PATNR"] + " " + r["NRINV"]);
    EXPECT_EQ(got, (std::vector<std::string>{"n1 101 1", "n2 102 1", "n3 103 1", "n4 stale 2"}));
    EXPECT_FALSE(std::filesystem::exists("r6.txt"));
  }
}

// A copy that cannot be opened is an open error, as the line import
// made it: Retry opens it again; Default reads it as an empty page and
// the loop goes on.
TEST(PageLoopTest, CopyThatCannotBeOpened) {
  test_support::ParsingTables t;
  for (int k = 1; k <= 3; ++k) WritePage(k, Text(PageWith(std::to_string(100 + k), 1)));
  test_support::FaultyFileSystem fs;
  fs.FailOpen("r2.txt", EACCES, 1);
  fs.FailOpen("r3.txt", EACCES);
  t.op.retries = 1;
  EXPECT_EQ(Pages(t, fs), 3);
  ASSERT_EQ(t.op.errors.size(), 2u);
  for (const text::RunError& e : t.op.errors) {
    EXPECT_EQ(e.description, "Open error");
    EXPECT_EQ(e.os_error, EACCES);
  }
  EXPECT_EQ(t.op.errors[0].operand, "r2.txt");
  EXPECT_EQ(t.op.errors[1].operand, "r3.txt");
  std::vector<std::string> got;
  for (auto& r : t.Records(schema::Area::kTi)) got.push_back(r["NR"] + " " + r["PATNR"]);
  // r2 opened on the retry; r3 was read as an empty page.
  EXPECT_EQ(got, (std::vector<std::string>{"n1 101", "n2 102", "n3 "}));
}

// The seek after each rebuild finds the page's own record, not the one of
// a longer key that begins alike ("n1" and "n10"); every later store of
// the page goes there.
TEST(PageLoopTest, TwelvePagesStoreIntoTheirOwnRecords) {
  test_support::ParsingTables t;
  for (int k = 1; k <= 12; ++k) WritePage(k, Text(PageWith(std::to_string(k), k % 4 + 1)));
  EXPECT_EQ(Pages(t, *t.fs), 12);
  EXPECT_EQ(t.areas->current_area(), schema::Area::kData);
  EXPECT_EQ(t.areas->RECCOUNT(), 0u);  // data emptied by the last pass

  std::vector<std::map<std::string, std::string>> ti = t.Records(schema::Area::kTi);
  ASSERT_EQ(ti.size(), 12u);
  std::map<std::string, int> inv, ass;
  for (auto& r : t.Records(schema::Area::kInv)) ++inv[r["NR"]];
  for (auto& r : t.Records(schema::Area::kAss)) ++ass[r["NR"]];
  for (int k = 1; k <= 12; ++k) {
    auto& r = ti[k - 1];
    const std::string nr = "n" + std::to_string(k);
    const std::string n = std::to_string(k % 4 + 1);
    EXPECT_EQ(r["NR"], nr);
    EXPECT_EQ(r["PATNR"], std::to_string(k)) << nr;
    EXPECT_EQ(r["DATE"], "May 5, 2001") << nr;
    EXPECT_EQ(r["TI"], "Title " + std::to_string(k)) << nr;
    EXPECT_EQ(r["ABS"], "Abstract " + std::to_string(k)) << nr;
    EXPECT_EQ(r["NRINV"], n) << nr;
    EXPECT_EQ(r["NRASS"], n) << nr;
    EXPECT_EQ(std::to_string(inv[nr]), n) << nr;
    EXPECT_EQ(std::to_string(ass[nr]), n) << nr;
  }
  // ti stays ordered by nr: n1, n10, n11, n12, n2, ...
  t.areas->DBSELECTAREA(schema::Area::kTi);
  t.areas->DBGOTOP();
  EXPECT_EQ(t.areas->FieldTrimmed("NR"), "n1");
  t.areas->DBSKIP(1);
  EXPECT_EQ(t.areas->FieldTrimmed("NR"), "n10");
  ExpectTablesValid(t);
  EXPECT_TRUE(std::filesystem::exists("nr.ntx"));
}

TEST(PageLoopTest, EmptyPageAndPageWithoutMarkers) {
  test_support::ParsingTables t;
  WritePage(1, "");
  WritePage(2, Text({"just", "some", "text"}));
  WritePage(3, Text(PageWith("3", 1)));
  EXPECT_EQ(Pages(t, *t.fs), 3);
  auto ti = t.Records(schema::Area::kTi);
  ASSERT_EQ(ti.size(), 3u);
  EXPECT_EQ(ti[0]["NR"], "n1");
  EXPECT_EQ(ti[0]["PATNR"], "");
  EXPECT_EQ(ti[0]["YEAR"], "0");
  EXPECT_EQ(ti[0]["NRINV"], "");
  EXPECT_EQ(ti[1]["PATNR"], "");
  EXPECT_EQ(ti[1]["DATE"], "just");  // the fifth line from the end is the first
  // Nothing of the earlier pages reaches page 3.
  EXPECT_EQ(ti[2]["PATNR"], "3");
  EXPECT_EQ(t.Records(schema::Area::kInv).size(), 1u);
  ExpectTablesValid(t);
}

TEST(PageLoopTest, MarkersOnTheLastLine) {
  const char* markers[] = {"<TITLE>",
                           "font size=",
                           "</font>",
                           ">Abstract",
                           "</P>",
                           "Inventors:",
                           "Assignee:",
                           "Appl. No.:",
                           "Filed:",
                           "Current U.S. Class:",
                           "International Class:",
                           "Field of Search:",
                           "Primary Examiner",
                           "Assistant Examiner",
                           "Attorney",
                           "U.S. Patent Documents",
                           "Related U.S. Patent Documents",
                           "<a href=",
                           "Foreign Patent Documents",
                           "=left",
                           "Other References"};
  test_support::ParsingTables t;
  int k = 0;
  for (const char* marker : markers) {
    WritePage(++k, Text({"x", std::string("<B>") + marker + "</B>"}));
    WritePage(++k, std::string(marker));
  }
  EXPECT_EQ(Pages(t, *t.fs), k);
  EXPECT_EQ(t.Records(schema::Area::kTi).size(), static_cast<size_t>(k));
  EXPECT_TRUE(t.Records(schema::Area::kInv).empty());
  EXPECT_TRUE(t.Records(schema::Area::kAss).empty());
  ExpectTablesValid(t);
}

// Pages of arbitrary bytes, with and without the markers and the tags the
// blocks cut at: the run completes and the tables stay readable.
TEST(PageLoopTest, PagesOfAnyBytes) {
  const std::vector<std::string> pieces = {"<TITLE>",
                                           "font size=",
                                           "</font>",
                                           ">Abstract",
                                           "</P>",
                                           "Inventors:",
                                           "Assignee:",
                                           "Appl. No.:",
                                           "Filed:",
                                           "Current U.S. Class:",
                                           "International Class:",
                                           "Field of Search:",
                                           "Primary Examiner",
                                           "Assistant Examiner",
                                           "Attorney",
                                           "U.S. Patent Documents",
                                           "<a href=",
                                           "Foreign Patent Documents",
                                           "=left",
                                           "Other References",
                                           "<B>",
                                           "</B>",
                                           "<B>,",
                                           "<I>",
                                           "</I>",
                                           "</TD>",
                                           "</TR>",
                                           "<BR>",
                                           "(",
                                           ")",
                                           ",",
                                           ", ",
                                           ":",
                                           "<",
                                           ">",
                                           "\r\n",
                                           "\r\n\r\n",
                                           "N/A",
                                           "1234 ",
                                           "-",
                                           " ",
                                           "\t",
                                           "\xFF"};
  // Every byte value, and then all but 0x00 and 0x1A: the tables store
  // those bytes as they come, but a reader of the files cannot tell a
  // 0x1A inside a memo from the memo's end, nor a 0x00 from a C string's
  // end, so only the second round is checked for a spotless layout.
  for (bool every_byte : {true, false}) {
    SCOPED_TRACE(every_byte ? "every byte" : "without 0x00 and 0x1A");
    std::mt19937 random(20240611);
    test_support::ParsingTables t;
    const int kPages = 12;
    for (int k = 1; k <= kPages; ++k) {
      std::string bytes;
      const size_t size = 2000 + random() % 20000;
      while (bytes.size() < size) {
        if (k % 3 == 0 || random() % 3 == 0) {
          char c = static_cast<char>(random() % 256);
          if (!every_byte && (c == '\0' || c == '\x1A')) continue;
          bytes += c;
        } else {
          bytes += pieces[random() % pieces.size()];
        }
      }
      WritePage(k, bytes);
    }
    EXPECT_EQ(Pages(t, *t.fs), kPages);
    EXPECT_EQ(t.Records(schema::Area::kTi).size(), static_cast<size_t>(kPages));
    // Only the errors a page can cause.
    for (const auto& e : t.op.errors) EXPECT_EQ(e.description, "Data width error");
    if (every_byte) {
      // The layout holds; only the readers' limits above show.
      t.areas->DBCLOSEALL();
      for (const char* table :
           {"ti.dbf", "inv.dbf", "ass.dbf", "patref.dbf", "litref.dbf", "usclass.dbf"}) {
        std::istringstream dump(testing::DumpTable(table));
        for (std::string line; std::getline(dump, line);) {
          if (line.rfind("# problem:", 0) != 0) continue;
          EXPECT_TRUE(line.find("0x00 byte in a character field") != std::string::npos ||
                      line.find("memo") != std::string::npos ||
                      line.find("more") != std::string::npos)
              << table << ": " << line;
        }
      }
    } else {
      ExpectTablesValid(t);
    }
  }
}

// The saved pages of the shared folder, read by the same rules; they are
// never copied into the repository.
TEST(PageLoopTest, RealPages) {
  const std::filesystem::path folder = PATDB_SOURCE_DIR "/../shared/pages";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  std::vector<std::filesystem::path> pages;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".htm") pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  if (pages.empty()) GTEST_SKIP() << "no pages in " << folder;
  test_support::ParsingTables t;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::filesystem::copy_file(pages[i], "r" + std::to_string(i + 1) + ".htm");
  }
  EXPECT_EQ(Pages(t, *t.fs), static_cast<int64_t>(pages.size()));
  std::map<std::string, int> inv;
  std::map<std::string, int> last_assnr;
  for (auto& r : t.Records(schema::Area::kInv)) ++inv[r["NR"]];
  for (auto& r : t.Records(schema::Area::kAss)) last_assnr[r["NR"]] = std::stoi(r["ASSNR"]);
  auto ti = t.Records(schema::Area::kTi);
  ASSERT_EQ(ti.size(), pages.size());
  for (size_t i = 0; i < ti.size(); ++i) {
    auto& r = ti[i];
    const std::string name = pages[i].filename().string();
    EXPECT_EQ(r["NR"], "n" + std::to_string(i + 1)) << name;
    // Each inventor counted has its row; a page without the marker has
    // neither count nor rows.
    const int rows = inv[r["NR"]];
    if (r["NRINV"].empty()) {
      EXPECT_EQ(rows, 0) << name;
    } else {
      EXPECT_EQ(r["NRINV"], std::to_string(rows)) << name;
    }
    // Assignee groups are numbered within the count.
    if (last_assnr.count(r["NR"])) {
      EXPECT_LE(last_assnr[r["NR"]], std::stoi(r["NRASS"])) << name;
    }
  }
  EXPECT_TRUE(t.op.errors.empty());
  ExpectTablesValid(t);
}

}  // namespace
}  // namespace patdb::run
