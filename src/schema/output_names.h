// Every name that a run of the program writes in its folder: the page
// copies r<k>.txt and a fixed set of tables, memos, indexes and lists.
// The staging acts on a record it finds in a folder only where every name
// in it is one of these, so a name a run comes to write is added here.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace patdb::schema {

// The fixed names, page copies aside; the tables of --any-layout too.
std::span<const std::string_view> FixedOutputNames();

// The fixed names that a run writes, in the order it first writes them:
// those of every run, and with any_layout the tables that option adds.
std::span<const std::string_view> RunWrittenNames(bool any_layout);

// True for "r<k>.txt" (k a page number: digits, no leading zero) and for
// each fixed name; false for anything else, pages and a name with a
// byte after a fixed name (a NUL included) among them.
bool IsRunOutputName(std::string_view name);

// True for a page's name, "r<k>.htm".
bool IsPageName(std::string_view name);

// The page that a page copy is made from ("r7.txt" -> "r7.htm"); none
// for any other name.  A copy gets no permission bit its page lacks.
std::optional<std::string> PageOfCopy(std::string_view name);

}  // namespace patdb::schema
