// Failing disks and folders.  A run that cannot write a file ends with
// exit status 1, names that file, and leaves the folder exactly as it was:
// it writes into a staging folder and puts its files in place only once
// it has completed.  A page that cannot be read is an empty page, and a
// page name that is no ordinary file ends the page sequence.  No run
// changes a page.
//
// Most cases run a whole run in process with a FaultyFileSystem between
// the run and its staged folder; the real failures (a read-only or full
// file system, a file size limit, a FIFO) run the program as a child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/file_system.h"
#include "files/forwarding.h"
#include "run/run.h"
#include "run/run_state.h"
#include "support/faulty_file_system.h"
#include "support/scratch.h"
#include "support/table_dump.h"

namespace patdb::run {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test_support::FaultyFileSystem;
using test_support::ReadFile;
using test_support::WriteFile;

const fs::path kExamplePages = PATDB_SOURCE_DIR "/examples/pages";
constexpr int kPages = 4;

// Every file the run may create, the page copies of the example pages
// included.
const std::vector<std::string> kOutputNames = {
    "r1.txt",    "r2.txt",      "r3.txt",     "r4.txt",      "temp.dbf",   "data.dbf",
    "ti.dbf",    "ti.dbt",      "patref.dbf", "litref.dbf",  "litref.dbt", "inv.dbf",
    "ass.dbf",   "usclass.dbf", "nr.ntx",     "list0.txt",   "list.txt",   "words.dbf",
    "temp2.dbf", "city2.ntx",   "temp.txt",   "cit_inv.txt", "word.ntx",   "patdb-run.txt"};

void CopyExamplePages(const fs::path& folder) {
  fs::create_directories(folder);
  for (int k = 1; k <= kPages; ++k) {
    const std::string name = "r" + std::to_string(k) + ".htm";
    fs::copy_file(kExamplePages / name, folder / name);
  }
}

// The working directory for a scope.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

struct Outcome {
  int status = -1;
  std::string errors;
};

// The date the in-process runs give their tables.
constexpr text::CalendarDate kDate{2026, 12, 20};

// One whole run in `folder` with `files` made over the staged folder (the
// POSIX view itself when not given), unattended unless answers are given.
Outcome RunMain(const fs::path& folder,
                std::function<std::shared_ptr<text::FileSystem>(text::FileSystem&)> files = {},
                std::optional<std::string> answers = std::nullopt, unsigned jobs = 1) {
  InFolder in(folder);
  std::ostringstream out, errors;
  std::istringstream input(answers.value_or(""));
  RunSetup setup;
  setup.date = kDate;
  setup.wrap_files = std::move(files);
  setup.jobs = jobs;
  Outcome outcome;
  outcome.status = RunFolder(setup, out, errors, input, answers.has_value());
  outcome.errors = errors.str();
  return outcome;
}

// A FaultyFileSystem over the staged folder, planned by `plan`, kept in
// *faulty for the test to look at afterwards.
std::function<std::shared_ptr<text::FileSystem>(text::FileSystem&)> Faulty(
    std::shared_ptr<FaultyFileSystem>* faulty, std::function<void(FaultyFileSystem&)> plan) {
  return [faulty, plan](text::FileSystem& staged) {
    *faulty = std::make_shared<FaultyFileSystem>(staged);
    plan(**faulty);
    return *faulty;
  };
}

// The program as a child in `folder`, standard input from /dev/null;
// with a file size limit when given.  Killed past the deadline.
Outcome RunProgram(const fs::path& folder, std::optional<rlim_t> file_size_limit = std::nullopt) {
  const std::string dir = folder.string();
  const std::string err = dir + ".stderr";
  const char* binary = PATDB_BINARY;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (file_size_limit) {
      // The program itself ignores SIGXFSZ, so that the write past the
      // limit fails with EFBIG as on a full disk.
      struct rlimit limit = {*file_size_limit, *file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    int in = ::open("/dev/null", O_RDWR);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || e < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(in, 1);
    ::dup2(e, 2);
    // --quiet: these tests read standard error for the run's messages alone.
    ::execl(binary, binary, "--quiet", "-C", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Outcome outcome;
  if (pid < 0) return outcome;
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > stop) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the run hung";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.errors = ReadFile(err);
  fs::remove(err);
  return outcome;
}

// Every file of a folder by name.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename()] = ReadFile(entry.path());
  }
  return files;
}

std::map<std::string, std::string> Pages(const fs::path& folder) {
  std::map<std::string, std::string> pages;
  for (const auto& [name, bytes] : Files(folder)) {
    if (fs::path(name).extension() == ".htm") pages[name] = bytes;
  }
  return pages;
}

// A table or index as the independent reader renders it, "" for any
// other file.  Its "# problem:" lines tell every byte off the layout, a
// memo file missing beside its table included.
std::string Dump(const fs::path& file) {
  if (file.extension() == ".dbf") return testing::DumpTable(file);
  if (file.extension() == ".ntx") return testing::DumpIndex(file);
  return "";
}

// Every file but the pages: tables and indexes as dumps (without their
// dates), the others as bytes.
std::map<std::string, std::string> Rendered(const fs::path& folder) {
  std::map<std::string, std::string> rendered;
  for (const auto& [name, bytes] : Files(folder)) {
    const std::string ext = fs::path(name).extension();
    if (ext == ".htm") continue;
    rendered[name] = ext == ".dbf" || ext == ".ntx" ? Dump(folder / name)
                     : name == "patdb-run.txt"      ? testing::WithoutRunTime(bytes)
                                                    : bytes;
  }
  return rendered;
}

std::string Problems(const fs::path& folder) {
  std::string problems;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::istringstream lines(Dump(entry.path()));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("# problem:", 0) == 0)
        problems += entry.path().filename().string() + ": " + line + "\n";
    }
  }
  return problems;
}

