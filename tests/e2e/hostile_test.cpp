// Hostile pages through the real program.  Whatever a page holds, the run
// must end by itself with exit status 0, leave tables and indexes whose
// bytes the independent reader accepts, keep its memory in proportion to
// the largest page, and leave the page as it was.  The program runs as a
// child process, so that a crash shows as a signal, a hang as the deadline
// passing, and its peak memory and CPU time can be measured.
//
// Where the hostile part lies outside what the blocks read (blank lines
// around the page, a line too long for a record), the tables must be
// exactly those of the page without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"
#include "support/table_dump.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PATDB_HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PATDB_HOSTILE_SANITIZED 1
#endif
#endif

namespace patdb {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test_support::ReadFile;
using test_support::WriteFile;
using testing::DumpIndex;
using testing::DumpTable;
using testing::DumpText;
using testing::EscapeBytes;
using testing::UnescapeBytes;

#ifdef PATDB_HOSTILE_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr int64_t kMiB = 1 << 20;
// Every record of data holds at most this much of its line.
constexpr size_t kLineWidth = 7690;

const fs::path kExamplePage = PATDB_SOURCE_DIR "/examples/pages/r1.htm";

// --- The program as a child -------------------------------------------

struct ChildRun {
  int exit_status = -1;  // -1 when it did not exit by itself
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
  double cpu_seconds = 0;
  // The child's peak resident memory.  A forked child starts with the
  // test's own memory, so this is an upper bound of the program's.
  long peak_kb = 0;
  std::string out, err;
};

// Runs the program in `folder` with standard input from /dev/null;
// standard output and error go to files beside the folder.  Past the
// deadline the child is killed.
ChildRun RunProgram(const fs::path& folder,
                    std::chrono::seconds deadline = std::chrono::seconds(300)) {
  const std::string dir = folder.string();
  const std::string out = dir + ".stdout", err = dir + ".stderr";
  const char* binary = PATDB_BINARY;
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // --quiet: these tests read standard error for the run's messages alone.
    ::execl(binary, binary, "--quiet", "-C", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ChildRun run;
  if (pid < 0) return run;
  const auto stop = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  struct rusage usage = {};
  while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > stop) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peak_kb = usage.ru_maxrss;
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// --- What a run leaves ----------------------------------------------------

// The size and a hash of a file, read in pieces (a page may be 200 MB).
std::pair<uint64_t, uint64_t> Fingerprint(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string chunk(kMiB, '\0');
  uint64_t size = 0, hash = 0;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    std::string_view piece(chunk.data(), static_cast<size_t>(in.gcount()));
    hash = hash * 1099511628211ull ^ std::hash<std::string_view>()(piece);
    size += piece.size();
  }
  return {size, hash};
}

std::map<std::string, std::pair<uint64_t, uint64_t>> Pages(const fs::path& folder) {
  std::map<std::string, std::pair<uint64_t, uint64_t>> pages;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".htm") pages[entry.path().filename()] = Fingerprint(entry);
  }
  return pages;
}

bool IsPageCopy(const std::string& name) {
  return name.size() > 5 && name[0] == 'r' && fs::path(name).extension() == ".txt" &&
         name.find_first_not_of("0123456789", 1) == name.size() - 4;
}

// Every output of a run as the independent reader renders it: tables and
// indexes as dumps (which carry a "# problem:" line for every byte off the
// layout), the lists as bytes.  Pages and their copies are left out.
std::map<std::string, std::string> Outputs(const fs::path& folder) {
  std::map<std::string, std::string> outputs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    const std::string ext = entry.path().extension();
    if (ext == ".htm" || ext == ".dbt" || IsPageCopy(name)) continue;
    if (ext == ".dbf") {
      outputs[name] = DumpTable(entry.path());
    } else if (ext == ".ntx") {
      outputs[name] = DumpIndex(entry.path());
    } else if (name == "patdb-run.txt") {
      outputs[name] = testing::WithoutRunTime(ReadFile(entry.path().string()));
    } else {
      outputs[name] = DumpText(entry.path());
    }
  }
  return outputs;
}

