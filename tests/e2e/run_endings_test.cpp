// Every way a run can end, through the program as a user starts it: the
// built binary in a folder of pages, with its staging, its lock and its
// signals.  Each ending has the lines its summary must show and the ones
// it must not: a run that did not complete never says it read or wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using patdb::test_support::ReadFile;
using patdb::test_support::WriteFile;

// A page of the layout the default reading knows; `padding` makes it big.
std::string Page(const std::string& number, size_t padding = 0) {
  return "<HTML><HEAD><TITLE>United States Patent: " + number +
         "</TITLE></HEAD><BODY>\n<TABLE><TR><TD ALIGN=RIGHT><B>\nApril 4, 2006\n</B></TD></TR>\n"
         "</TABLE>\n<HR>\n<BR>\n<font size=+1>Bottle cap\n</font><BR>\n"
         "<TABLE> <TR> <TH>Inventors:</TH> <TD>\n <B>Moss; Ivy</B> (Delft, <B>NL</B>) </TD>"
         " </TR>\n</TABLE>\n" +
         std::string(padding, 'x') + "\n</BODY></HTML>\n";
}

// The folder "pages" with r1.htm ... r<count>.htm, all links of one page.
void Pages(int count) {
  fs::create_directory("pages");
  WriteFile("pages/r1.htm", Page("7300001"));
  for (int page = 2; page <= count; ++page) {
    fs::create_hard_link("pages/r1.htm", "pages/r" + std::to_string(page) + ".htm");
  }
}

struct Ending {
  const char* name;
  std::vector<std::string> args;  // behind "-C pages"
  std::function<void()> prepare;  // the folder "pages", made in the scratch folder
  int lock = 0;                   // LOCK_EX or LOCK_SH held on the folder during the run
  std::optional<rlim_t> file_size_limit;
  bool output_closed = false;  // standard output a pipe nobody reads
  int signal = 0;              // sent while the run waits to write its lists
  int status = 0;
  std::vector<std::string> shows;     // whole lines of standard error
  std::vector<std::string> hides;     // texts nowhere in standard error
  bool staging_is_the_users = false;  // the folder holds a .patdb-staging of its own
};

struct Result {
  int status = -1;
  std::string errors;
};

