#include "text/console.h"

#include <ostream>

#include "text/ascii.h"
#include "text/file_names.h"
#include "text/retry.h"

namespace patdb::text {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kEndOfFile = 0x1A;
// Echoed lines are written in blocks of about this size.
constexpr size_t kEchoBlock = 64 * 1024;

// The operator's message for an echo file that cannot be made.
RunError EchoCreateError(const std::string& name, int os_error) {
  RunError error;
  error.subsystem = "TERM";
  error.code = 2013;
  error.description = "Create error";
  error.operand = name;
  error.os_error = os_error;
  error.can_retry = true;
  error.can_default = true;
  return error;
}

}  // namespace

int SwitchText(std::string_view value) {
  if (StartsWithIgnoringCase(value, "on")) return 1;
  if (StartsWithIgnoringCase(value, "off")) return 0;
  return -1;
}

Console::Console(FileSystem& fs, Settings& settings, Operator& op, std::ostream& out)
    : fs_(fs), settings_(settings), operator_(op), out_(out) {}

// A run that ends with the echo file still open (a quit while a list is
// being written) ends it as SET(19, "") would, so the file is complete.
Console::~Console() { CloseEcho(); }

void Console::QOUT(std::string_view text) { Emit(text); }

void Console::QOUT() { Emit(std::string_view()); }

void Console::Emit(std::string_view text) {
  // The console shows lines the Unix way; the echo file gets the line end
  // in front, which is what the finishing copies of the lists expect.
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.put('\n');
  if (echo_on_ && echo_) {
    // Lines are gathered and written in blocks, not one write a line.
    echo_pending_.append(kLineEnd).append(text);
    if (echo_pending_.size() >= kEchoBlock) FlushEcho();
  }
}

void Console::FlushEcho() {
  if (!echo_ || echo_pending_.empty()) return;
  // A failed write is ignored: the run goes on, and the file system
  // keeps the failure for the end of the run.
  echo_end_ += echo_->WriteAt(echo_end_, echo_pending_.data(), echo_pending_.size());
  echo_pending_.clear();
}

void Console::SET(int setting, std::string_view value) {
  switch (setting) {
    case kUniqueSwitch: {
      int turned = SwitchText(value);
      if (turned >= 0) settings_.unique = turned == 1;
      break;
    }
    case kEchoSwitch: {
      int turned = SwitchText(value);
      if (turned >= 0) echo_on_ = turned == 1;
      // The file holds every echoed line whenever the echo changes.
      FlushEcho();
      break;
    }
    case kEchoFile:
      SET(setting, value, false);
      break;
    default:
      break;  // the run changes no other setting
  }
}

void Console::SET(int setting, std::string_view value, bool append) {
  if (setting != kEchoFile) {
    SET(setting, value);
    return;
  }
  CloseEcho();
  if (value.empty()) return;
  std::string name(value);
  if (!HasExtension(name)) name += ".txt";
  OpenEcho(name, append);
}

void Console::CloseEcho() {
  if (!echo_) return;
  FlushEcho();
  echo_->WriteAt(echo_end_, &kEndOfFile, 1);
  echo_->Close();
  echo_.reset();
  echo_end_ = 0;
}

std::unique_ptr<File> Console::TryOpen(const std::string& name, bool append, Status* status) {
  if (!append) return fs_.Create(name, status);
  std::unique_ptr<File> file = fs_.OpenReadWrite(name, status);
  if (!file) return fs_.Create(name, status);
  // Appending goes on where the earlier text ended: over the end-of-file
  // byte that closed it, so that the joined file has only one, at its end.
  echo_end_ = file->Size();
  char last = 0;
  if (echo_end_ > 0 && file->ReadAt(echo_end_ - 1, &last, 1) == 1 && last == kEndOfFile) {
    --echo_end_;
    file->Truncate(echo_end_);
  }
  return file;
}

void Console::OpenEcho(const std::string& name, bool append) {
  // Quit throws from Ask; Default goes on with the console alone.
  echo_ = OpenFileOnOperatorAnswer(
      operator_,
      [&](Status* status) {
        echo_end_ = 0;
        return TryOpen(name, append, status);
      },
      [&](const Status& status) { return EchoCreateError(name, status.os_error()); });
}

}  // namespace patdb::text
