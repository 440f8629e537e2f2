#include "run/page_facts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "schema/areas.h"
#include "schema/run_record.h"
#include "text/strings.h"

namespace patdb::run {

namespace {

// Decimal digits without a leading zero, as the run writes a page number;
// nullopt for anything else.
std::optional<int64_t> Decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 15 || digits[0] == '0') return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string PageName(int64_t page) { return "r" + std::to_string(page) + ".htm"; }

text::EntryKind KindOf(const FolderEntries& entries, const std::string& name) {
  return entries.Kind(name);
}

// A page is an ordinary file, or a link to one.
bool IsPage(const FolderEntries& entries, text::FileSystem& files, const std::string& name) {
  const text::EntryKind kind = KindOf(entries, name);
  return kind == text::EntryKind::kFile || (kind == text::EntryKind::kLink && files.IsFile(name));
}

bool IsSavedPage(std::string_view name) {
  const std::string lower = text::LOWER(name);
  auto ends = [&](std::string_view end) {
    return lower.size() > end.size() &&
           lower.compare(lower.size() - end.size(), end.size(), end) == 0;
  };
  return ends(".htm") || ends(".html");
}

MissingPage Missing(text::EntryKind kind) {
  switch (kind) {
    case text::EntryKind::kMissing:
    case text::EntryKind::kFile:
      return MissingPage::kNothing;
    case text::EntryKind::kDirectory:
      return MissingPage::kDirectory;
    case text::EntryKind::kLink:
      return MissingPage::kBrokenLink;
    case text::EntryKind::kOther:
      return MissingPage::kNotAFile;
  }
  return MissingPage::kNothing;
}

std::string Reason(const text::Status& status) {
  return status.os_error() != 0 ? std::strerror(status.os_error()) : status.what();
}

bool BlankOrZero(const std::string& stored) {
  const std::string value = text::LTRIM(stored);
  return value.empty() || value == "0";
}

// The grants before 1976 stand on the full-text pages with their number,
// date and classes only.
constexpr int64_t kFirstFullTextYear = 1976;

}  // namespace

std::optional<int64_t> PageNumberOf(std::string_view name, std::string_view extension) {
  if (name.size() <= 1 + extension.size() || name[0] != 'r' ||
      name.substr(name.size() - extension.size()) != extension) {
    return std::nullopt;
  }
  return Decimal(name.substr(1, name.size() - 1 - extension.size()));
}

void NoteFolder(const FolderEntries& entries, text::FileSystem& files, RunFacts* facts) {
  int64_t found = 0;
  while (IsPage(entries, files, PageName(found + 1))) ++found;
  facts->pages_found = found;
  facts->first_missing = Missing(KindOf(entries, PageName(found + 1)));
  entries.ForEach([&](const std::string& name, text::EntryKind kind) {
    const std::optional<int64_t> page = PageNumberOf(name);
    if (page && *page > found + 1 && IsPage(entries, files, name)) {
      facts->pages_beyond_gap.push_back(*page);
    } else if (!page && found == 0 && IsSavedPage(name) &&
               (kind == text::EntryKind::kFile || kind == text::EntryKind::kLink)) {
      ++facts->pages_named_otherwise;
    }
  });
  std::sort(facts->pages_beyond_gap.begin(), facts->pages_beyond_gap.end());
}

void NoteOldCopies(RunFacts* facts) {
  const std::set<int64_t> beyond(facts->pages_beyond_gap.begin(), facts->pages_beyond_gap.end());
  for (int64_t page = facts->pages_found + 1; page <= facts->pages_parsed; ++page) {
    if (beyond.count(page) > 0) {
      facts->copies_of_pages_beyond_gap.push_back(page);
    } else {
      facts->copies_without_page.push_back(page);
    }
  }
}

namespace {

// The pages that could not be read, from the files the run failed to read.
std::set<int64_t> NoteUnreadable(const std::vector<text::WriteFailure>& read_failures,
                                 RunFacts* facts) {
  std::set<int64_t> unreadable;
  for (const text::WriteFailure& failure : read_failures) {
    std::optional<int64_t> page = PageNumberOf(failure.name, ".htm");
    if (!page) page = PageNumberOf(failure.name, ".txt");
    if (!page || *page > facts->pages_parsed || !unreadable.insert(*page).second) continue;
    facts->unreadable.push_back({*page, Reason(failure.status)});
  }
  std::sort(facts->unreadable.begin(), facts->unreadable.end(),
            [](const UnreadablePage& a, const UnreadablePage& b) { return a.page < b.page; });
  return unreadable;
}

// The page of the current ti record, by what its fields hold.
void NoteRecord(table::WorkAreas& areas, int64_t page, const PatentTitle& patent_title,
                RunFacts* facts) {
  const std::optional<int64_t> year = Decimal(areas.FieldTrimmed("YEAR"));
  const bool no_inventors = BlankOrZero(areas.FieldTrimmed("NRINV"));
  const bool no_number = areas.FieldTrimmed("PATNR").empty();
  if (no_number && !(patent_title && patent_title(page))) {
    facts->not_patent_pages.push_back(page);
  } else if (year && *year < kFirstFullTextYear) {
    facts->without_full_text.push_back(page);
  } else {
    if (no_number || !year || areas.FieldTrimmed("TI").empty()) {
      facts->unrecognised.push_back(page);
    }
    if (no_inventors) facts->without_inventors.push_back(page);
  }
}

}  // namespace