// The "# problem:" lines of all dumps, each with its file name.
std::string Problems(
    const std::map<std::string, std::string>& outputs,
    const std::function<bool(const std::string&, const std::string&)>& excused = nullptr) {
  std::string problems;
  for (const auto& [name, dump] : outputs) {
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("# problem:", 0) != 0 || (excused && excused(name, line))) continue;
      problems += name + ": " + line + "\n";
    }
  }
  return problems;
}

// The dump without the lines of one field (its value in every record).
std::string WithoutField(const std::string& dump, const std::string& field) {
  std::istringstream lines(dump);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  " + field + ": ", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

// What a field shows in a table dump, for each record in turn.
std::vector<std::string> DumpedValues(const std::string& dump, const std::string& field) {
  std::vector<std::string> values;
  std::istringstream lines(dump);
  const std::string head = "  " + field + ": ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(head, 0) == 0) values.push_back(line.substr(head.size()));
  }
  return values;
}

// The bytes of a text value from its dump form.
std::string Unshown(const std::string& shown) {
  if (shown.size() < 2 || shown.front() != '"') return shown;
  return UnescapeBytes(std::string_view(shown).substr(1, shown.size() - 2));
}

// The number of records a table dump reports.
int RecordCount(const std::string& dump) {
  std::string::size_type at = dump.find("# records ");
  return at == std::string::npos ? -1 : std::stoi(dump.substr(at + 10));
}

// --- Fixture ---------------------------------------------------------------

class HostilePage : public ::testing::Test {
 protected:
  fs::path Folder(const std::string& name) {
    fs::path folder = fs::path(dir_.path()) / name;
    fs::create_directories(folder);
    return folder;
  }

  struct Result {
    ChildRun run;
    std::map<std::string, std::string> outputs;  // as Outputs() gives them
  };

  // One run that must end as an ordinary run: exit status 0 and nothing
  // on standard error but data width errors, tables and indexes without
  // layout problems (but those `excused`), the pages unchanged.
  Result RunHostile(
      const fs::path& folder,
      const std::function<bool(const std::string&, const std::string&)>& excused = nullptr) {
    const auto pages = Pages(folder);
    ChildRun run = RunProgram(folder);
    EXPECT_FALSE(run.timed_out) << "the run hung";
    EXPECT_EQ(run.signal, 0) << "the run was killed by signal " << run.signal << "\n" << run.err;
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind("Error STORE/103  Data width error: ", 0), 0u) << line;
    }
    Result result{run, Outputs(folder)};
    EXPECT_EQ(Problems(result.outputs, excused), "");
    EXPECT_TRUE(Pages(folder) == pages) << "a page was changed by the run";
    std::printf("[  figures ] %s: %.2f s CPU, peak %ld KB\n",
                ::testing::UnitTest::GetInstance()->current_test_info()->name(), run.cpu_seconds,
                run.peak_kb);
    return result;
  }

  // The outputs of a run over the example page alone.
  std::map<std::string, std::string> PlainOutputs() {
    fs::path folder = Folder("plain");
    fs::copy_file(kExamplePage, folder / "r1.htm");
    ChildRun run = RunProgram(folder);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return Outputs(folder);
  }

  test_support::ScratchDir dir_;
};

const std::string kExample = ReadFile(kExamplePage);

// The example page with `extra` inserted in front of the first line that
// holds `marker` (at the end when no line does).
std::string InsertBefore(const std::string& page, const std::string& marker,
                         const std::string& extra) {
  std::string::size_type at = page.find(marker);
  if (at == std::string::npos) return page + extra;
  at = page.rfind('\n', at);
  at = at == std::string::npos ? 0 : at + 1;
  return page.substr(0, at) + extra + page.substr(at);
}

// Blank lines before and after the page lie outside every block: the
// tables are those of the page alone, and the million records of data
// cost memory in proportion to their bytes, not to the record width.
TEST_F(HostilePage, HalfAMillionEmptyLinesOnEachSide) {
  const auto plain = PlainOutputs();
  for (const std::string line_end : {"\n", "\r\n"}) {
    SCOPED_TRACE(line_end == "\n" ? "LF" : "CR LF");
    fs::path folder = Folder(line_end == "\n" ? "lf" : "crlf");
    std::string blanks;
    for (int i = 0; i < 500000; ++i) blanks += line_end;
    WriteFile((folder / "r1.htm").string(), blanks + kExample + blanks);
    auto [run, outputs] = RunHostile(folder);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(outputs == plain) << "blank lines changed what the page gives";
    EXPECT_LT(run.peak_kb, 256 * 1024) << "a million empty records took " << run.peak_kb << " KB";
  }
}

