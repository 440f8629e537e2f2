// The number of threads changes nothing a run gives: over the end-to-end
// cases and over a generated corpus of a few hundred pages (with CR LF
// pages, numbers too wide for their fields, an empty page and a stale
// copy behind the last page), a run with -j 8 leaves every file, standard
// output, standard error and exit status exactly as a run with -j 1, and
// so does a run whose threads cannot all be started.  Over failing disks
// the two fail alike: the same exit status, the folder as it was, and the
// same message (for a disk that fills up, the same but for which copy met
// it first).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "run/run.h"
#include "run/run_state.h"
#include "support/faulty_file_system.h"
#include "support/scratch.h"
#include "support/table_dump.h"

namespace patdb::run {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

// Every file of a folder by name, with the date of last update in a
// table's header (bytes 1 to 3) blanked: two runs astride midnight differ
// there and nowhere else.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = ReadFile(entry.path());
    if (entry.path().extension() == ".dbf" && bytes.size() > 3) bytes.replace(1, 3, "---");
    if (entry.path().filename() == "patdb-run.txt") bytes = patdb::testing::WithoutRunTime(bytes);
    files[entry.path().filename()] = bytes;
  }
  return files;
}

// Names the files that differ between two folders.
std::string Differences(const std::map<std::string, std::string>& a,
                        const std::map<std::string, std::string>& b) {
  std::string report;
  for (const auto& [name, bytes] : a) {
    if (!b.count(name))
      report += name + " only with -j 1\n";
    else if (b.at(name) != bytes)
      report += name + " differs\n";
  }
  for (const auto& [name, bytes] : b) {
    if (!a.count(name)) report += name + " only with -j 8\n";
  }
  return report;
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Outcome {
  int status = -1;
  std::string out, errors;
  std::map<std::string, std::string> files;
};

// The program in a copy of `input`, with standard input from /dev/null.
Outcome RunProgram(const fs::path& input, const fs::path& folder, int jobs) {
  fs::remove_all(folder);
  fs::create_directories(folder.parent_path());
  fs::copy(input, folder, fs::copy_options::recursive);
  const std::string out = folder.string() + ".out", err = folder.string() + ".err";
  const std::string command = Quote(PATDB_BINARY) + " -j " + std::to_string(jobs) + " -C " +
                              Quote(folder.string()) + " </dev/null >" + Quote(out) + " 2>" +
                              Quote(err);
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = ReadFile(out);
  outcome.errors = ReadFile(err);
  outcome.files = Files(folder);
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

// Returns the -j 1 run's error output.
std::string ExpectSameRun(const fs::path& input, const fs::path& scratch) {
  const Outcome one = RunProgram(input, scratch / "j1", 1);
  const Outcome eight = RunProgram(input, scratch / "j8", 8);
  EXPECT_EQ(one.status, eight.status);
  EXPECT_TRUE(one.out == eight.out) << "standard output differs";
  EXPECT_EQ(one.errors, eight.errors);
  EXPECT_EQ(Differences(one.files, eight.files), "");
  return one.errors;
}

TEST(Jobs, EndToEndCasesAreTheSameOnEightThreads) {
  test_support::ScratchDir dir;
  for (const auto& entry :
       fs::directory_iterator(fs::path(PATDB_SOURCE_DIR) / "tests" / "e2e" / "cases")) {
    if (!fs::is_directory(entry.path() / "input")) continue;
    SCOPED_TRACE(entry.path().filename().string());
    ExpectSameRun(entry.path() / "input", fs::path(dir.path()) / "case");
  }
}

// The number of threads on the command line: a whole number from 1 on,
// in any of the usual spellings; anything else is a usage error (2) that
// touches nothing.
TEST(Jobs, CommandLine) {
  test_support::ScratchDir dir;
  struct Case {
    const char* args;
    int status;
  };
  for (const Case& c : {Case{"-j 3", 0}, Case{"-j3", 0}, Case{"--jobs 2", 0}, Case{"--jobs=16", 0},
                        Case{"-j 0", 2}, Case{"-j -1", 2}, Case{"-j x", 2}, Case{"--jobs=", 2},
                        Case{"-j 2x", 2}, Case{"-j", 2}, Case{"-j 99999999999", 2}}) {
    SCOPED_TRACE(c.args);
    const fs::path folder = fs::path(dir.path()) / "folder";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string command = Quote(PATDB_BINARY) + " --quiet " + c.args + " -C " +
                                Quote(folder.string()) + " </dev/null >/dev/null 2>" +
                                Quote(dir.path() + ".err");
    const int raw = std::system(command.c_str());
    EXPECT_EQ(raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
    const std::string errors = ReadFile(dir.path() + ".err");
    if (c.status == 2) {
      EXPECT_EQ(errors.rfind("patdb: ", 0), 0u) << errors;
      EXPECT_TRUE(fs::is_empty(folder)) << "a usage error wrote files";
    } else {
      EXPECT_EQ(errors, "");
      EXPECT_TRUE(fs::exists(folder / "ti.dbf"));
    }
  }
  fs::remove(dir.path() + ".err");
}

// A generated corpus, made odd in places.
fs::path MakeCorpus(const fs::path& folder, int pages) {
  const std::string command =
      Quote(PATDB_GEN_CORPUS) + " " + Quote(folder.string()) + " " + std::to_string(pages) + " 5";
  EXPECT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
  auto page = [&](int k) { return (folder / ("r" + std::to_string(k) + ".htm")).string(); };
  // Every third page with CR LF line ends.
  for (int k = 3; k <= pages; k += 3) {
    std::string text = ReadFile(page(k)), crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteFile(page(k), crlf);
  }
  // Issue years too wide for YEAR: a data width error each, in page order.
  const std::string wide =
      "<TITLE>United States Patent: 70000%d</TITLE>\nMay 5, 1234%d\na\nb\nc\nd\n"
      "<font size=\"+1\">A title</font>\n";
  for (int k : {17, 18, 111}) {
    std::string text = wide;
    text.replace(text.find("%d"), 2, std::to_string(k));
    text.replace(text.find("%d"), 2, std::to_string(k));
    WriteFile(page(k), text);
  }
  WriteFile(page(40), "");
  // A copy left by an earlier run behind the last page, and one that the
  // intake replaces.
  WriteFile((folder / ("r" + std::to_string(pages + 1) + ".txt")).string(),
            ReadFile(page(1)) + "\r\n");
  WriteFile((folder / "r2.txt").string(), "old");
  return folder;
}

TEST(Jobs, GeneratedCorpusIsTheSameOnEightThreads) {
  test_support::ScratchDir dir;
  const fs::path corpus = MakeCorpus(fs::path(dir.path()) / "corpus", 300);
  const std::string errors = ExpectSameRun(corpus, fs::path(dir.path()));
  // The odd pages did their part: three data width errors.
  size_t count = 0;
  for (size_t at = errors.find("Data width error: YEAR"); at != std::string::npos;
       at = errors.find("Data width error: YEAR", at + 1))
    ++count;
  EXPECT_EQ(count, 3u) << errors;
}

// --- Failing disks, in process over a faulty file system -----------------

struct InProcess {
  int status = -1;
  std::string out, errors;
  std::map<std::string, std::string> files;
  RunOutcome run;
};

// A whole run over a copy of `input`, with a faulty file system over its
// staged folder; unattended, or at a terminal when answers are given.
InProcess RunMain(const fs::path& input, const fs::path& folder, unsigned jobs,
                  const std::function<void(test_support::FaultyFileSystem&)>& plan,
                  const std::optional<std::string>& answers_given,
                  const ThreadStarter& start_thread = nullptr) {
  fs::remove_all(folder);
  fs::copy(input, folder, fs::copy_options::recursive);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  RunSetup setup;
  setup.jobs = jobs;
  setup.date = text::CalendarDate{2026, 12, 20};
  setup.start_thread = start_thread;
  RunOutcome run;
  setup.outcome = &run;
  setup.wrap_files = [&plan](text::FileSystem& staged) {
    auto faulty = std::make_shared<test_support::FaultyFileSystem>(staged);
    plan(*faulty);
    return faulty;
  };
  std::ostringstream out, errors;
  std::istringstream answers(answers_given.value_or(""));
  InProcess outcome;
  outcome.status = RunFolder(setup, out, errors, answers, answers_given.has_value());
  fs::current_path(previous);
  outcome.out = out.str();
  outcome.errors = errors.str();
  outcome.files = Files(folder);
  outcome.run = run;
  return outcome;
}

// The form of a failing run's own messages: its lines that begin with
// "patdb: ", the file that could not be written as "#".  (Which file of
// several in flight meets a full disk first depends on timing, and so do
// the messages of the pages committed before it.)
std::string Form(const std::string& errors) {
  std::string form;
  std::istringstream lines(errors);
  const std::string head = "patdb: could not write ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("patdb: ", 0) != 0) continue;
    if (line.rfind(head, 0) == 0)
      line.replace(head.size(), line.find(':', head.size()) - head.size(), "#");
    form += line + "\n";
  }
  return form;
}

// Where something fails, the run fails alike on any number of threads:
// the same exit status, the folder as it was, and the same message; for a
// disk that fills up, the same message but for which copy met the full
// disk first.  Where nothing fails, the run is the same in every byte.
TEST(Jobs, FailingDiskIsTheSameOnEightThreads) {
  test_support::ScratchDir dir;
  const fs::path corpus = MakeCorpus(fs::path(dir.path()) / "corpus", 40);
  uint64_t total = 0;  // about what a run writes: the pages' copies and more
  for (const auto& entry : fs::directory_iterator(corpus)) total += fs::file_size(entry.path());

  using Plan = std::function<void(test_support::FaultyFileSystem&)>;
  struct Case {
    std::string what;
    Plan plan;
    std::optional<std::string> answers = std::nullopt;  // at a terminal
    bool fails = true;
  };
  std::vector<Case> plans = {
      {"a copy cannot be created", [](auto& f) { f.FailCreate("r5.txt", EACCES); }},
      {"a page cannot be opened", [](auto& f) { f.FailOpen("r7.htm", EIO); }, std::nullopt, false},
      {"a page cannot be read", [](auto& f) { f.FailReads("r8.htm", EIO); }, std::nullopt, false},
      {"an old copy cannot be erased", [](auto& f) { f.FailRemove("r2.txt", EBUSY); }, std::nullopt,
       false},
      {"a table cannot be created", [](auto& f) { f.FailCreate("inv.dbf", EACCES); }},
      {"an index cannot be created", [](auto& f) { f.FailCreate("nr.ntx", EACCES); }},
      // Eight threads copy pages ahead of the data width errors of pages
      // 17 and 18: their messages come once, before the failure.
      {"a copy after the data width errors cannot be created",
       [](auto& f) { f.FailCreate("r20.txt", EACCES); }},
      {"every copy cannot be created",
       [](auto& f) {
         for (int k = 1; k <= 40; ++k) f.FailCreate("r" + std::to_string(k) + ".txt", EACCES);
       }},
      // The copy left behind the last page cannot be opened: unattended
      // the run quits there; at a terminal the operator takes the default
      // for the numbers too wide of pages 17 and 18, then retries, or
      // takes an empty page.
      {"a copy left behind cannot be opened", [](auto& f) { f.FailOpen("r41.txt", EIO); }},
      {"a copy left behind opens on retry", [](auto& f) { f.FailOpen("r41.txt", EIO, 2); },
       "d\nd\nr\nr\n", false},
      {"a copy left behind is taken as empty", [](auto& f) { f.FailOpen("r41.txt", EIO); },
       "d\nd\nd\n", false},
  };
  for (double share : {0.01, 0.2, 0.5, 0.9, 1.1}) {
    const auto budget = static_cast<uint64_t>(share * static_cast<double>(total));
    plans.push_back({"the disk fills after " + std::to_string(budget) + " bytes (share " +
                         std::to_string(share) + ")",
                     [budget](auto& f) { f.SetWriteBudget(budget); }});
  }
  const std::map<std::string, std::string> before = Files(corpus);
  for (const auto& [what, plan, answers, fails] : plans) {
    SCOPED_TRACE(what);
    const InProcess one = RunMain(corpus, fs::path(dir.path()) / "j1", 1, plan, answers);
    const InProcess eight = RunMain(corpus, fs::path(dir.path()) / "j8", 8, plan, answers);
    EXPECT_EQ(one.status, eight.status);
    EXPECT_EQ(one.status, fails ? 1 : 0) << one.errors;
    EXPECT_TRUE(one.out == eight.out) << "standard output differs";
    EXPECT_EQ(Differences(one.files, eight.files), "");
    if (what.find("left behind") != std::string::npos) {
      EXPECT_NE(one.errors.find("Open error: r41.txt"), std::string::npos) << one.errors;
    }
    if (fails) {
      EXPECT_EQ(Differences(before, one.files), "");
      EXPECT_NE(one.errors.find("the previous files in . are unchanged\n"), std::string::npos)
          << one.errors;
    }
    if (what == "a copy cannot be created") {
      // The run's record of it, the same on any number of threads.
      for (const InProcess* run : {&one, &eight}) {
        EXPECT_EQ(run->run.failure, "could not write r5.txt: create error (Permission denied)");
        EXPECT_EQ(run->run.failure_page, 5);
        EXPECT_EQ(run->run.pages_parsed, 4);
      }
    }
    if (what.rfind("the disk fills", 0) == 0) {
      EXPECT_NE(one.errors.find(": the disk is full\n"), std::string::npos) << one.errors;
      EXPECT_EQ(Form(one.errors), Form(eight.errors));
    } else {
      EXPECT_EQ(one.errors, eight.errors);
    }
  }
}

// A run whose threads cannot all be started (a process or memory limit)
// goes on with those that could, down to the calling thread alone, and
// gives the same run.
TEST(Jobs, ThreadsThatCannotStartGiveTheSameRun) {
  test_support::ScratchDir dir;
  const fs::path corpus = MakeCorpus(fs::path(dir.path()) / "corpus", 40);
  const auto nothing = [](test_support::FaultyFileSystem&) {};
  const InProcess one = RunMain(corpus, fs::path(dir.path()) / "j1", 1, nothing, std::nullopt);
  EXPECT_EQ(one.status, 0) << one.errors;
  EXPECT_EQ(one.run.threads, 1u);
  // What the run did: 40 pages copied, and the copy behind them read too.
  EXPECT_EQ(one.run.pages_found, 40);
  EXPECT_EQ(one.run.pages_copied, 40);
  EXPECT_EQ(one.run.pages_parsed, 41);
  EXPECT_EQ(one.run.failure, "");
  for (unsigned startable : {0u, 2u}) {
    SCOPED_TRACE(std::to_string(startable) + " threads start");
    unsigned tried = 0;
    const ThreadStarter start = [&](std::function<void()> body) {
      if (tried++ >= startable) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      return std::thread(std::move(body));
    };
    const InProcess eight =
        RunMain(corpus, fs::path(dir.path()) / "j8", 8, nothing, std::nullopt, start);
    EXPECT_EQ(eight.run.threads, startable + 1);
    EXPECT_EQ(one.status, eight.status);
    EXPECT_EQ(one.errors, eight.errors);
    EXPECT_TRUE(one.out == eight.out) << "standard output differs";
    EXPECT_EQ(Differences(one.files, eight.files), "");
  }
}

// --- Indexes sorted in pieces ------------------------------------------------

// A run over a copy of `input` whose indexes written at once sort in
// `sort_memory` bytes, with a faulty file system over its staged folder.
InProcess RunSorting(const fs::path& input, const fs::path& folder,
                     std::optional<size_t> sort_memory,
                     const std::function<void(test_support::FaultyFileSystem&)>& plan) {
  fs::remove_all(folder);
  fs::copy(input, folder, fs::copy_options::recursive);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  RunSetup setup;
  setup.date = text::CalendarDate{2026, 12, 20};
  setup.sort_memory = sort_memory;
  setup.wrap_files = [&plan](text::FileSystem& staged) {
    auto faulty = std::make_shared<test_support::FaultyFileSystem>(staged);
    plan(*faulty);
    return faulty;
  };
  std::ostringstream out, errors;
  std::istringstream answers;
  InProcess outcome;
  outcome.status = RunFolder(setup, out, errors, answers, false);
  fs::current_path(previous);
  outcome.out = out.str();
  outcome.errors = errors.str();
  outcome.files = Files(folder);
  return outcome;
}

// The indexes that are outputs (nr, city2 and word) sort their keys in
// pieces through scratch files once the keys pass the memory given.  With
// room for one key, every record is a piece of its own: the files are the
// same in every byte as when everything fits.
TEST(BoundedSort, IndexesSortedInPiecesAreTheSame) {
  test_support::ScratchDir dir;
  std::vector<fs::path> inputs = {MakeCorpus(fs::path(dir.path()) / "corpus", 300)};
  for (const auto& entry :
       fs::directory_iterator(fs::path(PATDB_SOURCE_DIR) / "tests" / "e2e" / "cases")) {
    if (fs::is_directory(entry.path() / "input")) inputs.push_back(entry.path() / "input");
  }
  const auto nothing = [](test_support::FaultyFileSystem&) {};
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    const InProcess whole =
        RunSorting(input, fs::path(dir.path()) / "whole", std::nullopt, nothing);
    const InProcess pieces = RunSorting(input, fs::path(dir.path()) / "pieces", 1, nothing);
    EXPECT_EQ(whole.status, 0) << whole.errors;
    EXPECT_EQ(pieces.status, whole.status);
    EXPECT_TRUE(pieces.out == whole.out) << "standard output differs";
    EXPECT_EQ(pieces.errors, whole.errors);
    EXPECT_EQ(Differences(whole.files, pieces.files), "");
  }
}

// A scratch file that cannot be read back fails the run like a file that
// cannot be written, under the index's name, and leaves the folder as it
// was.
TEST(BoundedSort, ScratchFileThatFailsEndsTheRun) {
  test_support::ScratchDir dir;
  const fs::path corpus = MakeCorpus(fs::path(dir.path()) / "corpus", 40);
  const std::map<std::string, std::string> before = Files(corpus);
  const InProcess run = RunSorting(
      corpus, fs::path(dir.path()) / "run", 1,
      [](test_support::FaultyFileSystem& faulty) { faulty.FailReads("city2.ntx", EIO); });
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("patdb: could not write city2.ntx: "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("the previous files in"), std::string::npos) << run.errors;
  EXPECT_EQ(Differences(before, run.files), "");
}

}  // namespace
}  // namespace patdb::run
