// End-to-end runs of the program over the folders in tests/e2e/cases.
//
// Each case folder holds input/ (pages and any stale files a run finds) and
// expected.txt, the DumpFolder text of everything the run leaves behind,
// worked out by hand (tests/e2e/README.md tells how). The run is made in a
// scratch copy of input/, twice, so that the second run shows that a run
// over its own leftovers gives the same files again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/table_dump.h"

namespace {

namespace fs = std::filesystem;
using patdb::testing::DumpFolder;
using patdb::testing::UnescapeBytes;

fs::path CasesDir() { return fs::path(PATDB_SOURCE_DIR) / "tests" / "e2e" / "cases"; }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The dump of an r<k>.txt is one line of many kilobytes; show the part
// around the first difference only.
std::string Window(const std::string& line, std::size_t column) {
  constexpr std::size_t kBefore = 60, kWidth = 160;
  std::size_t from = std::min(column > kBefore ? column - kBefore : 0, line.size());
  std::string cut = line.substr(from, kWidth);
  return (from > 0 ? "..." : "") + cut + (from + kWidth < line.size() ? "..." : "");
}

std::size_t FirstDifference(const std::string& x, const std::string& y) {
  std::size_t column = 0;
  while (column < x.size() && column < y.size() && x[column] == y[column]) ++column;
  return column;
}

// A unified-diff-like account of the first few hunks, from a longest
// common subsequence of the lines (dumps are small enough for the table).
std::string DiffReport(const std::string& want, const std::string& got) {
  const auto a = SplitLines(want), b = SplitLines(got);
  const std::size_t n = a.size(), m = b.size();
  if (n * m > 50'000'000) return "(dumps too large to compare line by line)\n";
  std::vector<std::uint32_t> lcs((n + 1) * (m + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return lcs[i * (m + 1) + j]; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  struct Op {
    char kind;  // ' ', '-' or '+'
    std::size_t i, j;
  };
  std::vector<Op> ops;
  for (std::size_t i = 0, j = 0; i < n || j < m;) {
    if (i < n && j < m && a[i] == b[j]) {
      ops.push_back({' ', i++, j++});
    } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
      ops.push_back({'-', i++, j});
    } else {
      ops.push_back({'+', i, j++});
    }
  }
  constexpr std::size_t kContext = 2, kHunks = 4, kLinesPerSide = 10;
  std::ostringstream out;
  std::size_t hunks = 0;
  for (std::size_t k = 0; k < ops.size() && hunks < kHunks;) {
    if (ops[k].kind == ' ') {
      ++k;
      continue;
    }
    std::size_t first = k >= kContext ? k - kContext : 0;
    std::size_t last = k;  // one past the hunk's last change
    while (last < ops.size()) {
      std::size_t gap = last;
      while (gap < ops.size() && ops[gap].kind == ' ') ++gap;
      if (gap == ops.size() || gap - last > 2 * kContext) break;
      while (gap < ops.size() && ops[gap].kind != ' ') ++gap;
      last = gap;
    }
    std::size_t stop = std::min(ops.size(), last + kContext);
    std::string file;
    for (std::size_t i = std::min(ops[k].i, n); i-- > 0;) {
      if (a[i].rfind("=== ", 0) == 0) {
        file = a[i].substr(4);
        break;
      }
    }
    out << "@@ -" << ops[first].i + 1 << " +" << ops[first].j + 1 << " @@ in " << file << "\n";
    std::vector<std::size_t> minus, plus;
    for (std::size_t q = first; q < stop; ++q) {
      if (ops[q].kind != ' ') (ops[q].kind == '-' ? minus : plus).push_back(q);
    }
    std::size_t shown_minus = 0, shown_plus = 0;
    for (std::size_t q = first; q < stop; ++q) {
      const Op& op = ops[q];
      if (op.kind == ' ') {
        out << " " << Window(a[op.i], 0) << "\n";
        continue;
      }
      // Pair the r-th removed line with the r-th added one of the hunk to
      // centre both on their first difference.
      auto& own = op.kind == '-' ? minus : plus;
      auto& other = op.kind == '-' ? plus : minus;
      std::size_t r = std::find(own.begin(), own.end(), q) - own.begin();
      const std::string& line = op.kind == '-' ? a[op.i] : b[op.j];
      std::size_t column = 0;
      if (r < other.size()) {
        const Op& peer = ops[other[r]];
        column = FirstDifference(line, op.kind == '-' ? b[peer.j] : a[peer.i]);
      }
      std::size_t& shown = op.kind == '-' ? shown_minus : shown_plus;
      if (++shown <= kLinesPerSide) out << op.kind << Window(line, column) << "\n";
    }
    if (shown_minus > kLinesPerSide || shown_plus > kLinesPerSide) {
      out << "(" << shown_minus << " lines removed, " << shown_plus << " added in this hunk)\n";
    }
    ++hunks;
    k = last;
  }
  return out.str();
}

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  int exit_status = -1;
  std::string standard_output;
};

RunResult RunProgram(const fs::path& folder, const fs::path& stdout_file) {
  std::string command = ShellQuote(PATDB_BINARY) + " -C " + ShellQuote(folder.string()) +
                        " </dev/null >" + ShellQuote(stdout_file.string());
  int raw = std::system(command.c_str());
  RunResult result;
  result.exit_status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.standard_output = ReadAll(stdout_file);
  return result;
}

// The bytes of one text file as expected.txt records them.
std::string ExpectedFile(const std::string& expected_dump, const std::string& name) {
  auto lines = SplitLines(expected_dump);
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    const std::string& body = lines[i + 2];
    if (lines[i] == "=== " + name && body.size() >= 2) {
      return UnescapeBytes(std::string_view(body).substr(1, body.size() - 2));
    }
  }
  return "";
}