// A line of a megabyte is held to the first 7,690 bytes in data, so the
// markers behind that cut are not seen; the copy keeps the whole line.
TEST_F(HostilePage, MegabyteLineIsCutWhereTheRecordEnds) {
  const auto plain = PlainOutputs();
  fs::path folder = Folder("long");
  std::string long_line = std::string(kMiB, 'q') +
                          " <TITLE>X: 1</TITLE> font size= Inventors: Assignee: Filed: "
                          "Current U.S. Class: Other References\n";
  std::string page = InsertBefore(kExample, "<HTML>", long_line);
  WriteFile((folder / "r1.htm").string(), page);
  auto [run, outputs] = RunHostile(folder);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(outputs == plain) << "markers behind the record's end were read";
  EXPECT_NE(ReadFile((folder / "r1.txt").string()).find(std::string(kMiB, 'q') + " <TITLE>"),
            std::string::npos);
  EXPECT_LT(run.peak_kb, 256 * 1024);
}

// NUL and 0x1A are bytes like any other: they reach the copy, the fields
// and the memo unchanged (only a 0x1A that is the page's very last byte is
// dropped by the import).  The reader's complaints about a 0x00 in a
// character field and a 0x1A inside a memo are its own limits.
TEST_F(HostilePage, NulAndEndOfFileBytesAreKept) {
  const auto plain = PlainOutputs();
  // (The abstract first: the dump shows the title's 0x1A as "\x1A lid
  // for a", which the abstract's text would match.)
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"A lid for a", "A \x1A\0lid for a"s},      // the abstract (a memo)
      {"Hinged lid", "Hin\0ged\x1A lid"s},        // the title
      {"Park; Ji-Won", "Pa\0rk; Ji\x1A-Won"s},    // an inventor
      {"Cupworks Inc.", "Cup\x1Aworks\0 Inc."s},  // an assignee and a reference
  };
  std::string page = kExample;
  for (const auto& [from, to] : edits) {
    for (auto at = page.find(from); at != std::string::npos; at = page.find(from, at + to.size())) {
      page.replace(at, from.size(), to);
    }
  }
  page += "\0\x1A\0\x1A"s;
  fs::path folder = Folder("nul");
  WriteFile((folder / "r1.htm").string(), page);
  auto [run, dumps] = RunHostile(folder, [](const std::string& file, const std::string& line) {
    return line.find("0x00 byte in a character field") != std::string::npos ||
           (file == "ti.dbf" && line.find("memo") != std::string::npos);
  });
  EXPECT_EQ(run.err, "");

  // The copy: every LF now CR LF, every other byte as it was.
  std::string copy;
  for (char c : page) copy += c == '\n' ? "\r\n"s : std::string(1, c);
  EXPECT_TRUE(ReadFile((folder / "r1.txt").string()) == copy);

  // Every table as for the plain page, with the edited bytes in place.
  for (auto& [name, dump] : dumps) {
    std::string expected = plain.at(name);
    for (const auto& [from, to] : edits) {
      for (auto at = expected.find(EscapeBytes(from)); at != std::string::npos;
           at = expected.find(EscapeBytes(from), at + 1)) {
        expected.replace(at, EscapeBytes(from).size(), EscapeBytes(to));
      }
    }
    std::string got;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("# problem:", 0) != 0) got += line + "\n";
    }
    if (name == "ti.dbf") {
      expected = WithoutField(expected, "ABS");
      got = WithoutField(got, "ABS");
    }
    EXPECT_EQ(got, expected) << name;
  }
  // The memo holds the whole abstract, its end marks behind it.
  std::string abstract = Unshown(DumpedValues(plain.at("ti.dbf"), "ABS").at(0).substr(5));
  abstract.replace(0, 11, "A \x1A\0lid for a"s);
  EXPECT_NE(ReadFile((folder / "ti.dbt").string()).find(abstract + "\x1A\x1A"), std::string::npos);
}

