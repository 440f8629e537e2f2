// Whole runs that meet a hostile neighbour or an unlucky user: links
// planted under the output names, a second run at the same time, a kill
// or a stop at any moment, a standard output that cannot be written, an
// output name taken by a directory.  After each the folder holds either
// the previous complete set of files or the new one, byte for byte, and
// nothing outside the folder has changed.
//
// Runs that must be killed or stopped run in a forked child, which stops
// itself at a chosen step: no timing decides where.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/forwarding.h"
#include "files/staged_folder.h"
#include "run/run.h"
#include "run/stop_signals.h"
#include "schema/output_names.h"
#include "support/scratch.h"
#include "support/table_dump.h"

namespace patdb::run {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

const fs::path kExamplePages = PATDB_SOURCE_DIR "/examples/pages";
constexpr int kExampleCount = 4;
constexpr text::CalendarDate kDate{2026, 12, 20};

// The names every run writes (beside r<k>.txt).
const std::vector<std::string> kFixedOutputs = {
    "temp.dbf",  "ti.dbf",    "ti.dbt",      "patref.dbf", "litref.dbf",  "litref.dbt",
    "inv.dbf",   "ass.dbf",   "usclass.dbf", "nr.ntx",     "list0.txt",   "list.txt",
    "words.dbf", "temp2.dbf", "city2.ntx",   "temp.txt",   "cit_inv.txt", "word.ntx"};

// A folder holding `pages` pages, the example pages over and over.
fs::path PagesFolder(const fs::path& folder, int pages) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int k = 1; k <= pages; ++k) {
    const std::string page = "r" + std::to_string((k - 1) % kExampleCount + 1) + ".htm";
    fs::copy_file(kExamplePages / page, folder / ("r" + std::to_string(k) + ".htm"));
  }
  return folder;
}

// Every regular file of a folder (links not followed) by name.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (fs::is_regular_file(fs::symlink_status(entry.path()))) {
      std::string bytes = ReadFile(entry.path());
      if (entry.path().filename() == "patdb-run.txt") bytes = patdb::testing::WithoutRunTime(bytes);
      files[entry.path().filename()] = bytes;
    }
  }
  return files;
}

struct Outcome {
  int status = -1;
  std::string out, errors;
};

// Hooks of one run: a file system between the run and its staged folder,
// a call at each commit step.
struct Hooks {
  std::function<std::shared_ptr<text::FileSystem>(text::FileSystem&)> files;
  std::function<void(std::string_view)> commit_step;
  const volatile std::sig_atomic_t* stop = nullptr;
};

Outcome RunIn(const fs::path& folder, const Hooks& hooks = {}, unsigned jobs = 1) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  RunSetup setup;
  setup.jobs = jobs;
  setup.date = kDate;
  setup.wrap_files = hooks.files;
  setup.commit_step = hooks.commit_step;
  setup.stop = hooks.stop;
  std::ostringstream out, errors;
  std::istringstream answers;
  Outcome outcome;
  outcome.status = RunFolder(setup, out, errors, answers, false);
  outcome.out = out.str();
  outcome.errors = errors.str();
  fs::current_path(previous);
  return outcome;
}

