/*
 * Builds case-blind cutting and tag removal on one search, AtNoCase, whose 1-based result leaves 0
 * free to mean not found.
 */
#include "layout/no_case.h"

#include <algorithm>

namespace patdb::layout {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(char a, char b) { return Lower(a) == Lower(b); }

}  // namespace

int64_t AtNoCase(std::string_view needle, std::string_view text) {
  // An empty needle counts as absent; a match at position 1 would keep RemoveNoCase looping
  // forever, as nothing would be cut from the rest.
  if (needle.empty() || needle.size() > text.size()) return 0;
  auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(), SameNoCase);
  return found == text.end() ? 0 : (found - text.begin()) + 1;
}

bool ContainsNoCase(std::string_view needle, std::string_view text) {
  return AtNoCase(needle, text) > 0;
}

std::string AfterNoCase(std::string_view text, std::string_view needle) {
  int64_t at = AtNoCase(needle, text);
  // A needle that ends the text gives the same empty result, so callers cannot tell the two apart.
  if (at == 0) return "";
  return std::string(text.substr(static_cast<size_t>(at - 1) + needle.size()));
}

std::string BeforeNoCase(std::string_view text, std::string_view needle) {
  int64_t at = AtNoCase(needle, text);
  if (at == 0) return std::string(text);
  return std::string(text.substr(0, static_cast<size_t>(at - 1)));
}

std::string RemoveNoCase(std::string_view text, std::initializer_list<std::string_view> tags) {
  std::string out(text);
  for (std::string_view tag : tags) {
    std::string kept;
    std::string_view rest = out;
    // Text joined by a cut is not searched again for the same tag: removing "ab" from "aabb"
    // leaves "ab".
    for (int64_t at; (at = AtNoCase(tag, rest)) > 0;) {
      kept.append(rest.substr(0, static_cast<size_t>(at - 1)));
      rest.remove_prefix(static_cast<size_t>(at - 1) + tag.size());
    }
    kept.append(rest);
    out = std::move(kept);
  }
  return out;
}

}  // namespace patdb::layout
