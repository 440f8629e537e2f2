#include "run/user_names.h"

#include <memory>
#include <optional>

namespace patdb::run {

namespace {

// pages.csv of a million pages is some 20 MB; anything much larger is not
// the list `patdb number` wrote.
constexpr uint64_t kLargestList = uint64_t{256} << 20;

// The field that starts at `at`, unquoted; moves `at` past it and its line
// end.  False when a quote is not closed.
bool TakeField(std::string_view csv, size_t* at, std::string* field) {
  field->clear();
  if (*at < csv.size() && csv[*at] == '"') {
    size_t i = *at + 1;
    for (;; ++i) {
      if (i >= csv.size()) return false;
      if (csv[i] != '"') {
        *field += csv[i];
      } else if (i + 1 < csv.size() && csv[i + 1] == '"') {
        *field += '"';
        ++i;
      } else {
        break;
      }
    }
    *at = i + 1;
  } else {
    const size_t end = csv.find_first_of("\r\n", *at);
    *field = std::string(csv.substr(*at, end == std::string_view::npos ? end : end - *at));
    *at = end == std::string_view::npos ? csv.size() : end;
  }
  while (*at < csv.size() && csv[*at] != '\n') ++*at;  // the rest of the line
  if (*at < csv.size()) ++*at;
  return true;
}

std::optional<int64_t> KeyPage(std::string_view key) {
  if (key.size() < 2 || key[0] != 'n' || key[1] == '0' || key.size() > 16) return std::nullopt;
  int64_t page = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    page = page * 10 + (c - '0');
  }
  return page;
}

}  // namespace

std::map<int64_t, std::string> UserNames(std::string_view csv, const std::set<int64_t>& pages) {
  std::map<int64_t, std::string> names;
  size_t at = 0;
  std::string field;
  while (at < csv.size() && names.size() < pages.size()) {
    const size_t comma = csv.find_first_of(",\n", at);
    if (comma == std::string_view::npos) break;
    if (csv[comma] == '\n') {  // a line without a comma, such as a blank one
      at = comma + 1;
      continue;
    }
    const std::optional<int64_t> page = KeyPage(csv.substr(at, comma - at));
    at = comma + 1;
    if (!TakeField(csv, &at, &field)) break;
    if (page && pages.count(*page) > 0) names.emplace(*page, field);
  }
  return names;
}

void NoteUserNames(text::FileSystem& files, RunFacts* facts) {
  std::set<int64_t> pages(facts->pages_beyond_gap.begin(), facts->pages_beyond_gap.end());
  for (const UnreadablePage& page : facts->unreadable) pages.insert(page.page);
  for (const std::vector<int64_t>* list : {&facts->not_patent_pages, &facts->without_full_text,
                                           &facts->unrecognised, &facts->without_inventors}) {
    pages.insert(list->begin(), list->end());
  }
  if (pages.empty() || !files.IsFile(kPageListName)) return;
  text::Status status;
  std::unique_ptr<text::File> file = files.OpenRead(kPageListName, &status);
  if (!file || file->Size() > kLargestList) return;
  std::string csv(file->Size(), '\0');
  csv.resize(file->Read(csv.data(), csv.size()));
  facts->user_names = UserNames(csv, pages);
}

}  // namespace patdb::run
