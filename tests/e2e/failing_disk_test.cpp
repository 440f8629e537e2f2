// Failing disks and folders.  A run that cannot write a file ends with
// exit status 1 and names that file; what it could not write completely
// is gone afterwards (a table together with its memo file), so that every
// table, index and list left behind is whole.  A page that cannot be read
// is an empty page, and a page name that is no ordinary file ends the
// page sequence.  No run changes a page.
//
// Most cases run MAIN in process over a FaultyFileSystem; the real
// failures (a read-only or full file system, a file size limit, a FIFO)
// run the program as a child.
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
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run/run.h"
#include "run/run_state.h"
#include "support/faulty_file_system.h"
#include "support/scratch.h"
#include "support/table_dump.h"
#include "text/file_system.h"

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
    "temp2.dbf", "city2.ntx",   "temp.txt",   "cit_inv.txt", "word.ntx"};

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

// One run of MAIN in `folder` over the file system, unattended unless
// answers are given.
Outcome RunMain(const fs::path& folder, text::FileSystem& files,
                std::optional<std::string> answers = std::nullopt) {
  InFolder in(folder);
  std::ostringstream out, errors;
  std::istringstream input(answers.value_or(""));
  Outcome outcome;
  {
    RunState state(files, out, errors, input, answers.has_value());
    outcome.status = MAIN(state, errors);
  }
  outcome.errors = errors.str();
  return outcome;
}

// The program as a child in `folder`, standard input from /dev/null;
// with a file size limit when given (and SIGXFSZ ignored, so that a write
// past it fails with EFBIG as on a full disk).  Killed past the deadline.
Outcome RunProgram(const fs::path& folder, std::optional<rlim_t> file_size_limit = std::nullopt) {
  const std::string dir = folder.string();
  const std::string err = dir + ".stderr";
  const char* binary = PATDB_BINARY;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (file_size_limit) {
      struct rlimit limit = {*file_size_limit, *file_size_limit};
      ::signal(SIGXFSZ, SIG_IGN);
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
    rendered[name] = ext == ".dbf" || ext == ".ntx" ? Dump(folder / name) : bytes;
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

// The files the run named as not written, from its error output.
std::set<std::string> NamedFiles(const std::string& errors) {
  std::set<std::string> named;
  std::istringstream lines(errors);
  const std::string head = "patdb: could not write ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(head, 0) == 0)
      named.insert(line.substr(head.size(), line.find(':', head.size()) - head.size()));
  }
  return named;
}

// What a failing run must leave: exit status 1; every file it could not
// write named and gone, a table with its memo file; the tables and
// indexes that are left whole; the page copies left equal to those of a
// healthy run (and the lists too, where nothing could be written after
// the first failure); no scratch table; the pages unchanged.
void ExpectHonestFailure(const fs::path& folder, const Outcome& outcome,
                         const std::map<std::string, std::string>& healthy,
                         const std::map<std::string, std::string>& pages, bool lists_too) {
  EXPECT_EQ(outcome.status, 1) << outcome.errors;
  for (const std::string& name : NamedFiles(outcome.errors)) {
    EXPECT_FALSE(fs::exists(folder / name)) << name << " was named but left";
  }
  EXPECT_EQ(outcome.errors.find("(not removed)"), std::string::npos) << outcome.errors;
  EXPECT_EQ(Problems(folder), "") << outcome.errors;
  for (const auto& [name, bytes] : Files(folder)) {
    const std::string ext = fs::path(name).extension();
    bool copy = name[0] == 'r' && ext == ".txt";
    bool list = ext == ".txt" && !copy;
    if (copy || (list && lists_too)) {
      EXPECT_TRUE(healthy.count(name) && healthy.at(name) == bytes)
          << name << " is left but differs from a healthy run's\n"
          << outcome.errors;
    }
  }
  EXPECT_FALSE(fs::exists(folder / "data.dbf"));
  EXPECT_TRUE(Pages(folder) == pages) << "a page was changed";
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

  test_support::ScratchDir dir_;
  fs::path healthy_dir_ = fs::path(dir_.path()) / "healthy";
  std::map<std::string, std::string> healthy_, pages_;
};

// --- A folder the run cannot write to -----------------------------------

// Creates that fail: the run quits at the first table, memo, index or
// echo file it cannot create, with the store's or the console's message,
// and names the files it could not write.  A table whose memo file could
// not be made goes with it.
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
    fs::path folder = PagesFolder("create");
    FaultyFileSystem files;
    for (const std::string& name : c.failing) files.FailCreate(name, EACCES);
    Outcome run = RunMain(folder, files);
    EXPECT_NE(run.errors.find("\n" + c.message + "\nCalled from MAIN\n"), std::string::npos)
        << run.errors;
    ExpectHonestFailure(folder, run, healthy_, pages_, true);
    // With every create failing nothing is made at all.
    if (c.failing.size() > 1) {
      EXPECT_TRUE(Files(folder) == pages_);
    }
    for (const std::string& name : c.failing) {
      if (files.create_calls(name) > 0) {
        EXPECT_NE(run.errors.find("patdb: could not write " + name + ": create error ("),
                  std::string::npos)
            << run.errors;
      }
    }
  }
}

