// The key by which a place name is looked up in the gazetteer: the name's
// letters and digits only, in small letters and without accents, so that
// «Mountain View», «Mountainview» and «MOUNTAIN-VIEW» meet, and so do
// «Sankt Pölten» and «Sankt Polten».
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace patdb::places {

// The keys of a UTF-8 name, the first the plain one: letters without
// their accents (ü -> u, ß -> ss, ø -> o), other characters parting
// words, the short words "st", "ste", "mt", "ft" read as "saint",
// "sainte", "mount", "fort" (and German "sankt" as "saint", since «St.
// Augustin» is Sankt Augustin), a word's ending "bour" read as "bor"
// (the British spelling as the American), and the words joined.  A name with a German
// umlaut also gives the key with the umlaut written out (ü -> ue), the
// form of «Muenchen» and «Zuerich»; a Dutch name with the article "'s"
// or "'t" before it (« 's-Gravenzande») also gives the key without it.
// A name without a letter or digit
// gives no key.
std::vector<std::string> NameKeys(std::string_view utf8);
// The same keys appended to *keys.
void AppendNameKeys(std::string_view utf8, std::vector<std::string>* keys);

// The name less an administrative ending of East Asian places and of
// counties, where it has one after a blank or a hyphen: "-shi", "-si",
// "-ku", "-gun", "-ken", "-city", " City", " County", " Hsien",
// " Prefecture" (in any
// case): «Seong-nam-si» -> «Seong-nam», «Taoyuan Hsien» -> «Taoyuan».
// Empty when the name has no such ending.
std::string_view WithoutAdminEnding(std::string_view name);

// Latin-1 bytes as UTF-8 (the tables hold bytes; the gazetteer is UTF-8).
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace patdb::places
