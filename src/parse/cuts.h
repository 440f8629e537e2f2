// The cuts every block makes around a marker text, and the tag removal.
//
// The pages are cut by positions, not parsed: "the text after a marker"
// is the text from the position behind the marker's first occurrence, and
// when the marker is missing its position counts as 0, so the text loses
// only its first characters (as many as the marker is long).  The blocks
// rely on that: a line without its label still gives a value.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace patdb::parse {

// The text behind the first marker, and skip bytes more.  Without the
// marker: the text less its first len(marker) + skip bytes.
std::string After(std::string_view text, std::string_view marker, int skip = 0);
// The text behind the last marker, and skip bytes more; without it, as
// for After.
std::string AfterLast(std::string_view text, std::string_view marker, int skip = 0);
// The text from the first marker on, the marker included; the whole text
// when it is missing.
std::string From(std::string_view text, std::string_view marker);
// The text before the first marker; empty when it is missing.
std::string Before(std::string_view text, std::string_view marker);

// Every occurrence of each tag removed, one tag after the other.
std::string RemoveTags(std::string_view text, std::initializer_list<std::string_view> tags);

// A bold country code that stands for China: the pages write it ">CN<"
// as well as ">C<".
bool NamesChina(std::string_view bold_code);

}  // namespace patdb::parse