// A run in a forked child with the hooks that `make` gives it there;
// its error output goes to a file.  The exit status, or 128 + the signal
// that ended it.
Outcome RunInChild(const fs::path& folder, const std::function<Hooks()>& make, unsigned jobs = 1) {
  const std::string err = folder.string() + ".stderr";
  pid_t pid = ::fork();
  if (pid == 0) {
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(e, 2);
    Outcome run = RunIn(folder, make(), jobs);
    std::fputs(run.errors.c_str(), stderr);
    std::fflush(stderr);
    ::_exit(run.status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.errors = ReadFile(err);
  fs::remove(err);
  return outcome;
}

// Passes everything on and calls `at` before each create, remove or open
// with the operation's name ("create ti.dbf"), so that a test can act at
// exactly that point.
class Watched final : public files::ForwardingFileSystem {
 public:
  Watched(text::FileSystem& inner, std::function<void(const std::string&)> at)
      : ForwardingFileSystem(inner), at_(std::move(at)) {}
  std::unique_ptr<text::File> OpenRead(std::string_view name, text::Status* status) override {
    at_("open " + std::string(name));
    return ForwardingFileSystem::OpenRead(name, status);
  }
  std::unique_ptr<text::File> OpenReadWrite(std::string_view name, text::Status* status) override {
    at_("open " + std::string(name));
    return ForwardingFileSystem::OpenReadWrite(name, status);
  }
  std::unique_ptr<text::File> Create(std::string_view name, text::Status* status) override {
    at_("create " + std::string(name));
    return ForwardingFileSystem::Create(name, status);
  }
  text::Status Remove(std::string_view name) override {
    text::Status status = ForwardingFileSystem::Remove(name);
    at_("removed " + std::string(name));
    return status;
  }

 private:
  std::function<void(const std::string&)> at_;
};

std::function<std::shared_ptr<text::FileSystem>(text::FileSystem&)> Watch(
    std::function<void(const std::string&)> at) {
  return [at](text::FileSystem& staged) { return std::make_shared<Watched>(staged, at); };
}

Hooks Watching(std::function<void(const std::string&)> at) {
  Hooks hooks;
  hooks.files = Watch(std::move(at));
  return hooks;
}

class SafeWrites : public ::testing::Test {
 protected:
  // The files of a clean run over `pages` pages.
  std::map<std::string, std::string> Clean(int pages) {
    fs::path folder = PagesFolder(Dir("clean" + std::to_string(pages)), pages);
    Outcome run = RunIn(folder);
    EXPECT_EQ(run.status, 0) << run.errors;
    return Files(folder);
  }
  fs::path Dir(const std::string& name) const { return fs::path(dir_.path()) / name; }

  test_support::ScratchDir dir_;
};

// A symlink or a hard link under every output name, to a file outside the
// folder or to a page: the run replaces the link by a new file of its own
// and leaves what it pointed to as it was.
TEST_F(SafeWrites, LinksUnderEveryOutputName) {
  const auto clean = Clean(kExampleCount);
  std::vector<std::string> outputs = kFixedOutputs;
  outputs.push_back("data.dbf");
  for (int k = 1; k <= kExampleCount; ++k) outputs.push_back("r" + std::to_string(k) + ".txt");
  enum class Link { kSymbolic, kHard, kToAPage };
  for (Link link : {Link::kSymbolic, Link::kHard, Link::kToAPage}) {
    SCOPED_TRACE(static_cast<int>(link));
    fs::path folder = PagesFolder(Dir("links"), kExampleCount);
    fs::path victims = Dir("victims");
    fs::remove_all(victims);
    fs::create_directories(victims);
    for (const std::string& name : outputs) {
      const fs::path victim = victims / name;
      WriteFile(victim, "victim " + name);
      if (link == Link::kSymbolic) fs::create_symlink(victim, folder / name);
      if (link == Link::kHard) fs::create_hard_link(victim, folder / name);
      if (link == Link::kToAPage) fs::create_symlink("r1.htm", folder / name);
    }
    Outcome run = RunIn(folder);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Files(folder) == clean) << "the files differ from a clean run's";
    for (const std::string& name : outputs) {
      if (name == "data.dbf") {
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name;
        continue;
      }
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name))) << name;
      EXPECT_EQ(fs::hard_link_count(folder / name), 1u) << name;
      EXPECT_EQ(ReadFile(victims / name), "victim " + name);
    }
  }
}

// A link planted right after the run erased a name and before it creates
// it, in the folder or in the staging folder: it is never written
// through, and the run's files are those of a clean run.
TEST_F(SafeWrites, LinkPlantedBetweenEraseAndCreate) {
  const auto clean = Clean(kExampleCount);
  for (std::string place : {"", ".patdb-staging/"}) {
    SCOPED_TRACE("planted in '" + place + "'");
    fs::path folder = PagesFolder(Dir("planted"), kExampleCount);
    const fs::path victim = Dir("victim");
    WriteFile(victim, "victim");
    int planted = 0;
    Outcome run = RunIn(folder, Watching([&](const std::string& step) {
                          if (step.rfind("removed ", 0) != 0) return;
                          const fs::path name = folder / (place + step.substr(8));
                          planted += ::symlink(victim.c_str(), name.c_str()) == 0;
                        }));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_GT(planted, 10);
    EXPECT_EQ(ReadFile(victim), "victim");
    auto left = Files(folder);
    EXPECT_TRUE(left == clean) << "the files differ from a clean run's";
  }
}