// What a failing run must leave: exit status 1; every file it could not
// write named; the folder exactly as it was before (`before`, the pages
// among it), without a staging folder; and a last line that says so.
void ExpectUnchanged(const fs::path& folder, const Outcome& outcome,
                     const std::map<std::string, std::string>& before) {
  EXPECT_EQ(outcome.status, 1) << outcome.errors;
  EXPECT_TRUE(Files(folder) == before) << "the folder changed\n" << outcome.errors;
  EXPECT_FALSE(fs::exists(folder / ".patdb-staging")) << outcome.errors;
  EXPECT_NE(outcome.errors.find("are unchanged\n"), std::string::npos) << outcome.errors;
  EXPECT_EQ(outcome.errors.find("removed"), std::string::npos) << outcome.errors;
}

class FailingDisk : public ::testing::Test {
 protected:
  FailingDisk() {
    CopyExamplePages(healthy_dir_);
    Outcome run = RunProgram(healthy_dir_);
    EXPECT_EQ(run.status, 0) << run.errors;
    healthy_ = Files(healthy_dir_);
    pages_ = Pages(healthy_dir_);
  }
  // A fresh folder holding the example pages.
  fs::path PagesFolder(const std::string& name) {
    fs::path folder = fs::path(dir_.path()) / name;
    fs::remove_all(folder);
    CopyExamplePages(folder);
    return folder;
  }
  // A fresh folder holding the files of a complete run over the first
  // three example pages, and the fourth page: what a failing run over it
  // must leave is exactly that.
  fs::path EarlierRunFolder(const std::string& name) {
    fs::path folder = PagesFolder(name);
    fs::path fourth = fs::path(dir_.path()) / "r4.htm.aside";
    fs::rename(folder / "r4.htm", fourth);
    Outcome earlier = RunMain(folder);
    EXPECT_EQ(earlier.status, 0) << earlier.errors;
    fs::rename(fourth, folder / "r4.htm");
    return folder;
  }

  test_support::ScratchDir dir_;
  fs::path healthy_dir_ = fs::path(dir_.path()) / "healthy";
  std::map<std::string, std::string> healthy_, pages_;
};

// --- A folder the run cannot write to -----------------------------------