// The console shows every line the echo files receive: each echoed line
// there is preceded by CR LF, and closing adds 0x1A. On standard output
// each line is followed by "\n".
std::string ConsoleOf(const std::string& echo_file) {
  std::string body = echo_file;
  if (!body.empty() && body.back() == '\x1A') body.pop_back();
  std::string out;
  std::size_t at = 0;
  while ((at = body.find("\r\n", at)) != std::string::npos) {
    at += 2;
    std::size_t next = body.find("\r\n", at);
    out += body.substr(at, next == std::string::npos ? std::string::npos : next - at) + "\n";
  }
  return out;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  if (!fs::is_directory(CasesDir())) return names;
  for (const auto& entry : fs::directory_iterator(CasesDir())) {
    if (entry.is_directory() && fs::exists(entry.path() / "expected.txt")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, RunLeavesTheExpectedFiles) {
  const std::string name = GetParam();
  const fs::path case_dir = CasesDir() / name;
  // Scratch folders go beside the program in the build tree, wherever the
  // tests are started from.
  const fs::path work = fs::path(PATDB_BINARY).parent_path() / "e2e_scratch";
  const fs::path scratch = work / name;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  // Dot files (a placeholder that keeps an empty input/ in the repository)
  // are no input of a run.
  std::vector<fs::path> pages;
  if (fs::is_directory(case_dir / "input")) {
    for (const auto& entry : fs::directory_iterator(case_dir / "input")) {
      std::string file = entry.path().filename().string();
      if (!entry.is_regular_file() || file.front() == '.') continue;
      fs::copy_file(entry.path(), scratch / file);
      if (entry.path().extension() == ".htm") pages.push_back(entry.path());
    }
  }
  const std::string expected = ReadAll(case_dir / "expected.txt");
  const std::string console = ConsoleOf(ExpectedFile(expected, "list0.txt")) +
                              ConsoleOf(ExpectedFile(expected, "temp.txt"));

  std::string first_dump;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("run " + std::to_string(round) + " in " + scratch.string());
    RunResult run = RunProgram(scratch, work / (name + ".stdout.txt"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, console) << "standard output is not the two lists";

    const std::string dump = DumpFolder(scratch.string());
    const fs::path actual = work / (name + ".actual" + std::to_string(round) + ".txt");
    if (dump != expected) {
      WriteAll(actual, dump);
      ADD_FAILURE() << "files differ from " << (case_dir / "expected.txt").string()
                    << "\nwhole actual dump: " << actual.string() << "\n"
                    << DiffReport(expected, dump);
    } else {
      fs::remove(actual);
    }
    if (round == 1) {
      first_dump = dump;
    } else if (dump != first_dump) {
      ADD_FAILURE() << "a second run in the same folder gives other files\n"
                    << DiffReport(first_dump, dump);
    }
    for (const auto& page : pages) {
      EXPECT_EQ(ReadAll(scratch / page.filename()), ReadAll(page))
          << page.filename().string() << " was changed by the run";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& case_info) {
                           std::string id = case_info.param;
                           for (char& c : id) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return id;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EndToEnd);

}  // namespace