// An output name taken by a directory or a FIFO: the run names it and
// writes nothing.
TEST_F(SafeWrites, OutputNameTakenBySpecialFile) {
  struct Case {
    const char* name;
    bool fifo;
    const char* says;
    bool linked_page = false;  // r2.htm is a link to the page: the pages go on past it
  };
  for (const Case& c :
       {Case{"ti.dbf", false, "it is a directory"}, Case{"r2.txt", false, "it is a directory"},
        Case{"list.txt", true, "it is no regular file"},
        Case{"r3.txt", false, "it is a directory", true}}) {
    SCOPED_TRACE(c.name);
    fs::path folder = PagesFolder(Dir("taken"), kExampleCount);
    if (c.linked_page) {
      fs::rename(folder / "r2.htm", fs::path(dir_.path()) / "page2.htm");
      fs::create_symlink(fs::path(dir_.path()) / "page2.htm", folder / "r2.htm");
    }
    if (c.fifo) {
      ASSERT_EQ(::mkfifo((folder / c.name).c_str(), 0644), 0);
    } else {
      fs::create_directory(folder / c.name);
    }
    const auto before = Files(folder);
    Outcome run = RunIn(folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "patdb: cannot replace ./" + std::string(c.name) + ": " + c.says +
                              "\npatdb: nothing was written; move those out of the way and run "
                              "again\n");
    EXPECT_TRUE(Files(folder) == before);
    EXPECT_FALSE(fs::exists(folder / ".patdb-staging"));
  }
}

// A directory made under an output name while the run works, before the
// commit: the commit finds it before it changes anything.  Made while the
// commit renames the files: the commit stops there and says so; the next
// runs refuse until it is gone, then complete the commit before they run.
TEST_F(SafeWrites, CommitThatCannotFinish) {
  const auto clean = Clean(kExampleCount);
  for (bool during_commit : {false, true}) {
    SCOPED_TRACE(during_commit ? "during the commit" : "before the commit");
    fs::path folder = PagesFolder(Dir("blocked"), kExampleCount);
    const auto before = Files(folder);
    Hooks hooks = Watching([&](const std::string& at) {
      if (!during_commit && at == "create words.dbf") fs::create_directory(folder / "list.txt");
    });
    hooks.commit_step = [&](std::string_view at) {
      if (during_commit && at == "rename list.txt") fs::create_directory(folder / "list.txt");
    };
    Outcome run = RunIn(folder, hooks);
    EXPECT_EQ(run.status, 1);
    const std::string head =
        "patdb: could not put the new files in place: " +
        std::string(during_commit ? "put list.txt in place" : "replace list.txt") +
        " (Is a directory)\n";
    if (!during_commit) {
      EXPECT_EQ(run.errors, head + "patdb: the previous files in . are unchanged\n");
      EXPECT_TRUE(Files(folder) == before);
      EXPECT_FALSE(fs::exists(folder / ".patdb-staging"));
      continue;
    }
    // Every name the message gives as new holds its new file; list.txt
    // and those behind it are still the old ones (here: none).
    EXPECT_EQ(run.errors.rfind(head + "patdb: in . these are new: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("; these are still the old ones: list.txt, "), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("; the next run completes the commit once the cause is removed\n"),
              std::string::npos);
    Outcome refused = RunIn(folder);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("patdb: cannot tidy up after an interrupted run in .: "),
              std::string::npos)
        << refused.errors;
    fs::remove(folder / "list.txt");
    Outcome again = RunIn(folder);
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.errors, "patdb: completed the commit of an interrupted run in .\n");
    EXPECT_TRUE(Files(folder) == clean);
  }
}

// Two runs at once in one folder: the one that comes second refuses at
// once and writes nothing; the first completes as a clean run.
TEST_F(SafeWrites, TwoRunsAtOnce) {
  const auto clean = Clean(kExampleCount);
  fs::path folder = PagesFolder(Dir("two"), kExampleCount);
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t first = ::fork();
  if (first == 0) {
    // Holds the folder, all its files staged, until told to go on.
    Hooks hooks;
    hooks.commit_step = [&](std::string_view step) {
      if (step != "record") return;
      char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(90);
      if (::read(go[0], &byte, 1) != 1) ::_exit(91);
    };
    Outcome run = RunIn(folder, hooks);
    ::_exit(run.status);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto before = Files(folder);
  Outcome second = RunIn(folder);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.errors,
            "patdb: another run of patdb is working in .; nothing was written (try again when it "
            "has finished)\n");
  EXPECT_TRUE(Files(folder) == before);
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Files(folder) == clean);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

