// Searches and tag removal within a line that ignore the letter case of
// ASCII letters.  The pages of some years write their tags in lower case
// (<b>, </td>, </i>) where others write them in upper case, and a saved
// copy from a browser lowers every tag; the readings for those layouts
// look for a tag whatever its case.  The pages are searched for the text
// around a tag (a label, a heading), whose case never varies.  Positions count from 1, 0 = none, as
// for text::AT.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace patdb::layout {

// The first occurrence of needle in text, letter case ignored.
int64_t AtNoCase(std::string_view needle, std::string_view text);
bool ContainsNoCase(std::string_view needle, std::string_view text);
// The text behind the first needle; empty when there is none.
std::string AfterNoCase(std::string_view text, std::string_view needle);
// The text before the first needle; the whole text when there is none.
std::string BeforeNoCase(std::string_view text, std::string_view needle);
// Every occurrence of each tag removed, one tag after the other.
std::string RemoveNoCase(std::string_view text, std::initializer_list<std::string_view> tags);

}  // namespace patdb::layout
