/*
 * Turns a date text into "YYYY-MM-DD", or "YYYY-MM" when it names no day, and gives nothing for a
 * text it cannot read. IsoDate trims blanks, tries the text as a finished ISO date, and otherwise
 * has it split into words that must run month, day, year or month, year. Both paths check the day
 * against the length of its month.
 */
#include "export/dates.h"

#include <array>
#include <cstdio>

namespace patdb::exporter {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The words of a date: runs of letters and runs of digits; blanks,
// commas and points only part them.  No date has more than three; a text
// with more, or with anything else, gives none (count 0).
struct DateWords {
  std::array<std::string_view, 3> word;
  size_t count = 0;
};

// "Jan. 5, 1980" gives "Jan", "5" and "1980". The words are views into text, which must outlive
// them.
DateWords Words(std::string_view text) {
  DateWords words;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == ',' || c == '.' || c == '\t') {
      ++i;
      continue;
    }
    size_t start = i;
    if (IsLetter(c)) {
      while (i < text.size() && IsLetter(text[i])) ++i;
    } else if (IsDigit(c)) {
      while (i < text.size() && IsDigit(text[i])) ++i;
    } else {
      return {};
    }
    if (words.count == words.word.size()) return {};
    words.word[words.count++] = text.substr(start, i - start);
  }
  return words;
}

// True when word is name, in any case.
bool SameLetters(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(word[i]) != name[i]) return false;
  }
  return true;
}

// 1 to 12 for a month's name, in full or its first three letters ("Sept"
// too), in any case; 0 otherwise.
int Month(std::string_view word) {
  static constexpr std::array<const char*, 12> kNames = {
      "january", "february", "march",     "april",   "may",      "june",
      "july",    "august",   "september", "october", "november", "december"};
  if (word.size() < 3) return 0;
  for (size_t m = 0; m < kNames.size(); ++m) {
    std::string_view name = kNames[m];
    // Months count from 0 here, so 8 is September.
    if (SameLetters(word, name) || SameLetters(word, name.substr(0, 3)) ||
        (m == 8 && SameLetters(word, "sept"))) {
      return static_cast<int>(m) + 1;
    }
  }
  return 0;
}

// Checks neither for other characters nor for overflow; the callers pass at most four digits,
// already checked.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Looking at the first character is enough, because Words makes each run all digits or all
// letters.
bool IsYear(std::string_view word) { return word.size() == 4 && IsDigit(word[0]); }

// The month must be 1 to 12, as it indexes the array. February has 29 days in 2000 but 28 in 1900.
int DaysIn(int month, int year) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Day 0 stands for no day: 1980, 1, 0 gives "1980-01".
std::string Format(int year, int month, int day) {
  char out[16];
  if (day == 0) {
    std::snprintf(out, sizeof out, "%04d-%02d", year, month);
  } else {
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
  }
  return out;
}

// "YYYY-MM-DD" as it stands, checked.
std::optional<std::string> AlreadyIso(std::string_view text) {
  // The length is tested first, which keeps the fixed positions below inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!IsDigit(text[i])) return std::nullopt;
  }
  int year = Number(text.substr(0, 4));
  int month = Number(text.substr(5, 2));
  int day = Number(text.substr(8, 2));
  // The month's range is tested before DaysIn uses it.
  if (month < 1 || month > 12 || day < 1 || day > DaysIn(month, year)) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::string> IsoDate(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // This comes before Words, which rejects any text with a hyphen.
  if (std::optional<std::string> iso = AlreadyIso(text)) return iso;
  const DateWords words = Words(text);
  if (words.count < 2) return std::nullopt;
  int month = Month(words.word[0]);
  if (month == 0) return std::nullopt;
  // "Jan., 1980" ends here as "1980-01".
  if (words.count == 2 && IsYear(words.word[1])) {
    return Format(Number(words.word[1]), month, 0);
  }
  const std::string_view day_text = words.word[1];
  // With only two words the third is empty, and the count rejects the text first.
  if (words.count != 3 || day_text.size() > 2 || !IsDigit(day_text[0]) || !IsYear(words.word[2])) {
    return std::nullopt;
  }
  int year = Number(words.word[2]);
  int day = Number(day_text);
  // "Feb. 30, 1980" gives nothing; it does not fall back to the month alone.
  if (day < 1 || day > DaysIn(month, year)) return std::nullopt;
  return Format(year, month, day);
}

}  // namespace patdb::exporter