// Killed at a step: at the start of each phase (its first create), at
// each step of the commit, and at random file operations over a run of
// three hundred pages that follows an earlier run of half of them; on four
// threads also while the page copies are placed ahead of the commit, those
// of the later half onto free names, the others swapped with the earlier
// run's ("-j4 " before the step).  Once the next run has opened the folder
// it holds the earlier run's files or the new run's, byte for byte; and a
// run after that gives the clean result.
TEST_F(SafeWrites, KilledAtAnyStep) {
  constexpr int kPages = 300;
  const auto earlier = Clean(kPages / 2);  // its pages are the first of the later run's
  const auto later = Clean(kPages);
  std::vector<std::string> steps = {"create r1.txt",
                                    "create temp.dbf",
                                    "create nr.ntx",
                                    "create list0.txt",
                                    "create words.dbf",
                                    "create word.ntx",
                                    "commit record",
                                    "commit rename list.txt",
                                    "commit rename ti.dbf",
                                    "commit rename r90.txt",
                                    "commit done",
                                    "-j4 create words.dbf",
                                    "-j4 commit place",
                                    "-j4 commit place r200.txt",
                                    "-j4 commit place r90.txt",
                                    "-j4 commit record",
                                    "-j4 commit done"};
  // Random file operations of the run, with a fixed seed.
  int operations = 0;
  {
    fs::path folder = PagesFolder(Dir("count"), kPages);
    RunIn(folder, Watching([&](const std::string&) { ++operations; }));
  }
  std::mt19937 random(20261220);
  for (int i = 0; i < 4; ++i) {
    steps.push_back("#" + std::to_string(random() % static_cast<unsigned>(operations)));
  }
  fs::path folder = Dir("killed");
  for (std::string step : steps) {
    SCOPED_TRACE(step);
    const unsigned jobs = step.starts_with("-j4 ") ? 4 : 1;
    if (jobs > 1) step.erase(0, 4);
    PagesFolder(folder, kPages);
    for (const auto& [name, bytes] : earlier) WriteFile(folder / name, bytes);
    const auto before = Files(folder);
    Outcome killed = RunInChild(
        folder,
        [&] {
          // Counted on every thread that works on files (on four, the workers).
          auto count = std::make_shared<std::atomic<int>>(0);
          Hooks hooks;
          hooks.files = Watch([step, count](const std::string& at) {
            if (at == step || step == "#" + std::to_string((*count)++)) ::raise(SIGKILL);
          });
          hooks.commit_step = [step](std::string_view at) {
            if (step == "commit " + std::string(at)) ::raise(SIGKILL);
          };
          return hooks;
        },
        jobs);
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.errors;
    {
      const fs::path previous = fs::current_path();
      fs::current_path(folder);
      text::StagedFolder::Failure failure{};
      text::Status status;
      text::StagedFolder::Options options;
      options.own_name = schema::IsRunOutputName;
      auto opened = text::StagedFolder::Open(options, &failure, &status);
      fs::current_path(previous);
      ASSERT_TRUE(opened) << status.ToString();
      const bool committed = step == "commit rename list.txt" || step == "commit rename ti.dbf" ||
                             step == "commit rename r90.txt" || step == "commit done";
      EXPECT_EQ(opened->recovery(),
                committed ? text::Recovery::kRolledForward : text::Recovery::kRolledBack);
    }
    auto left = Files(folder);
    EXPECT_TRUE(left == before || left == later) << "a mixed folder";
    Outcome again = RunIn(folder);
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_TRUE(Files(folder) == later);
  }
}