// The inventors are read from the record, which holds the first 7,690
// bytes of their line: 2,000 inventors leave no "</TD>" in it, and a line
// without one lists no inventor (NRINV 0); the 190 that a record holds
// are all read.
TEST_F(HostilePage, ThousandsOfInventorsOnOneLine) {
  struct Case {
    int inventors;
    int recorded;
  };
  for (const Case& c : {Case{2000, 0}, Case{190, 190}}) {
    SCOPED_TRACE(std::to_string(c.inventors) + " inventors");
    std::string line = " ";
    for (int k = 1; k <= c.inventors; ++k) {
      char one[64];
      std::snprintf(one, sizeof one, "<B>%sName%04d; First</B> (City%04d, IL)", k > 1 ? ", " : "",
                    k, k);
      line += one;
    }
    line += "</TD></TR>";
    EXPECT_EQ(line.size() <= kLineWidth, c.recorded > 0) << line.size();
    std::string page = kExample;
    std::string::size_type at = page.find('\n', page.find("Inventors:")) + 1;
    page.replace(at, page.find('\n', at) - at, line);
    fs::path folder = Folder("inventors" + std::to_string(c.inventors));
    WriteFile((folder / "r1.htm").string(), page);
    const auto dumps = RunHostile(folder).outputs;
    EXPECT_EQ(DumpedValues(dumps.at("ti.dbf"), "NRINV"),
              std::vector<std::string>{std::to_string(c.recorded)});
    EXPECT_EQ(RecordCount(dumps.at("inv.dbf")), c.recorded);
    auto cities = DumpedValues(dumps.at("inv.dbf"), "CITY");
    if (c.recorded > 0) {
      EXPECT_EQ(DumpedValues(dumps.at("inv.dbf"), "INV").back(), "\"Name0190; First\"");
      EXPECT_EQ(cities.front(), "\"City0001\"");
      EXPECT_EQ(cities.back(), "\"City0190\"");
      EXPECT_EQ(RecordCount(dumps.at("words.dbf")), c.recorded);
    }
  }
}

// Every marker on the last line: each block finds its marker there, and
// what it reads below it is the blank record past the end.
TEST_F(HostilePage, EveryMarkerOnTheLastLine) {
  const std::string markers =
      "<TITLE> font size= </font> >Abstract </P> Inventors: Assignee: Appl. No.: Filed: "
      "Current U.S. Class: International Class: Field of Search: Primary Examiner Assistant "
      "Examiner Attorney U.S. Patent Documents <a href= Foreign Patent Documents =left Other "
      "References";
  for (const std::string& page : {markers, "just a line\nanother\n" + markers, markers + "\n"}) {
    SCOPED_TRACE(page.substr(0, 20));
    fs::path folder = Folder("last" + std::to_string(page.size()));
    WriteFile((folder / "r1.htm").string(), page);
    const auto dumps = RunHostile(folder).outputs;
    const std::map<std::string, int> counts = {
        {"ti.dbf", 1},     {"inv.dbf", 0},    {"ass.dbf", 0},  {"usclass.dbf", 1},
        {"patref.dbf", 0}, {"litref.dbf", 2}, {"words.dbf", 0}};
    for (const auto& [table, count] : counts)
      EXPECT_EQ(RecordCount(dumps.at(table)), count) << table;
    EXPECT_EQ(DumpedValues(dumps.at("ti.dbf"), "NRINV"), std::vector<std::string>{"0"});
    EXPECT_EQ(DumpedValues(dumps.at("ti.dbf"), "NRASS"), std::vector<std::string>{"0"});
    EXPECT_EQ(DumpedValues(dumps.at("ti.dbf"), "ABS"), std::vector<std::string>{"blank"});
    EXPECT_EQ(DumpedValues(dumps.at("usclass.dbf"), "USCLASS"), std::vector<std::string>{"\"\""});
    // The reference on the marker line goes on into the blank past the
    // end; the final one is empty.
    auto refs = DumpedValues(dumps.at("litref.dbf"), "REF");
    EXPECT_EQ(Unshown(refs.at(0)).substr(0, 10), "TLE> font ");
    EXPECT_EQ(refs.at(1), "\"\"");
  }
}

