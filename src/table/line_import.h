// Splitting a text file into the lines of an import, one record a line.
//
// A line ends at CR LF and nowhere else; a lone CR or LF stays in the
// line.  A single 0x1A as the very last byte of the file is an end-of-file
// mark and is dropped.  A file that ends with CR LF has no empty line
// after it.  Bytes of a line beyond the record width are dropped.
//
// These are the rules of reading the file in windows of width + 4 bytes
// from the start of each line: the last byte of the file can only be
// dropped from a short window (the file's end), and when the last line
// is too long for its window the byte lies beyond the width anyway.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace patdb::table {

class LineSplitter {
 public:
  using Emit = std::function<void(std::string_view line)>;
  // The same with the offset in the file where the line starts: a line is
  // always the bytes of the file from there on, so a reader that holds
  // the whole file can keep the line as that offset.
  using EmitAt = std::function<void(uint64_t start, std::string_view line)>;
  // width: the record width; each line handed on is cut to it.
  LineSplitter(size_t width, Emit emit);
  LineSplitter(size_t width, EmitAt emit) : width_(width), emit_(std::move(emit)) {}

  // The next bytes of the file, in order.
  void Feed(std::string_view bytes);
  // The end of the file.
  void Finish();

 private:
  void Take(std::string_view bytes);  // bytes known not to be the file's last
  void AddToLine(std::string_view bytes);
  void EndLine(uint64_t next_start);

  size_t width_;
  EmitAt emit_;
  uint64_t taken_ = 0;         // bytes of the file taken so far
  uint64_t line_start_ = 0;    // where the current line starts in the file
  std::string line_;           // the line so far, at most width_ bytes
  bool line_started_ = false;  // a byte of the current line was seen
  bool cr_pending_ = false;    // the last byte taken was a CR
  bool has_last_ = false;      // the held-back byte: maybe the file's last
  char last_ = 0;
};

}  // namespace patdb::table
