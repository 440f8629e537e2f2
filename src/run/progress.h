// The progress line: while the run works, one line on standard error
// that tells the phase, the pages done (of all pages, where known) and
// the pages per second; redrawn at most ten times a second and cleared at
// the end.  Only at a terminal: when standard error is a file or a pipe
// nothing of it is written, so logs and captured output stay as they are.
//
// Messages for the operator go to the same terminal.  They pass through
// messages(), a stream buffer that clears the line before the first byte
// of a message, so that no message is written over or after it; the line
// comes back with the next redraw.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace patdb::run {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // terminal: where standard error's bytes go; enabled: whether it is a
  // terminal.  Disabled, the line writes nothing and messages() passes
  // every byte on unchanged.
  ProgressLine(std::streambuf* terminal, bool enabled,
               Clock clock = std::chrono::steady_clock::now);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The buffer to put in front of the terminal for every other output.
  std::streambuf* messages();

  // A new phase; total 0 when the number of pages is not known yet.
  void Phase(std::string_view name, int64_t total = 0);
  // Pages done so far in the phase.
  void Step(int64_t done);
  // Removes the line (it comes back with the next Phase or Step).
  void Clear();

 private:
  class Messages;
  void Draw(std::chrono::steady_clock::time_point now);

  std::streambuf* terminal_;
  bool enabled_;
  Clock clock_;
  std::unique_ptr<Messages> messages_;
  std::string phase_;
  int64_t total_ = 0, done_ = 0;
  std::chrono::steady_clock::time_point started_{}, drawn_{};
  bool shown_ = false, ever_drawn_ = false;
};

}  // namespace patdb::run
