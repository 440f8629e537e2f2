/*
 * Cuts a stream of bytes into lines at CR LF and hands each one to a callback with the offset
 * where it starts. Feed passes on all but the newest byte, Take does the splitting, and Finish
 * settles the held byte and hands on a last line that has no CR LF. The pieces may break anywhere,
 * even between CR and LF, but must come in file order with Finish after the last.
 */
#include "table/line_import.h"

#include <algorithm>
#include <cstring>

#include "table/dbf_format.h"

namespace patdb::table {

LineSplitter::LineSplitter(size_t width, Emit emit)
    : LineSplitter(width,
                   [emit = std::move(emit)](uint64_t, std::string_view line) { emit(line); }) {}

void LineSplitter::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  // Hold the newest byte back: only the file's very last byte may be an
  // end-of-file mark.
  if (has_last_) Take(std::string_view(&last_, 1));
  Take(bytes.substr(0, bytes.size() - 1));
  last_ = bytes.back();
  has_last_ = true;
}

void LineSplitter::Finish() {
  if (has_last_ && static_cast<uint8_t>(last_) != dbf::kEndOfData) {
    Take(std::string_view(&last_, 1));
  }
  has_last_ = false;
  // A CR still waiting here has no LF behind it, so it is part of the line.
  if (cr_pending_) {
    AddToLine("\r");
    cr_pending_ = false;
  }
  if (line_started_) EndLine(taken_);
}

void LineSplitter::Take(std::string_view bytes) {
  while (!bytes.empty()) {
    if (cr_pending_) {
      cr_pending_ = false;
      if (bytes[0] == '\n') {
        bytes.remove_prefix(1);
        ++taken_;
        EndLine(taken_);
        continue;
      }
      // taken_ already counted this CR when it was set aside, so only the line gets it now.
      AddToLine("\r");
    }
    const void* cr = std::memchr(bytes.data(), '\r', bytes.size());
    if (cr == nullptr) {
      AddToLine(bytes);
      taken_ += bytes.size();
      return;
    }
    size_t at = static_cast<const char*>(cr) - bytes.data();
    // Allowed only while the line has no earlier bytes in line_, which this path would leave out.
    // With width 3, "abcd\r\nx" gives "abc" at offset 0 and the next line starts at 6.
    if (!line_started_ && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
      // A whole line within these bytes goes on without a copy of its own.
      emit_(line_start_, bytes.substr(0, std::min(at, width_)));
      bytes.remove_prefix(at + 2);
      taken_ += at + 2;
      line_start_ = taken_;
      continue;
    }
    AddToLine(bytes.substr(0, at));
    line_started_ = true;
    cr_pending_ = true;
    bytes.remove_prefix(at + 1);
    taken_ += at + 1;
  }
}

void LineSplitter::AddToLine(std::string_view bytes) {
  if (bytes.empty()) return;
  line_started_ = true;
  if (line_.size() < width_) line_.append(bytes.substr(0, width_ - line_.size()));
}

void LineSplitter::EndLine(uint64_t next_start) {
  emit_(line_start_, line_);
  line_.clear();
  line_started_ = false;
  line_start_ = next_start;
}

}  // namespace patdb::table