void NotePages(table::WorkAreas& areas, const std::vector<text::WriteFailure>& read_failures,
               const PatentTitle& patent_title, RunFacts* facts) {
  // A page that could not be read gives an empty record: it is named for
  // that, not for what its record lacks.
  const std::set<int64_t> unreadable = NoteUnreadable(read_failures, facts);
  if (!areas.Used() || !areas.HasField("NR")) return;
  for (areas.DBGOTOP(); !areas.AtEnd(); areas.DBSKIP()) {
    const std::string key = areas.FieldTrimmed("NR");
    const std::optional<int64_t> page =
        key.size() > 1 && key[0] == 'n' ? Decimal(std::string_view(key).substr(1)) : std::nullopt;
    if (page && unreadable.count(*page) == 0) NoteRecord(areas, *page, patent_title, facts);
  }
  for (std::vector<int64_t>* pages : {&facts->not_patent_pages, &facts->without_full_text,
                                      &facts->unrecognised, &facts->without_inventors}) {
    std::sort(pages->begin(), pages->end());
  }
}

void NoteLines(std::string_view lines, RunFacts* facts) {
  constexpr std::string_view kStart = "patdb: ";
  while (!lines.empty()) {
    const size_t end = std::min(lines.find('\n'), lines.size());
    std::string_view line = lines.substr(0, end);
    if (line.substr(0, kStart.size()) == kStart) line.remove_prefix(kStart.size());
    if (!line.empty()) facts->notes.emplace_back(line);
    lines.remove_prefix(std::min(end + 1, lines.size()));
  }
}

std::string FolderReading(text::FileSystem& files) {
  text::Status status;
  std::unique_ptr<text::File> file = files.OpenRead(schema::kRunRecordName, &status);
  if (!file) return "";
  // The note is a few lines; a bigger file is none the run wrote.
  constexpr uint64_t kLongest = 1 << 24;
  if (file->Size() > kLongest) return "";
  std::string bytes(static_cast<size_t>(file->Size()), '\0');
  bytes.resize(file->Read(bytes.data(), bytes.size()));
  const std::optional<schema::RunRecord> record = schema::ParseRunRecord(bytes);
  return record ? record->reading : "";
}

bool HoldsPatentTitle(text::FileSystem& files, const std::string& name) {
  text::Status status;
  std::unique_ptr<text::File> file = files.OpenRead(name, &status);
  if (!file) return false;
  constexpr std::string_view kTitle = "United States Patent";
  // Read in blocks, each searched with the end of the one before it, so
  // that a title across two blocks is found.
  std::string window;
  char block[1 << 16];
  for (size_t got; (got = file->Read(block, sizeof block)) > 0;) {
    window.append(block, got);
    if (window.find(kTitle) != std::string::npos) return true;
    window.erase(0, window.size() - std::min(window.size(), kTitle.size() - 1));
  }
  return false;
}

// What the reading gave each page, noted with ti in its area while the
// page loop's tables are still open.
void NoteParsedPages(RunState& state, int64_t pages) {
  if (!state.facts) return;
  state.facts->pages_parsed = pages;
  const int area = state.areas.current_area();
  state.areas.DBSELECTAREA(schema::Area::kTi);
  // The page's copy says whether it is a patent page at all: a page
  // without a patent number is rare, and its copy is read again only then.
  const PatentTitle patent_title = [&state](int64_t page) {
    return HoldsPatentTitle(state.fs, "r" + std::to_string(page) + ".txt");
  };
  NotePages(state.areas, state.fs.read_failures(), patent_title, state.facts);
  state.areas.DBSELECTAREA(area);
  for (const auto& [page, charset] : state.charsets) {
    if (charset == schema::Charset::kUtf8) state.facts->utf8_pages.push_back(page);
  }
}

}  // namespace patdb::run
