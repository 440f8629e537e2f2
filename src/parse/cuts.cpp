/*
 * Turns marker searches into 1-based cut positions, where a missing marker counts as 0 and still
 * yields a result.
 */
#include "parse/cuts.h"

#include "text/strings.h"

namespace patdb::parse {

using text::AT;
using text::RAT;
using text::SUBSTR;

std::string After(std::string_view text, std::string_view marker, int skip) {
  // For "</I>" found at 5 the cut starts at 9; missing, it starts at 4, dropping three bytes.
  return SUBSTR(text, AT(marker, text) + static_cast<int64_t>(marker.size()) + skip);
}

std::string AfterLast(std::string_view text, std::string_view marker, int skip) {
  return SUBSTR(text, RAT(marker, text) + static_cast<int64_t>(marker.size()) + skip);
}

std::string From(std::string_view text, std::string_view marker) {
  return SUBSTR(text, AT(marker, text));
}

std::string Before(std::string_view text, std::string_view marker) {
  return SUBSTR(text, 1, AT(marker, text) - 1);
}

std::string RemoveTags(std::string_view text, std::initializer_list<std::string_view> tags) {
  std::string result(text);
  // Each pass searches the shortened text, so a removal can join pieces into a tag listed later.
  for (std::string_view tag : tags) result = text::STRTRAN(result, tag, "");
  return result;
}

bool NamesChina(std::string_view bold_code) {
  return text::Contains(">CN<", bold_code) || text::Contains(">C<", bold_code);
}

}  // namespace patdb::parse
