// The progress line: nothing at all when standard error is no terminal;
// at a terminal, redrawn at most ten times a second, cleared before any
// message passes and at the end.
#include "run/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>

namespace patdb::run {
namespace {

using std::chrono::milliseconds;
using Time = std::chrono::steady_clock::time_point;

struct Terminal {
  std::stringbuf bytes;
  Time now{};
  ProgressLine::Clock clock() {
    return [this] { return now; };
  }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(ProgressLine, NoTerminalNoLineAndMessagesPassUnchanged) {
  Terminal terminal;
  {
    ProgressLine line(&terminal.bytes, false, terminal.clock());
    std::ostream errors(line.messages());
    line.Phase("copying pages");
    for (int page = 1; page <= 50; ++page) {
      terminal.now += milliseconds(300);
      line.Step(page);
    }
    errors << "Error STORE/103  Data width error: YEAR\n";
    line.Clear();
  }
  EXPECT_EQ(terminal.bytes.str(), "Error STORE/103  Data width error: YEAR\n");
}

TEST(ProgressLine, RedrawnAtMostTenTimesASecond) {
  Terminal terminal;
  ProgressLine line(&terminal.bytes, true, terminal.clock());
  line.Phase("reading pages", 2000);
  // 2,000 pages over two seconds: a page a millisecond.
  for (int page = 1; page <= 2000; ++page) {
    terminal.now += milliseconds(1);
    line.Step(page);
  }
  const std::string out = terminal.bytes.str();
  EXPECT_LE(Count(out, "patdb: reading pages"), 21u) << out;
  EXPECT_GE(Count(out, "patdb: reading pages"), 19u) << out;
  // The last drawing tells the pages done of all and the rate.
  const std::string last = out.substr(out.rfind("\r\x1b[K"));
  EXPECT_EQ(last, "\r\x1b[Kpatdb: reading pages, 2000 of 2000 pages, 1000 pages/s") << last;
}

TEST(ProgressLine, ClearedBeforeAMessageAndAtTheEnd) {
  Terminal terminal;
  {
    ProgressLine line(&terminal.bytes, true, terminal.clock());
    std::ostream errors(line.messages());
    line.Phase("copying pages");
    terminal.now += milliseconds(200);
    line.Step(7);
    errors << "a message\n";
    errors << "a second one\n";  // the line is gone already: nothing to clear
    terminal.now += milliseconds(200);
    line.Step(9);
  }
  EXPECT_EQ(terminal.bytes.str(),
            "\r\x1b[Kpatdb: copying pages"
            "\r\x1b[Kpatdb: copying pages, 7 pages, 35 pages/s"
            "\r\x1b[K"
            "a message\na second one\n"
            "\r\x1b[Kpatdb: copying pages, 9 pages, 22 pages/s"
            "\r\x1b[K");
}

}  // namespace
}  // namespace patdb::run
