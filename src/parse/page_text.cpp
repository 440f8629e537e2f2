#include "parse/page_text.h"

#include <algorithm>
#include <memory>

#include "table/store_errors.h"
#include "text/strings.h"

namespace patdb::parse {
namespace {

// The file is read in blocks of this size up to a short block.
constexpr size_t kReadBlock = size_t{1} << 24;

// The page number in decimal without blanks.
std::string Digits(int64_t page_number) { return text::LTRIM(text::TRIM(text::STR(page_number))); }

}  // namespace

std::string PageFileName(int64_t page_number) { return "r" + Digits(page_number) + ".txt"; }

std::string PageKey(int64_t page_number) { return "n" + Digits(page_number); }

bool IsPageFileName(std::string_view name) {
  constexpr std::string_view kHead = "r", kTail = ".txt";
  if (name.size() <= kHead.size() + kTail.size() || !name.starts_with(kHead) ||
      !name.ends_with(kTail)) {
    return false;
  }
  const std::string_view digits =
      name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  return digits[0] != '0' && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

std::unique_ptr<text::File> AskAndReopen(text::FileSystem& fs, text::Operator& op,
                                         std::string_view name, text::Status failed) {
  for (;;) {
    if (op.Ask(table::OpenError(name, failed.os_error())) != text::Choice::kRetry) return nullptr;
    std::unique_ptr<text::File> file = fs.OpenRead(name, &failed);
    if (file) return file;
  }
}

std::string ReadOpenFile(text::File& file) {
  // Into a buffer of the file's size, block by block (a single read of
  // gigabytes may come back short); then a probe for bytes beyond that
  // size, in case the file grew, so that the buffer is never copied to a
  // bigger one as long as the size held.
  std::string page(static_cast<size_t>(file.Size()), '\0');
  size_t have = 0;
  for (;;) {
    size_t want = std::min(kReadBlock, page.size() - have);
    if (want == 0) {
      char probe[1 << 16];
      size_t n = file.Read(probe, sizeof probe);
      if (n == 0) break;
      page.append(probe, n);
      have += n;
      if (n < sizeof probe) break;
      continue;
    }
    size_t n = file.Read(page.data() + have, want);
    have += n;
    if (n < want) break;
  }
  page.resize(have);
  return page;
}

std::string ReadPageText(text::FileSystem& fs, text::Operator& op, std::string_view name) {
  text::Status status;
  std::unique_ptr<text::File> file = fs.OpenRead(name, &status);
  if (!file) file = AskAndReopen(fs, op, name, status);
  if (!file) return {};
  std::string page = ReadOpenFile(*file);
  file->Close();
  return page;
}

}  // namespace patdb::parse
