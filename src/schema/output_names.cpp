#include "schema/output_names.h"

#include <algorithm>
#include <array>

namespace patdb::schema {

namespace {

constexpr std::array<std::string_view, 38> kFixed = {
    // The default run, in the order it first writes them.
    "temp.dbf", "data.dbf", "ti.dbf", "ti.dbt", "patref.dbf", "litref.dbf", "litref.dbt", "inv.dbf",
    "ass.dbf", "usclass.dbf", "nr.ntx", "list0.txt", "list.txt", "words.dbf", "temp2.dbf",
    "city2.ntx", "temp.txt", "cit_inv.txt", "word.ntx",
    // The run's note of itself.
    "patdb-run.txt",
    // The tables that --any-layout adds, and the memo of details, the
    // only one of them with memos.
    "cpcclass.dbf", "intclass.dbf", "applicant.dbf", "details.dbf", "related.dbf", "priority.dbf",
    "details.dbt",
    // Their other memos and their indexes: no run writes them yet, but
    // one that comes to would have its record refused without them.
    "cpcclass.dbt", "cpcclass.ntx", "intclass.dbt", "intclass.ntx", "applicant.dbt",
    "applicant.ntx", "details.ntx", "related.dbt", "related.ntx", "priority.dbt", "priority.ntx"};

// How many of them every run writes, and how many with --any-layout.
constexpr size_t kEveryRun = 20;
constexpr size_t kAnyLayoutRun = kEveryRun + 7;

bool IsNumbered(std::string_view name, std::string_view end) {
  if (name.size() < 1 + 1 + end.size() || name[0] != 'r' || !name.ends_with(end)) return false;
  const std::string_view digits = name.substr(1, name.size() - 1 - end.size());
  return digits[0] != '0' && digits.size() <= 18 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsPageCopy(std::string_view name) { return IsNumbered(name, ".txt"); }

}  // namespace

bool IsPageName(std::string_view name) { return IsNumbered(name, ".htm"); }

std::span<const std::string_view> FixedOutputNames() { return kFixed; }

std::span<const std::string_view> RunWrittenNames(bool any_layout) {
  return std::span<const std::string_view>(kFixed).first(any_layout ? kAnyLayoutRun : kEveryRun);
}

bool IsRunOutputName(std::string_view name) {
  return IsPageCopy(name) || std::find(kFixed.begin(), kFixed.end(), name) != kFixed.end();
}

std::optional<std::string> PageOfCopy(std::string_view name) {
  if (!IsPageCopy(name)) return std::nullopt;
  return std::string(name.substr(0, name.size() - 4)) + ".htm";
}

}  // namespace patdb::schema
