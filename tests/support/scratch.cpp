/*
 * Gives a test a temporary working directory with the parsing tables set up in it, a way to feed
 * pages in and a way to read the stored records back. The ScratchDir inside ParsingTables makes
 * its folder current before the constructor's body creates the tables. The working directory
 * belongs to the whole process, so objects whose lives overlap must end in the reverse order of
 * their creation.
 */
#include "support/scratch.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "parse/commit_page.h"
#include "parse/read_page.h"
#include "schema/layouts.h"
#include "text/strings.h"

namespace patdb::test_support {

ScratchDir::ScratchDir() {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) previous_ = cwd;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/patdb-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a zero
  // byte.
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
  if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScratchDir::~ScratchDir() {
  if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) {
    // Nothing to do: the next test makes its own folder current.
  }
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

text::Choice RecordingOperator::Ask(const text::RunError& error) {
  // Kept before any answer, so a retried error is listed once per question: with retries = 2 and
  // three questions that offer both, the answers are Retry, Retry, Default and errors holds three.
  errors.push_back(error);
  if (error.can_retry && retries > 0) {
    --retries;
    return text::Choice::kRetry;
  }
  if (error.can_default) return text::Choice::kDefault;
  throw text::QuitRun(1);
}

ParsingTables::ParsingTables()
    : fs(text::NewPosixFileSystem()),
      files(std::make_unique<text::TextFiles>(*fs)),
      areas(std::make_unique<table::WorkAreas>(*fs, settings, op)) {
  schema::SetUpTables(*areas, *files);
}

// dir_ is declared last and so destroyed first among the members; without this reset the folder
// would be removed while the work areas still exist.
ParsingTables::~ParsingTables() { areas.reset(); }

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

void ParsingTables::CommitLines(const std::vector<std::string>& lines,
                                const std::string& page_key) {
  parse::CommitPage(*areas, parse::ReadPage(JoinLines(lines), page_key));
}

// Puts the former area selection back at the end, but the walk leaves the area's own record
// position past its last record.
std::vector<std::map<std::string, std::string>> ParsingTables::Records(int area) {
  int before = areas->current_area();
  areas->DBSELECTAREA(area);
  // Read in record order whatever index controls the area.
  std::vector<std::pair<uint32_t, std::map<std::string, std::string>>> rows;
  const std::vector<table::FieldDef> fields = areas->Fields();
  areas->DBGOTOP();
  while (!areas->EOF_()) {
    std::map<std::string, std::string> record;
    for (const table::FieldDef& field : fields) {
      std::string value = text::TRIM(areas->Field(field.name));
      record[field.name] = field.type == 'N' ? text::LTRIM(value) : value;
    }
    rows.emplace_back(areas->RECNO(), std::move(record));
    areas->DBSKIP(1);
  }
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::map<std::string, std::string>> out;
  for (auto& row : rows) out.push_back(std::move(row.second));
  areas->DBSELECTAREA(before);
  return out;
}

}  // namespace patdb::test_support