// The program, its standard error in a file; standard output a pipe,
// drained to its end unless closed.  With a signal, the pipe is shrunk to
// one page and the signal sent once it is full: the run is then waiting
// to write its lists and cannot have completed.
Result RunProgram(const Ending& e) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  if (e.signal != 0) ::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  if (e.output_closed) ::close(pipe_ends[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    const int errors = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errors, STDERR_FILENO);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    if (e.file_size_limit) {
      const rlimit limit{*e.file_size_limit, *e.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<std::string> words = {PATDB_BINARY, "-C", "pages"};
    words.insert(words.end(), e.args.begin(), e.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  if (!e.output_closed) {
    if (e.signal != 0) {
      int waiting = 0;
      while (::ioctl(pipe_ends[0], FIONREAD, &waiting) == 0 && waiting < 4096) ::usleep(1000);
      ::kill(child, e.signal);
    }
    char buffer[4096];
    while (::read(pipe_ends[0], buffer, sizeof buffer) > 0) {
    }
    ::close(pipe_ends[0]);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  Result result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.errors = ReadFile("stderr.txt");
  return result;
}

const std::vector<std::string> kNoReadingNorWriting = {"patdb: read ", "patdb: wrote ",
                                                       "could not be made", "try --any-layout"};

TEST(RunEndings, EachSummaryTellsOnlyWhatTheRunDid) {
  const std::string unchanged = "no file in pages was changed";
  const std::vector<Ending> endings = {
      {"completed",
       {},
       [] { Pages(3); },
       0,
       std::nullopt,
       false,
       0,
       0,
       {"patdb: read 3 pages: r1.htm ... r3.htm",
        "patdb: wrote r1.txt ... r3.txt, the tables ti, inv, ass, usclass, patref, litref, words, "
        "temp2 and temp with their memo and index files, list.txt and cit_inv.txt"},
       {"did not", "failed", "stopped"}},
      {"completed under --any-layout, a page of no layout",
       {"--any-layout"},
       [] {
         Pages(1);
         WriteFile("pages/r2.htm", "<HTML><TITLE>United States Patent: 7300002</TITLE>\n");
       },
       0,
       std::nullopt,
       false,
       0,
       0,
       {"patdb: read 2 pages: r1.htm, r2.htm",
        "patdb: 1 page of a layout that --any-layout does not recognise either (no title line, or "
        "a date without a year): r2.htm"},
       {"try --any-layout"}},
      {"refused: another run works in the folder",
       {},
       [] { Pages(3); },
       LOCK_EX,
       std::nullopt,
       false,
       0,
       1,
       {"patdb: another run of patdb is working in pages; nothing was written (try again when it "
        "has finished)",
        "patdb: the run did not start: no page was read and " + unchanged},
       kNoReadingNorWriting},
      {"refused: an export reads the folder",
       {},
       [] { Pages(3); },
       LOCK_SH,
       std::nullopt,
       false,
       0,
       1,
       {"patdb: an export is reading pages; nothing was written (try again when it has finished)",
        "patdb: the run did not start: no page was read and " + unchanged},
       {"another run", "patdb: read ", "patdb: wrote "}},
      {"refused: an output name taken by a directory",
       {},
       [] {
         Pages(3);
         fs::create_directory("pages/ti.dbf");
       },
       0,
       std::nullopt,
       false,
       0,
       1,
       {"patdb: cannot replace pages/ti.dbf: it is a directory",
        "patdb: the run did not start: no page was read and " + unchanged},
       kNoReadingNorWriting},
      {"refused: what an interrupted run left cannot be tidied",
       {},
       [] {
         Pages(3);
         WriteFile("pages/.patdb-staging", "not a folder");
       },
       0,
       std::nullopt,
       false,
       0,
       1,
       {"patdb: look at pages/.patdb-staging; nothing was written",
        "patdb: the run did not start: no page was read and " + unchanged},
       kNoReadingNorWriting,
       true},
      {"failed: the disk takes no more at the third copy",
       {},
       [] {
         Pages(2);
         WriteFile("pages/r3.htm", Page("7300003", 6000));
       },
       0,
       rlim_t{4000},
       false,
       0,
       1,
       {"patdb: the run failed: could not write r3.txt: the file size limit was reached; no table "
        "was written and " +
        unchanged},
       {"r1.txt could not", "patdb: read ", "patdb: wrote "}},
      {"failed: standard output closed",
       {},
       [] { Pages(3); },
       0,
       std::nullopt,
       true,
       0,
       1,
       {"patdb: the run failed: could not write the lists to standard output: Broken pipe; no "
        "table was written and " +
        unchanged},
       kNoReadingNorWriting},
      {"stopped by SIGINT",
       {},
       [] { Pages(1500); },
       0,
       std::nullopt,
       false,
       SIGINT,
       130,
       {"patdb: stopped by SIGINT; the previous files in pages are unchanged",
        "patdb: the run was stopped before it completed: no table was written and " + unchanged},
       kNoReadingNorWriting},
      {"stopped by SIGTERM",
       {"-j", "1"},
       [] { Pages(1500); },
       0,
       std::nullopt,
       false,
       SIGTERM,
       143,
       {"patdb: the run was stopped before it completed: no table was written and " + unchanged},
       kNoReadingNorWriting},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    patdb::test_support::ScratchDir dir;
    e.prepare();
    int held = -1;
    if (e.lock != 0) {
      held = ::open("pages", O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(::flock(held, e.lock | LOCK_NB), 0);
    }
    const Result result = RunProgram(e);
    if (held >= 0) ::close(held);
    EXPECT_EQ(result.status, e.status) << result.errors;
    for (const std::string& line : e.shows) {
      EXPECT_NE(("\n" + result.errors).find("\n" + line + "\n"), std::string::npos)
          << "missing: " << line << "\n"
          << result.errors;
    }
    for (const std::string& text : e.hides) {
      EXPECT_EQ(result.errors.find(text), std::string::npos) << "not to be said: " << text << "\n"
                                                             << result.errors;
    }
    EXPECT_EQ(fs::exists("pages/.patdb-staging"), e.staging_is_the_users);
  }
}

// Makes the folder unwritable: by its mode for a user, by the immutable
// flag for root, who writes every folder whatever its mode.  False where
// neither works (a file system without the flag).
bool MakeUnwritable(const char* folder, bool unwritable) {
  if (::geteuid() != 0) return ::chmod(folder, unwritable ? 0555 : 0755) == 0;
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY);
  int flags = 0;
  bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = unwritable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (fd >= 0) ::close(fd);
  return done;
}

TEST(RunEndings, AnUnwritableFolderIsRefused) {
  patdb::test_support::ScratchDir dir;
  Pages(2);
  if (!MakeUnwritable("pages", true)) GTEST_SKIP() << "cannot make a folder unwritable here";
  Ending e{};
  const Result result = RunProgram(e);
  MakeUnwritable("pages", false);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("patdb: cannot write in pages: "), std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("\npatdb: the run did not start: no page was read and no file in "
                               "pages was changed\n"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(result.errors.find("patdb: read "), std::string::npos) << result.errors;
}

}  // namespace
