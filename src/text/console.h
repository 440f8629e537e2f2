// The console and the echo file.
//
// QOUT writes a line end before each line, not after it; while the echo
// is on and an echo file is open, the same bytes go to the echo file, and
// closing the echo file appends one end-of-file byte 0x1A.  The finishing
// copies of the reports depend on exactly these bytes.
//
// The console itself is standard output, where users expect each line to
// end with a newline; only the sequence of lines matters there.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "text/operator.h"
#include "text/settings.h"

namespace patdb::text {

class Console {
 public:
  // The settings that SET changes, by their numbers.
  // Index creation keeps only the first record of each key (Settings::unique).
  static constexpr int kUniqueSwitch = 10;
  // Console lines are copied to the echo file.
  static constexpr int kEchoSwitch = 18;
  // The echo file's name; an empty name closes it.
  static constexpr int kEchoFile = 19;

  Console(FileSystem& fs, Settings& settings, Operator& op, std::ostream& out);
  ~Console();

  void QOUT(std::string_view text);
  void QOUT();

  // SET(kUniqueSwitch, switch) and SET(kEchoSwitch, switch) turn those
  // switches; SET(kEchoFile, "") closes the echo file, and SET(kEchoFile,
  // name) is SET(kEchoFile, name, false).  Switch texts: "on..." switches
  // on, "off..." off (any case), anything else changes nothing.  Other
  // setting numbers are ignored.
  void SET(int setting, std::string_view value);
  // SET(kEchoFile, name, false): closes an open echo file (writing 0x1A),
  // then creates name (".txt" added when it has no extension), empty, and
  // makes it the echo file; the echo switch stays as it is.  With append
  // true an existing file is continued, over the 0x1A that ended it.  A
  // file that cannot be made goes to the operator as TERM/2013 "Create
  // error".
  void SET(int setting, std::string_view value, bool append);

  bool echo_on() const { return echo_on_; }
  bool has_echo_file() const { return echo_ != nullptr; }

 private:
  // Writes the end-of-file byte to an open echo file and closes it.
  void CloseEcho();
  void FlushEcho();
  // Makes name the echo file; on failure asks the operator, who may retry,
  // go on without an echo file, or quit.
  void OpenEcho(const std::string& name, bool append);
  std::unique_ptr<File> TryOpen(const std::string& name, bool append, Status* status);
  // One line to the console and, while copying is active, to the echo file.
  void Emit(std::string_view text);

  FileSystem& fs_;
  Settings& settings_;
  Operator& operator_;
  std::ostream& out_;
  bool echo_on_ = false;
  std::unique_ptr<File> echo_;
  std::string echo_pending_;  // echoed bytes not yet written
  uint64_t echo_end_ = 0;     // where the next echoed bytes go
};

// The switch text rules: true for on, false for off, nothing for "leave it".
// Returns 1 (on), 0 (off) or -1 (unchanged).
int SwitchText(std::string_view value);

}  // namespace patdb::text