// Creates that fail: the run quits at the first table, memo, index or
// echo file it cannot create, with the store's or the console's message,
// names the files it could not write, and leaves the files of the earlier
// run as they were.
TEST_F(FailingDisk, CreateFails) {
  struct Case {
    std::vector<std::string> failing;
    std::string message;
  };
  const Case cases[] = {
      {kOutputNames, "Error STORE/101  Create error: temp.dbf (DOS Error 13)"},
      {{"ti.dbt"}, "Error STORE/101  Create error: ti.dbt (DOS Error 13)"},
      {{"nr.ntx"}, "Error STORE/101  Create error: nr.ntx (DOS Error 13)"},
      {{"list0.txt"}, "Error TERM/2013  Create error: list0.txt (DOS Error 13)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing.size() > 1 ? "every create" : c.failing[0]);
    fs::path folder = EarlierRunFolder("create");
    const auto before = Files(folder);
    std::shared_ptr<FaultyFileSystem> files;
    Outcome run = RunMain(folder, Faulty(&files, [&](FaultyFileSystem& faulty) {
                            for (const std::string& name : c.failing)
                              faulty.FailCreate(name, EACCES);
                          }));
    EXPECT_NE(run.errors.find("\n" + c.message + "\nCalled from MAIN\n"), std::string::npos)
        << run.errors;
    ExpectUnchanged(folder, run, before);
    for (const std::string& name : c.failing) {
      if (files->create_calls(name) > 0) {
        EXPECT_NE(run.errors.find("patdb: could not write " + name + ": create error ("),
                  std::string::npos)
            << run.errors;
      }
    }
  }
}

// The same for real: a file system mounted read-only.  Not even the
// staging folder can be made, and the first line says so.
TEST_F(FailingDisk, ReadOnlyFileSystem) {
  fs::path folder = fs::path(dir_.path()) / "ro";
  fs::create_directories(folder);
  if (::mount("patdb-test", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  CopyExamplePages(folder);
  bool ro = ::mount("patdb-test", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
  if (ro) {
    Outcome run = RunProgram(folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "patdb: cannot write in " + folder.string() +
                              ": Read-only file system\npatdb: nothing was written\n");
    EXPECT_TRUE(Files(folder) == pages_);
  }
  ::umount2(folder.c_str(), MNT_DETACH);
  if (!ro) GTEST_SKIP() << "cannot remount read-only";
}

// --- Pages that cannot be read ------------------------------------------

// A page that cannot be opened or read is an empty page: its copy is
// empty, its ti record holds only its key, and the run goes on.
TEST_F(FailingDisk, UnreadablePageIsEmpty) {
  for (bool open_fails : {true, false}) {
    SCOPED_TRACE(open_fails ? "open fails" : "reads fail");
    fs::path folder = PagesFolder("unreadable");
    std::shared_ptr<FaultyFileSystem> files;
    Outcome run = RunMain(folder, Faulty(&files, [&](FaultyFileSystem& faulty) {
                            if (open_fails) {
                              faulty.FailOpen("r2.htm", EIO);
                            } else {
                              faulty.FailReads("r2.htm", EIO);
                            }
                          }));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(Problems(folder), "");
    auto left = Files(folder);
    EXPECT_EQ(left.at("r2.txt"), "");
    for (const char* copy : {"r1.txt", "r3.txt", "r4.txt"})
      EXPECT_TRUE(left.at(copy) == healthy_.at(copy));
    std::string ti = testing::DumpTable(folder / "ti.dbf");
    EXPECT_NE(ti.find("# records 4\n"), std::string::npos);
    EXPECT_NE(ti.find("record 2\n  NR: \"n2\"\n  PATNR: \"\"\n  TI: \"\"\n"), std::string::npos)
        << ti;
    EXPECT_EQ(testing::DumpTable(folder / "inv.dbf").find("\"n2\""), std::string::npos);
    EXPECT_TRUE(Pages(folder) == pages_);
  }
}

// A page name that is no ordinary file (a directory, a FIFO, a device)
// ends the page sequence there: the run is that of the pages before it,
// nothing waits on the FIFO, and the directory keeps what it holds.
TEST_F(FailingDisk, PageThatIsNoFileEndsThePages) {
  fs::path one = fs::path(dir_.path()) / "one";
  fs::create_directories(one);
  fs::copy_file(kExamplePages / "r1.htm", one / "r1.htm");
  ASSERT_EQ(RunProgram(one).status, 0);
  fs::path none = fs::path(dir_.path()) / "none";
  fs::create_directories(none);
  ASSERT_EQ(RunProgram(none).status, 0);

  struct Case {
    const char* kind;
    int page;  // the page number the odd name takes
  };
  for (const Case& c :
       {Case{"directory", 1}, Case{"directory", 2}, Case{"fifo", 1}, Case{"device", 1}}) {
    SCOPED_TRACE(std::string(c.kind) + " as page " + std::to_string(c.page));
    fs::path folder = PagesFolder("odd");
    const fs::path odd = folder / ("r" + std::to_string(c.page) + ".htm");
    fs::remove(odd);
    if (std::string(c.kind) == "directory") {
      fs::create_directory(odd);
      WriteFile((odd / "keep.txt").string(), "kept");
    } else if (std::string(c.kind) == "fifo") {
      ASSERT_EQ(::mkfifo(odd.c_str(), 0644), 0);
    } else {
      fs::create_symlink("/dev/zero", odd);
    }
    Outcome run = RunProgram(folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    // The files are those of a run over the pages before the odd one.
    EXPECT_TRUE(Rendered(folder) == Rendered(c.page == 1 ? none : one));
    if (std::string(c.kind) == "directory") {
      EXPECT_EQ(ReadFile(odd / "keep.txt"), "kept");
    }
    auto pages = pages_;
    pages.erase(odd.filename());
    EXPECT_TRUE(Pages(folder) == pages);
  }
}

// --- A disk that fills during the run -------------------------------------

// Passes everything to another file system and logs every write: the
// file, its size, and how many bytes the run had written before it.
class WriteLog final : public text::FileSystem {
 public:
  explicit WriteLog(text::FileSystem& inner) : inner_(&inner) {}
  struct Write {
    std::string name;
    uint64_t before, size;
  };
  const std::vector<Write>& writes() const { return writes_; }
  uint64_t total() const { return total_; }

  bool IsFile(std::string_view name) override { return inner_->IsFile(name); }
  std::unique_ptr<text::File> OpenRead(std::string_view name, text::Status* status) override {
    return Wrap(inner_->OpenRead(name, status));
  }
  std::unique_ptr<text::File> OpenReadWrite(std::string_view name, text::Status* status) override {
    return Wrap(inner_->OpenReadWrite(name, status));
  }
  std::unique_ptr<text::File> Create(std::string_view name, text::Status* status) override {
    return Wrap(inner_->Create(name, status));
  }
  text::Status Remove(std::string_view name) override { return inner_->Remove(name); }
  text::CalendarDate Today() override { return inner_->Today(); }

 private:
  class LoggedFile final : public files::ForwardingFile {
   public:
    LoggedFile(WriteLog* log, std::unique_ptr<text::File> inner)
        : ForwardingFile(std::move(inner)), log_(log) {}
    size_t Write(const void* bytes, size_t count) override {
      log_->Note(name(), count);
      return ForwardingFile::Write(bytes, count);
    }
    size_t WriteAt(uint64_t offset, const void* bytes, size_t count) override {
      log_->Note(name(), count);
      return ForwardingFile::WriteAt(offset, bytes, count);
    }

   private:
    WriteLog* log_;
  };

  std::unique_ptr<text::File> Wrap(std::unique_ptr<text::File> file) {
    if (!file) return nullptr;
    return std::make_unique<LoggedFile>(this, std::move(file));
  }
  void Note(const std::string& name, uint64_t size) {
    if (size == 0) return;
    writes_.push_back({name, total_, size});
    total_ += size;
  }

  text::FileSystem* inner_;
  std::vector<Write> writes_;
  uint64_t total_ = 0;
};

// A WriteLog over the staged folder, kept in *log.
std::function<std::shared_ptr<text::FileSystem>(text::FileSystem&)> Logged(
    std::shared_ptr<WriteLog>* log) {
  return [log](text::FileSystem& staged) {
    *log = std::make_shared<WriteLog>(staged);
    return *log;
  };
}

// The disk fills in the middle of the first and of the last write to
// each file the run writes: so in turn during the intake, the set-up and
// the filling of every table and memo file, every index build, every
// list.  From there on every write fails.  Whatever phase it hits, the
// run ends with 1 and leaves the files of the earlier run as they were.
TEST_F(FailingDisk, DiskFillsUp) {
  std::shared_ptr<WriteLog> log;
  ASSERT_EQ(RunMain(PagesFolder("log"), Logged(&log)).status, 0);
  std::map<uint64_t, std::string> budgets;  // budget -> the file it hits
  std::map<std::string, const WriteLog::Write*> first, last;
  for (const WriteLog::Write& write : log->writes()) {
    if (!first.count(write.name)) first[write.name] = &write;
    last[write.name] = &write;
  }
  for (const auto* ends : {&first, &last}) {
    for (const auto& [name, write] : *ends) budgets.emplace(write->before + write->size / 2, name);
  }
  EXPECT_EQ(first.size(), kOutputNames.size());

  for (const auto& [budget, target] : budgets) {
    SCOPED_TRACE("budget " + std::to_string(budget) + " (" + target + ")");
    fs::path folder = EarlierRunFolder("full");
    const auto before = Files(folder);
    std::shared_ptr<FaultyFileSystem> files;
    const uint64_t bytes = budget;
    Outcome run = RunMain(folder, Faulty(&files, [bytes](FaultyFileSystem& faulty) {
                            faulty.SetWriteBudget(bytes);
                          }));
    EXPECT_NE(run.errors.find("patdb: could not write " + target + ": the disk is full\n"),
              std::string::npos)
        << run.errors;
    ExpectUnchanged(folder, run, before);
  }
}

// A disk that fills for real: a small tmpfs, too small for the copies,
// for the tables, for the lists.
TEST_F(FailingDisk, SmallFileSystemFillsUp) {
  for (const char* size : {"40k", "64k", "96k"}) {
    SCOPED_TRACE(size);
    fs::path folder = fs::path(dir_.path()) / "small";
    fs::create_directories(folder);
    if (::mount("patdb-test", folder.c_str(), "tmpfs", 0, ("size="s + size).c_str()) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    CopyExamplePages(folder);
    Outcome run = RunProgram(folder);
    EXPECT_NE(run.errors.find(": the disk is full\n"), std::string::npos) << run.errors;
    ExpectUnchanged(folder, run, pages_);
    ::umount2(folder.c_str(), MNT_DETACH);
  }
}

// A file size limit: the first file that grows past it is named, and
// nothing of the run is left.
TEST_F(FailingDisk, FileSizeLimit) {
  constexpr rlim_t kLimit = 4096;
  fs::path folder = PagesFolder("limit");
  Outcome run = RunProgram(folder, kLimit);
  ExpectUnchanged(folder, run, pages_);
  EXPECT_NE(run.errors.find("patdb: could not write r1.txt: the file size limit was reached\n"),
            std::string::npos)
      << run.errors;
}

// --- Quitting ---------------------------------------------------------------

// At a terminal the operator may quit at a data width error while a page
// of 20,000 lines is loaded: the scratch table is not written out (its
// records are 7,691 bytes each), and nothing of the run is left.
TEST_F(FailingDisk, QuitWithABigPageLoaded) {
  std::string page =
      "<TITLE>United States Patent: 7000001</TITLE>\nMay 5, 123456\na\nb\nc\nd\n"
      "<font size=\"+1\">A title</font>\n";
  for (int k = 0; k < 20000; ++k) page += "some line of the page\n";
  fs::path folder = fs::path(dir_.path()) / "quit";
  fs::create_directories(folder);
  WriteFile((folder / "r1.htm").string(), page);
  std::shared_ptr<WriteLog> log;
  Outcome run = RunMain(folder, Logged(&log), "q\n");
  EXPECT_NE(run.errors.find("Error STORE/103  Data width error: YEAR\nCalled from MAIN\n"),
            std::string::npos)
      << run.errors;
  ExpectUnchanged(folder, run, {{"r1.htm", page}});
  EXPECT_LT(log->total(), 2 * page.size() + (1 << 16)) << "bytes written";
}

// The run stops at the first failure: where every copy fails, the first
// in page order is named, alone, on any number of threads.
TEST_F(FailingDisk, TheFirstFailureInPageOrderEndsTheRun) {
  constexpr int kManyPages = 13;
  for (unsigned jobs : {1u, 8u}) {
    SCOPED_TRACE(std::to_string(jobs) + " threads");
    fs::path folder = PagesFolder("many");
    for (int k = kPages + 1; k <= kManyPages; ++k) {
      fs::copy_file(kExamplePages / "r1.htm", folder / ("r" + std::to_string(k) + ".htm"));
    }
    const auto before = Files(folder);
    std::shared_ptr<FaultyFileSystem> files;
    Outcome run = RunMain(folder,
                          Faulty(&files,
                                 [](FaultyFileSystem& faulty) {
                                   for (int k = 1; k <= kManyPages; ++k)
                                     faulty.FailCreate("r" + std::to_string(k) + ".txt", EACCES);
                                 }),
                          std::nullopt, jobs);
    ExpectUnchanged(folder, run, before);
    EXPECT_EQ(run.errors,
              "patdb: could not write r1.txt: create error (Permission denied)\n"
              "patdb: the run failed; the previous files in . are unchanged\n");
  }
}

}  // namespace
}  // namespace patdb::run
