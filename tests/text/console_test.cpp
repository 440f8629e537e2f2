/*
 * Drives the console with numbered SET calls and QOUT and compares what reaches two places, the
 * output stream and the echo file. SET 19 opens or closes the file and SET 18 switches the
 * copying. In the file a line end goes before each line and the close adds the byte 1A; on the
 * stream a line feed follows each line. Create and write failures are injected through the
 * fixture's file system, and a failed create goes to a scripted operator, whose answer decides how
 * the SET ends.
 */
#include "text/console.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"

namespace patdb::text {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Answers from a script and remembers what it was asked; Quit throws as
// the real operator does.
class ScriptedOperator final : public Operator {
 public:
  explicit ScriptedOperator(std::vector<Choice> answers = {}) : answers_(std::move(answers)) {}
  Choice Ask(const RunError& error) override {
    asked.push_back(error);
    // The current error is already in asked, so its answer sits at size minus 1. With one scripted
    // answer, the second question finds none left and quits.
    Choice choice = asked.size() <= answers_.size() ? answers_[asked.size() - 1] : Choice::kQuit;
    if (choice == Choice::kQuit) throw QuitRun(1);
    return choice;
  }
  std::vector<RunError> asked;

 private:
  std::vector<Choice> answers_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, which is why it gets the string's own writable buffer
    // and why dir_ is set only after the call.
    std::string pattern = ::testing::TempDir() + "/console_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Binary mode keeps CR, LF and 1A as they are on disk. A missing file reads as an empty string,
  // just like an empty one.
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t EntriesInDir() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  std::string dir_;
  test_support::FaultyFileSystem fs_;
  // Wraps the same fs_ that the tests program with failures, so console_ meets them while this
  // layer keeps the failed writes for inspection.
  RecordingFileSystem recorded_{fs_};
  Settings settings_;
  ScriptedOperator operator_;
  std::ostringstream out_;
  // Declared last because it is built from the members above and must be destroyed before them:
  // its destructor still writes to an open echo file.
  Console console_{recorded_, settings_, operator_, out_};
};

TEST_F(ConsoleTest, EchoFileGetsTheLineEndBeforeEachLineAndEndsWith1A) {
  console_.SET(19, Path("list0.txt"), false);
  console_.SET(18, "on");
  console_.QOUT("a");
  console_.QOUT("b");
  console_.QOUT("x");
  console_.SET(18, "off");
  console_.SET(19, "");
  // Spelled in hex throughout because a hex escape takes in the hex digits that follow: \x0A
  // directly before the letter a would become one escape.
  EXPECT_EQ(Get("list0.txt"), "\x0D\x0A\x61\x0D\x0A\x62\x0D\x0A\x78\x1A");
  EXPECT_EQ(out_.str(), "a\nb\nx\n");
  EXPECT_FALSE(console_.has_echo_file());
}

TEST_F(ConsoleTest, AnEmptyLineIsTheLineEndAlone) {
  console_.SET(19, Path("temp.txt"), false);
  console_.SET(18, "on");
  console_.QOUT("Delft, NL");
  console_.QOUT();
  console_.QOUT("");
  console_.SET(18, "off");
  console_.SET(19, "");
  EXPECT_EQ(Get("temp.txt"), "\r\nDelft, NL\r\n\r\n\x1A");
  EXPECT_EQ(out_.str(), "Delft, NL\n\n\n");
}

TEST_F(ConsoleTest, LineBytesGoOutUnchanged) {
  console_.SET(19, Path("temp.txt"), false);
  console_.SET(18, "on");
  // The s suffix keeps the NUL inside the text. The line holds its own CR LF and 1A to show that
  // neither is translated or taken as an end.
  const std::string line = "  a\0b\r\n\x1A\xFF  "s;
  console_.QOUT(line);
  console_.SET(19, "");
  EXPECT_EQ(Get("temp.txt"), "\r\n" + line + "\x1A");
  EXPECT_EQ(out_.str(), line + "\n");
}

TEST_F(ConsoleTest, AnEchoFileWithNothingWrittenHoldsOnly1A) {
  console_.SET(19, Path("list0.txt"), false);
  console_.SET(18, "on");
  console_.SET(18, "off");
  console_.SET(19, "");
  EXPECT_EQ(Get("list0.txt"), "\x1A");
}

// Lines reach the echo file only while the switch is on and a file is open;
// the two are independent, and neither changes the other.
TEST_F(ConsoleTest, CopyingNeedsTheSwitchAndTheFile) {
  console_.SET(18, "on");
  console_.QOUT("1");  // on, but no file
  console_.SET(19, Path("temp.txt"), false);
  EXPECT_TRUE(console_.echo_on());  // opening leaves the switch
  console_.QOUT("2");
  console_.SET(18, "off");
  EXPECT_TRUE(console_.has_echo_file());  // switching off leaves the file
  console_.QOUT("3");
  EXPECT_EQ(Get("temp.txt"), "\r\n2");
  console_.SET(18, "on");
  console_.QOUT("4");
  console_.SET(19, "");
  EXPECT_TRUE(console_.echo_on());  // closing leaves the switch
  console_.QOUT("5");
  EXPECT_EQ(Get("temp.txt"), "\r\n2\r\n4\x1A");
  EXPECT_EQ(out_.str(), "1\n2\n3\n4\n5\n");
}

TEST_F(ConsoleTest, ClosingWithNoEchoFileWritesNothing) {
  console_.SET(19, "");
  console_.SET(18, "OFF");
  console_.SET(19, "");
  EXPECT_EQ(EntriesInDir(), 0u);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(fs_.create_calls(Path("temp.txt")), 0);
}

TEST_F(ConsoleTest, ASecondEchoFileEndsTheFirst) {
  console_.SET(19, Path("a.txt"), false);
  console_.SET(18, "on");
  console_.QOUT("1");
  console_.SET(19, Path("b.txt"), false);
  console_.QOUT("2");
  console_.SET(19, "");
  EXPECT_EQ(Get("a.txt"), "\r\n1\x1A");
  EXPECT_EQ(Get("b.txt"), "\r\n2\x1A");
}

TEST_F(ConsoleTest, OpeningTruncatesAnOldFile) {
  std::ofstream(Path("list0.txt")) << "left from an earlier run";
  console_.SET(19, Path("list0.txt"), false);
  console_.SET(19, "");
  EXPECT_EQ(Get("list0.txt"), "\x1A");
}

TEST_F(ConsoleTest, ANameWithoutExtensionGetsTxt) {
  fs::create_directory(Path("a.b"));
  console_.SET(19, Path("list0"), false);
  console_.SET(19, Path("a.b/list"), false);  // the dot of a folder is no extension
  console_.SET(19, "");
  EXPECT_EQ(Get("list0.txt"), "\x1A");
  EXPECT_EQ(Get("a.b/list.txt"), "\x1A");
  EXPECT_FALSE(fs::exists(Path("list0")));
}

// 1 means on, 0 off and -1 neither. Only the start of the text counts, in upper or lower case: two
// letters decide for on and three for off, so "only" gives 1, "offer" gives 0 and "of" gives -1. A
// leading blank is not skipped.
TEST(ConsoleSwitchTextTest, OnOffOrNothing) {
  struct {
    const char* text;
    int expected;
  } cases[] = {{"on", 1},   {"ON", 1},  {"oN", 1},    {"only", 1}, {"off", 0},
               {"OFF", 0},  {"Off", 0}, {"offer", 0}, {"o", -1},   {"of", -1},
               {"yes", -1}, {"no", -1}, {"", -1},     {" on", -1}, {"0n", -1}};
  for (const auto& c : cases) EXPECT_EQ(SwitchText(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(ConsoleTest, SwitchTextsSetTheEchoAndTheUniqueSwitch) {
  // A text that is neither on nor off leaves the switch as it is, tried here from off and then
  // from on.
  console_.SET(18, "yes");
  EXPECT_FALSE(console_.echo_on());
  console_.SET(18, "ON");
  console_.SET(18, "yes");
  EXPECT_TRUE(console_.echo_on());
  console_.SET(18, "OFF");
  EXPECT_FALSE(console_.echo_on());

  console_.SET(10, "on");
  EXPECT_TRUE(settings_.unique);
  console_.SET(10, "yes");
  EXPECT_TRUE(settings_.unique);
  console_.SET(10, "off");
  EXPECT_FALSE(settings_.unique);
  EXPECT_FALSE(console_.echo_on());
}

TEST_F(ConsoleTest, AnEchoFileThatCannotBeCreatedGoesToTheOperator) {
  fs_.FailCreate(Path("list0.txt"), EACCES);
  ScriptedOperator op({Choice::kDefault});
  Console console(fs_, settings_, op, out_);
  console.SET(19, Path("list0.txt"), false);

  ASSERT_EQ(op.asked.size(), 1u);
  const RunError& e = op.asked[0];
  EXPECT_EQ(e.subsystem, "TERM");
  EXPECT_EQ(e.code, 2013);
  EXPECT_EQ(e.description, "Create error");
  EXPECT_EQ(e.operand, Path("list0.txt"));
  EXPECT_EQ(e.os_error, EACCES);
  EXPECT_TRUE(e.can_retry);
  EXPECT_TRUE(e.can_default);

  // Default: the lines reach the console only.
  EXPECT_FALSE(console.has_echo_file());
  console.SET(18, "on");
  console.QOUT("a");
  console.SET(19, "");
  EXPECT_EQ(out_.str(), "a\n");
  EXPECT_FALSE(fs::exists(Path("list0.txt")));
}

TEST_F(ConsoleTest, RetryCreatesTheEchoFileAgain) {
  // The last argument limits the failure to one create: the first try fails, Retry leads to the
  // second, which succeeds, so there is one question and two create calls.
  fs_.FailCreate(Path("list0.txt"), ENOSPC, 1);
  ScriptedOperator op({Choice::kRetry});
  Console console(fs_, settings_, op, out_);
  console.SET(19, Path("list0.txt"), false);
  EXPECT_EQ(op.asked.size(), 1u);
  EXPECT_EQ(fs_.create_calls(Path("list0.txt")), 2);
  console.SET(18, "on");
  console.QOUT("a");
  console.SET(19, "");
  EXPECT_EQ(Get("list0.txt"), "\r\na\x1A");
}

TEST_F(ConsoleTest, QuitEndsTheRun) {
  fs_.FailCreate(Path("list0.txt"), EACCES);
  // The create keeps failing, so Retry leads to a second question, and its Quit throws out of SET
  // with no echo file held.
  ScriptedOperator op({Choice::kRetry, Choice::kQuit});
  Console console(fs_, settings_, op, out_);
  EXPECT_THROW(console.SET(19, Path("list0.txt"), false), QuitRun);
  EXPECT_EQ(op.asked.size(), 2u);
  EXPECT_FALSE(console.has_echo_file());
}

// Unattended, a create error offers Retry, so the run quits with status 1
// and the message names the file and the system's error number.
TEST_F(ConsoleTest, UnattendedCreateErrorQuits) {
  fs_.FailCreate(Path("list0.txt"), EACCES);
  std::ostringstream errors;
  std::istringstream answers;
  ConsoleOperator op(errors, answers, /*interactive=*/false);
  Console console(fs_, settings_, op, out_);
  try {
    console.SET(19, Path("list0.txt"), false);
    FAIL() << "no quit";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.status, 1);
  }
  EXPECT_NE(errors.str().find("Error TERM/2013  Create error: " + Path("list0.txt") +
                              " (DOS Error " + std::to_string(EACCES) + ")"),
            std::string::npos)
      << errors.str();
}

// A console that goes away with its echo file open (a run that quits in
// the middle of a list) still ends the file as closing would.
TEST_F(ConsoleTest, DestroyingTheConsoleClosesTheEchoFile) {
  {
    ScriptedOperator op;
    Console console(fs_, settings_, op, out_);
    console.SET(19, Path("temp.txt"), false);
    console.SET(18, "on");
    console.QOUT("a");
  }
  EXPECT_EQ(Get("temp.txt"), "\r\na\x1A");
}

TEST_F(ConsoleTest, AppendingContinuesOverTheEndByte) {
  console_.SET(19, Path("temp.txt"), false);
  console_.SET(18, "on");
  console_.QOUT("a");
  console_.SET(19, "");
  // Reopened for appending, the file holds CR LF a 1A. The next line starts at offset 3, over the
  // old end byte, and the close writes a new one.
  console_.SET(19, Path("temp.txt"), true);
  console_.QOUT("b");
  console_.SET(19, "");
  EXPECT_EQ(Get("temp.txt"), "\r\na\r\nb\x1A");
}

// A full disk loses echoed bytes but neither stops the console nor the run.
TEST_F(ConsoleTest, AFailedEchoWriteIsIgnored) {
  console_.SET(19, Path("temp.txt"), false);
  console_.SET(18, "on");
  // Set after the opening. The first line needs 8 bytes with its line end, so only CR LF a fit;
  // the second line and the end byte are lost.
  fs_.SetWriteBudget(3);
  console_.QOUT("abcdef");
  console_.QOUT("g");
  console_.SET(19, "");
  EXPECT_EQ(Get("temp.txt"), "\r\na");
  EXPECT_EQ(out_.str(), "abcdef\ng\n");
  EXPECT_FALSE(recorded_.write_failures().empty());
}

}  // namespace
}  // namespace patdb::text