// SIGINT and SIGTERM stop the run at its next safe point: the staged
// files go, the folder is as it was, and the exit status is the shell's.
TEST_F(SafeWrites, StoppedBySignal) {
  struct Case {
    int signal;
    const char* at;
    const char* name;
    unsigned jobs = 1;  // on more, the page copies are placed ahead after the page loop
  };
  for (const Case& c :
       {Case{SIGINT, "create r2.txt", "SIGINT"}, Case{SIGINT, "create nr.ntx", "SIGINT"},
        Case{SIGTERM, "create words.dbf", "SIGTERM"},
        Case{SIGTERM, "create words.dbf", "SIGTERM", 4}}) {
    SCOPED_TRACE(std::string(c.name) + " at " + c.at + " on " + std::to_string(c.jobs));
    fs::path folder = PagesFolder(Dir("stopped"), kExampleCount);
    const auto before = Files(folder);
    Outcome run = RunInChild(
        folder,
        [&] {
          Hooks hooks;
          hooks.stop = InstallStopSignals();
          hooks.files = Watch([&](const std::string& at) {
            if (at == c.at) ::raise(c.signal);
          });
          return hooks;
        },
        c.jobs);
    EXPECT_EQ(run.status, 128 + c.signal) << run.errors;
    EXPECT_NE(run.errors.find("patdb: stopped by " + std::string(c.name) +
                              "; the previous files in . are unchanged\n"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(Files(folder) == before);
    EXPECT_FALSE(fs::exists(folder / ".patdb-staging"));
  }
}

// A file whose reads run out of memory, as a page too large for the
// machine would.
class OutOfMemoryOnRead final : public files::ForwardingFile {
 public:
  using ForwardingFile::ForwardingFile;
  size_t Read(void*, size_t) override { throw std::bad_alloc(); }
  size_t ReadAt(uint64_t, void*, size_t) override { throw std::bad_alloc(); }
};

// Reading one file runs out of memory; everything else passes on.
class OutOfMemoryReading final : public files::ForwardingFileSystem {
 public:
  OutOfMemoryReading(text::FileSystem& inner, std::string name)
      : ForwardingFileSystem(inner), name_(std::move(name)) {}
  std::unique_ptr<text::File> OpenRead(std::string_view name, text::Status* status) override {
    auto file = ForwardingFileSystem::OpenRead(name, status);
    if (file && name == name_) return std::make_unique<OutOfMemoryOnRead>(std::move(file));
    return file;
  }

 private:
  std::string name_;
};

// Memory that runs out while a page is read ends the run with a message
// naming the page, on whichever thread read it (and on several, the
// advice to use fewer); the folder is as it was.
// The copy an earlier run left behind the last page is named the same.
TEST_F(SafeWrites, OutOfMemoryNamesThePage) {
  for (unsigned jobs : {1u, 4u}) {
    for (const char* page : {"r3.htm", "r5.txt"}) {
      SCOPED_TRACE(std::string(page) + " on " + std::to_string(jobs));
      fs::path folder = PagesFolder(Dir(std::string("memory_") + page), kExampleCount);
      WriteFile(folder / "r5.txt", "a copy left by an earlier run\r\n");
      const auto before = Files(folder);
      Hooks hooks;
      hooks.files = [page](text::FileSystem& staged) {
        return std::make_shared<OutOfMemoryReading>(staged, page);
      };
      Outcome run = RunIn(folder, hooks, jobs);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors,
                "patdb: memory ran out while reading " + std::string(page) + "\n" +
                    (jobs > 1 ? "patdb: fewer threads need less memory: try -j 1\n" : "") +
                    "patdb: the run failed; the previous files in . are unchanged\n");
      EXPECT_TRUE(Files(folder) == before);
      EXPECT_FALSE(fs::exists(folder / ".patdb-staging"));
    }
  }
}

// The program with its standard output on a pipe that nobody reads, or on
// a full device: the lists cannot be shown, so the run fails and commits
// nothing.
TEST_F(SafeWrites, StandardOutputFails) {
  for (bool pipe_closed : {true, false}) {
    SCOPED_TRACE(pipe_closed ? "closed pipe" : "/dev/full");
    if (!pipe_closed && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    fs::path folder = PagesFolder(Dir("stdout"), kExampleCount);
    const auto before = Files(folder);
    const std::string err = folder.string() + ".stderr";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      int out = pipe_closed ? ends[1] : ::open("/dev/full", O_WRONLY);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in = ::open("/dev/null", O_RDONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(e, 2);
      ::close(ends[0]);
      ::execl(PATDB_BINARY, PATDB_BINARY, "-C", folder.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[0]);
    ::close(ends[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string errors = ReadFile(err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << errors;
    EXPECT_NE(errors.find("patdb: could not write the lists to standard output: "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("the previous files in " + folder.string() + " are unchanged\n"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(Files(folder) == before);
  }
}

}  // namespace
}  // namespace patdb::run