// Numbers too wide for their fields: a six-digit year, 1,500 US classes
// (CLASSNR is three digits wide) and 1,200 assignees (ASSNR and NRASS).
// Each is a data width error, answered Default unattended: one message
// on standard error, asterisks in the field, and the run goes on.
TEST_F(HostilePage, NumbersTooWideForTheirFields) {
  std::string page =
      "<TITLE>United States Patent: 7000001</TITLE>\nMay 5, 123456\na\nb\nc\nd\n"
      "<font size=\"+1\">Far too many of everything\n</font>\nCurrent U.S. Class:\n<TD><B>1</B>";
  for (int k = 2; k <= 1500; ++k) page += ";1";
  page += "</TD>\nAssignee:\n</TH>\n<TD>\n";
  for (int k = 1; k <= 1200; ++k) {
    page += "<B>Owner " + std::to_string(k) + "</B>\n (Springfield,\nIL)\n<BR>\n";
  }
  page += "\n</TD>\n";
  fs::path folder = Folder("wide");
  WriteFile((folder / "r1.htm").string(), page);
  auto [run, dumps] = RunHostile(folder);

  std::map<std::string, int> messages;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) ++messages[line.substr(line.rfind(' ') + 1)];
  EXPECT_EQ(messages, (std::map<std::string, int>{
                          {"YEAR", 1}, {"CLASSNR", 501}, {"ASSNR", 201}, {"NRASS", 1}}));
  EXPECT_EQ(DumpedValues(dumps.at("ti.dbf"), "YEAR"), std::vector<std::string>{"****"});
  EXPECT_EQ(DumpedValues(dumps.at("ti.dbf"), "NRASS"), std::vector<std::string>{"***"});
  EXPECT_EQ(RecordCount(dumps.at("usclass.dbf")), 1500);
  EXPECT_EQ(DumpedValues(dumps.at("usclass.dbf"), "CLASSNR").at(999), "***");
  EXPECT_EQ(RecordCount(dumps.at("ass.dbf")), 1200);
  EXPECT_EQ(DumpedValues(dumps.at("ass.dbf"), "ASSNR").at(998), "999");
}

// A page of 200 MB (40 MB under the sanitizers, which cost five times the
// CPU) whose abstract never seems to end: the abstract gathers nearly the
// whole page into one memo, and every block scans the whole of data.  The
// run must stay within a few seconds and a small multiple of the page in
// memory; everything but the abstract is as for the page alone.
// A page of nothing but line ends: each line costs a few bytes beyond
// its text, so the run's peak stays within about ten times the page above
// that of an empty page, and the tables are those of an empty page.  The
// sanitizers' shadow memory multiplies what the program itself holds.
TEST_F(HostilePage, PageOfLineEndsOnlyCostsAFewBytesALine) {
#if defined(__SANITIZE_THREAD__)
  constexpr int64_t kShadow = 8;
#elif defined(PATDB_HOSTILE_SANITIZED)
  constexpr int64_t kShadow = 3;
#else
  constexpr int64_t kShadow = 1;
#endif
  const int64_t size = (kSanitized ? 24 : 100) * kMiB;
  fs::path empty_folder = Folder("no_lines");
  WriteFile((empty_folder / "r1.htm").string(), "");
  const Result empty = RunHostile(empty_folder);
  fs::path folder = Folder("line_ends");
  WriteFile((folder / "r1.htm").string(), std::string(static_cast<size_t>(size), '\n'));
  auto [run, dumps] = RunHostile(folder);
  EXPECT_EQ(run.err, "");
  EXPECT_LT(run.peak_kb - empty.run.peak_kb, kShadow * 10 * size / 1024)
      << "a page of " << size / kMiB << " MB of line ends took " << run.peak_kb << " KB, an "
      << "empty page " << empty.run.peak_kb << " KB";
  EXPECT_TRUE(dumps == empty.outputs) << "line ends alone gave records";
}

