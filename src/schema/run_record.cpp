/*
 * Turns a run's note of itself into text and back, as lines of words parted by tabs.
 * ParseRunRecord checks the first line itself and hands each later one to TakeLine; one unsound
 * value rejects the whole note. Pages in Latin-1 get no line when written, since CharsetOf answers
 * Latin-1 for a page without an entry.
 */
#include "schema/run_record.h"

#include <charconv>
#include <vector>

namespace patdb::schema {

namespace {

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> words;
  for (;;) {
    const size_t tab = line.find('\t');
    // Without a tab left this takes the rest of the line, so even an empty line gives one word, an
    // empty one.
    words.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return words;
    line.remove_prefix(tab + 1);
  }
}

bool ReadNumber(std::string_view text, std::int64_t* out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // from_chars accepts a minus sign and stops at the first character that is no digit, so "-5" and
  // "12x" are refused here, as is a number too large for 64 bits.
  return error == std::errc() && end == text.data() + text.size() && *out >= 0;
}

// Takes one line after the first into *record; false when the line is
// one of the note's own but its value is not sound.
bool TakeLine(const std::vector<std::string_view>& words, RunRecord* record) {
  if (words.size() == 3 && words[0] == "charset") {
    std::int64_t page = 0;
    if (!ReadNumber(words[1], &page)) return false;
    if (words[2] == "utf-8") record->charsets[page] = Charset::kUtf8;
    return words[2] == "utf-8" || words[2] == "latin-1";
  }
  if (words.size() != 2) return true;  // a line a later version added
  if (words[0] == "reading") {
    record->reading = words[1];
    return words[1] == "default" || words[1] == "any-layout";
  }
  if (words[0] == "version") record->version = words[1];
  if (words[0] == "time") record->time = words[1];
  if (words[0] == "pages") return ReadNumber(words[1], &record->pages);
  // Any other line is one a later version added: passed over.
  return true;
}

}  // namespace

Charset RunRecord::CharsetOf(std::int64_t page) const {
  const auto found = charsets.find(page);
  return found == charsets.end() ? Charset::kLatin1 : found->second;
}

std::string FormatRunRecord(const RunRecord& record) {
  std::string out = "patdb-run\t1\n";
  // Values are written as they stand: a tab inside version would make three words of its line,
  // which TakeLine passes over.
  out += "reading\t" + record.reading + "\n";
  out += "version\t" + record.version + "\n";
  out += "time\t" + record.time + "\n";
  out += "pages\t" + std::to_string(record.pages) + "\n";
  for (const auto& [page, charset] : record.charsets) {
    if (charset == Charset::kUtf8) out += "charset\t" + std::to_string(page) + "\tutf-8\n";
  }
  return out;
}

std::optional<RunRecord> ParseRunRecord(std::string_view bytes) {
  RunRecord record;
  bool first = true;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    const std::vector<std::string_view> words = SplitTabs(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
    if (first) {
      if (words.size() != 2 || words[0] != "patdb-run" || words[1] != "1") return std::nullopt;
      first = false;
    } else if (!TakeLine(words, &record)) {
      return std::nullopt;
    }
  }
  // Reached with first still set only for empty input; a note of the first line alone is accepted
  // and keeps the record's initial values.
  if (first) return std::nullopt;
  return record;
}

}  // namespace patdb::schema