// The same for real: a file system mounted read-only.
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
    EXPECT_NE(run.errors.find("Error STORE/101  Create error: temp.dbf (DOS Error 30)"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(NamedFiles(run.errors),
              (std::set<std::string>{"r1.txt", "r2.txt", "r3.txt", "r4.txt", "temp.dbf"}));
    ExpectHonestFailure(folder, run, healthy_, pages_, true);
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
    FaultyFileSystem files;
    if (open_fails) {
      files.FailOpen("r2.htm", EIO);
    } else {
      files.FailReads("r2.htm", EIO);
    }
    Outcome run = RunMain(folder, files);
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

// Passes everything to the POSIX file system and logs every write: the
// file, its size, and how many bytes the run had written before it.
class WriteLog final : public text::FileSystem {
 public:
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

 private:
  class LoggedFile final : public text::File {
   public:
    LoggedFile(WriteLog* log, std::unique_ptr<text::File> inner)
        : log_(log), inner_(std::move(inner)) {}
    size_t Read(void* buffer, size_t count) override { return inner_->Read(buffer, count); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
      return inner_->ReadAt(offset, buffer, count);
    }
    size_t Write(const void* bytes, size_t count) override {
      log_->Note(name(), count);
      return inner_->Write(bytes, count);
    }
    size_t WriteAt(uint64_t offset, const void* bytes, size_t count) override {
      log_->Note(name(), count);
      return inner_->WriteAt(offset, bytes, count);
    }
    text::Status Truncate(uint64_t length) override { return inner_->Truncate(length); }
    uint64_t Size() override { return inner_->Size(); }
    uint64_t Tell() override { return inner_->Tell(); }
    text::Status Close() override { return inner_->Close(); }
    const text::Status& status() const override { return inner_->status(); }
    const std::string& name() const override { return inner_->name(); }

   private:
    WriteLog* log_;
    std::unique_ptr<text::File> inner_;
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

  std::unique_ptr<text::FileSystem> inner_ = text::NewPosixFileSystem();
  std::vector<Write> writes_;
  uint64_t total_ = 0;
};

// The disk fills in the middle of the first and of the last write to
// each file the run writes: so in turn during the intake, the set-up and
// the filling of every table and memo file, every index build, every
// list.  From there on every write fails.  Whatever phase it hits, the
// run ends with 1 and leaves only whole files, each one as a healthy run
// leaves it (but temp.dbf, which a run that quits early leaves holding
// other rows).
TEST_F(FailingDisk, DiskFillsUp) {
  WriteLog log;
  ASSERT_EQ(RunMain(PagesFolder("log"), log).status, 0);
  std::map<uint64_t, std::string> budgets;  // budget -> the file it hits
  std::map<std::string, const WriteLog::Write*> first, last;
  for (const WriteLog::Write& write : log.writes()) {
    if (!first.count(write.name)) first[write.name] = &write;
    last[write.name] = &write;
  }
  for (const auto* ends : {&first, &last}) {
    for (const auto& [name, write] : *ends) budgets.emplace(write->before + write->size / 2, name);
  }
  EXPECT_EQ(first.size(), kOutputNames.size());

  for (const auto& [budget, target] : budgets) {
    SCOPED_TRACE("budget " + std::to_string(budget) + " (" + target + ")");
    fs::path folder = PagesFolder("full");
    FaultyFileSystem files;
    files.SetWriteBudget(budget);
    Outcome run = RunMain(folder, files);
    ASSERT_FALSE(files.write_failures().empty());
    EXPECT_EQ(files.write_failures().front().name, target);
    EXPECT_EQ(files.write_failures().front().status.os_error(), ENOSPC);
    ExpectHonestFailure(folder, run, healthy_, pages_, true);
    const bool quit = run.errors.find("\nCalled from MAIN\n") != std::string::npos;
    for (const auto& [name, bytes] : Files(folder)) {
      if (fs::path(name).extension() != ".dbf" || name == "temp.dbf") continue;
      const std::string dump = testing::DumpTable(folder / name);
      if (quit && dump.find("# records 0\n") != std::string::npos) continue;
      EXPECT_TRUE(dump == testing::DumpTable(healthy_dir_ / name))
          << name << " is left but differs from a healthy run's\n"
          << run.errors;
    }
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
    EXPECT_NE(run.errors.find("(No space left on device) (removed)"), std::string::npos)
        << run.errors;
    ExpectHonestFailure(folder, run, healthy_, pages_, false);
    ::umount2(folder.c_str(), MNT_DETACH);
  }
}

// A file size limit: every file that a healthy run makes larger than the
// limit fails to be written and is gone; the tables of the pages whose
// copies were cut short are whole tables of what was read.
TEST_F(FailingDisk, FileSizeLimit) {
  constexpr rlim_t kLimit = 4096;
  fs::path folder = PagesFolder("limit");
  Outcome run = RunProgram(folder, kLimit);
  ExpectHonestFailure(folder, run, healthy_, pages_, false);
  std::set<std::string> named = NamedFiles(run.errors);
  for (const auto& [name, bytes] : healthy_) {
    if (bytes.size() > kLimit && fs::path(name).extension() != ".htm") {
      EXPECT_TRUE(named.count(name) || fs::path(name).extension() == ".dbt") << name;
      EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
  }
  EXPECT_NE(
      run.errors.find("patdb: could not write r1.txt: write error (File too large) (removed)\n"),
      std::string::npos)
      << run.errors;
}

// --- Quitting ---------------------------------------------------------------

// At a terminal the operator may quit at a data width error while a page
// of 20,000 lines is loaded: the scratch table is not written out (its
// records are 7,691 bytes each) and no data.dbf is left.
TEST_F(FailingDisk, QuitWithABigPageLoaded) {
  std::string page =
      "<TITLE>United States Patent: 7000001</TITLE>\nMay 5, 123456\na\nb\nc\nd\n"
      "<font size=\"+1\">A title</font>\n";
  for (int k = 0; k < 20000; ++k) page += "some line of the page\n";
  fs::path folder = fs::path(dir_.path()) / "quit";
  fs::create_directories(folder);
  WriteFile((folder / "r1.htm").string(), page);
  WriteLog log;
  Outcome run = RunMain(folder, log, "q\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("Error STORE/103  Data width error: YEAR\nCalled from MAIN\n"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(fs::exists(folder / "data.dbf"));
  EXPECT_LT(log.total(), 2 * page.size() + (1 << 16)) << "bytes written";
  EXPECT_EQ(ReadFile(folder / "r1.htm"), page);
}

// A page is never removed, whatever the file system noted against it.
TEST_F(FailingDisk, PageIsNeverRemoved) {
  fs::path folder = PagesFolder("page");
  FaultyFileSystem files;
  files.NoteWriteFailure("r1.htm", text::Status::Error("close error", EIO));
  Outcome run = RunMain(folder, files);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find(
                "patdb: could not write r1.htm: close error (Input/output error) (not removed)\n"),
            std::string::npos)
      << run.errors;
  EXPECT_TRUE(Pages(folder) == pages_);
}

}  // namespace
}  // namespace patdb::run
