#include "table/line_import.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace patdb::table {
namespace {

using Lines = std::vector<std::pair<uint64_t, std::string>>;

// The lines with their starts, the file fed in pieces of `piece` bytes.
Lines Split(const std::string& file, size_t width, size_t piece) {
  Lines lines;
  LineSplitter split(width, [&](uint64_t start, std::string_view line) {
    lines.emplace_back(start, std::string(line));
  });
  for (size_t at = 0; at < file.size(); at += piece) split.Feed(file.substr(at, piece));
  split.Finish();
  return lines;
}

// Where a line starts in the file does not depend on how the file is
// fed: a CR LF, a lone CR or the end-of-file mark split between two
// pieces still gives the same lines at the same offsets, and each line
// is the file's bytes from its start.
TEST(LineSplitterTest, StartsDoNotDependOnThePieces) {
  const std::string files[] = {
      "ab\r\ncd\r\n\r\nef",       "a\rb\nc\r\r\nlong line here\r\n\x1a", "x\x1a\x1a", "\r\n\r\n",
      "last line without an end",
  };
  for (const std::string& file : files) {
    const Lines whole = Split(file, 8, file.size());
    for (size_t piece = 1; piece < file.size(); ++piece) {
      EXPECT_EQ(Split(file, 8, piece), whole) << piece;
    }
    for (const auto& [start, line] : whole) EXPECT_EQ(file.substr(start, line.size()), line);
  }
  EXPECT_EQ(Split("ab\r\ncd\r\n\r\nef", 8, 3), (Lines{{0, "ab"}, {4, "cd"}, {8, ""}, {10, "ef"}}));
  // Cut to the width; the next line starts behind the long line's CR LF.
  EXPECT_EQ(Split("long line here\r\nnext", 4, 5), (Lines{{0, "long"}, {16, "next"}}));
}

}  // namespace
}  // namespace patdb::table