TEST_F(HostilePage, HugePageWithAnEndlessAbstract) {
  const auto plain = PlainOutputs();
  const int64_t size = (kSanitized ? 40 : 200) * kMiB;
  const std::string filler = std::string(99, 'w');
  const std::string::size_type at = kExample.find("\n</P>");
  fs::path folder = Folder("huge");
  int64_t lines = 0;
  {
    std::ofstream out(folder / "r1.htm", std::ios::binary);
    out << kExample.substr(0, at);
    std::string block;
    for (int i = 0; i < 10000; ++i) block += "\n" + filler;
    for (int64_t written = 0; written + static_cast<int64_t>(block.size()) <= size;
         written += static_cast<int64_t>(block.size())) {
      out << block;
      lines += 10000;
    }
    out << kExample.substr(at);
  }
  auto [run, dumps] = RunHostile(folder);
  EXPECT_EQ(run.err, "");
  EXPECT_LT(run.peak_kb, (6 * size + (kSanitized ? 512 : 128) * kMiB) / 1024)
      << "a page of " << size / kMiB << " MB took " << run.peak_kb << " KB";

  for (const auto& [name, dump] : plain) {
    if (name == "ti.dbf") {
      EXPECT_EQ(WithoutField(dumps.at(name), "ABS"), WithoutField(dump, "ABS"));
    } else {
      EXPECT_TRUE(dumps.at(name) == dump) << name;
    }
  }
  // The abstract: the page's own, then each filler line behind one blank
  // (compared as the dump shows it: memo "...").
  const std::string own = DumpedValues(plain.at("ti.dbf"), "ABS").at(0);
  const std::string& ti = dumps.at("ti.dbf");
  const std::string::size_type from = ti.find("  ABS: ") + 7;
  const std::string_view abs(ti.data() + from, ti.find('\n', from) - from);
  EXPECT_EQ(abs.size(), own.size() + static_cast<size_t>(lines) * (1 + filler.size()));
  EXPECT_TRUE(abs.substr(0, own.size() - 1) == std::string_view(own).substr(0, own.size() - 1));
  EXPECT_TRUE(abs.substr(abs.size() - filler.size() - 2) == " " + filler + "\"");
  EXPECT_LT(run.cpu_seconds, 30);
}

// --- Repeatability ---------------------------------------------------------

// Every file of a folder, a table without its date bytes, the run's note
// without its time.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string bytes = ReadFile(entry.path());
    if (entry.path().extension() == ".dbf" && bytes.size() >= 4) bytes.replace(1, 3, "\0\0\0"s);
    if (entry.path().filename() == "patdb-run.txt") bytes = testing::WithoutRunTime(bytes);
    files[entry.path().filename()] = bytes;
  }
  return files;
}

void CopyExamplePages(const fs::path& folder, int pages) {
  for (int k = 1; k <= pages; ++k) {
    const std::string name = "r" + std::to_string(k) + ".htm";
    fs::copy_file(fs::path(PATDB_SOURCE_DIR "/examples/pages") / name, folder / name);
  }
}

class Repeatability : public HostilePage {};

// A run over the previous run's output gives the same files, byte for
// byte, as a run in a clean folder, and so does a run over the larger
// output of more pages once their pages and copies are gone (every
// table, memo, index and list is made anew, none is appended to).
TEST_F(Repeatability, RunOverEarlierOutputEqualsCleanRun) {
  fs::path clean = Folder("clean");
  CopyExamplePages(clean, 4);
  ASSERT_EQ(RunProgram(clean).exit_status, 0);
  const auto expected = Snapshot(clean);

  fs::path again = Folder("again");
  CopyExamplePages(again, 4);
  for (int round = 1; round <= 2; ++round) {
    ChildRun run = RunProgram(again);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(Snapshot(again) == expected) << "run " << round << " differs";
  }

  fs::path fewer = Folder("fewer");
  CopyExamplePages(fewer, 2);
  ASSERT_EQ(RunProgram(fewer).exit_status, 0);
  const auto two_pages = Snapshot(fewer);
  for (const char* name : {"r3.htm", "r3.txt", "r4.htm", "r4.txt"}) fs::remove(again / name);
  ChildRun run = RunProgram(again);
  EXPECT_EQ(run.exit_status, 0);
  const auto after = Snapshot(again);
  EXPECT_EQ(after.size(), two_pages.size());
  for (const auto& [name, bytes] : two_pages) {
    EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name << " differs";
  }
}

}  // namespace
}  // namespace patdb
