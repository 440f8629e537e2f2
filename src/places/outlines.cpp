/*
 * Turns the outline text built into the program into rings of longitude and latitude. The text is
 * cut into lines, and each line is read word by word through one shared position. A ring is kept
 * only when its whole line can be read. Nothing is cached, so each call for the built-in outlines
 * parses the text anew.
 */
#include "places/outlines.h"

#include <algorithm>
#include <charconv>

namespace patdb::embedded {
std::string_view OutlinesText();  // made by cmake/embed_file.cmake
}  // namespace patdb::embedded

namespace patdb::places {

namespace {

// The next word of the line at *at, which moves past it.
std::string_view Word(std::string_view line, size_t* at) {
  while (*at < line.size() && line[*at] == ' ') ++*at;
  const size_t start = *at;
  while (*at < line.size() && line[*at] != ' ') ++*at;
  return line.substr(start, *at - start);
}

// The whole word must be used up, so "5x" is refused, and so is "+5", since from_chars takes no
// plus sign.
bool Integer(std::string_view word, long* value) {
  return !word.empty() && std::from_chars(word.data(), word.data() + word.size(), *value).ptr ==
                              word.data() + word.size();
}

bool ParseRing(std::string_view line, OutlineRing* ring) {
  size_t at = 0;
  const std::string_view layer = Word(line, &at);
  if (layer != "C" && layer != "S") return false;
  ring->layer = layer == "C" ? OutlineRing::Layer::kCountry : OutlineRing::Layer::kUsState;
  ring->code = std::string(Word(line, &at));
  // Hundredths of a degree, each point after the first as the step from
  // the one before.
  long lon = 0;
  long lat = 0;
  for (;;) {
    const std::string_view x = Word(line, &at);
    if (x.empty()) break;
    long dx = 0;
    long dy = 0;
    // An odd number at the line's end leaves an empty second word, which fails here and drops the
    // ring.
    if (!Integer(x, &dx) || !Integer(Word(line, &at), &dy)) return false;
    lon += dx;
    lat += dy;
    // The sums stay whole until here, so no rounding builds up: "7000 500 -25 10" gives (70, 5),
    // then (69.75, 5.1).
    ring->points.push_back({static_cast<double>(lon) / 100, static_cast<double>(lat) / 100});
  }
  return !ring->code.empty() && ring->points.size() >= 3;
}

}  // namespace

std::vector<OutlineRing> ParseOutlines(std::string_view text) {
  std::vector<OutlineRing> rings;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The last line may have no newline; end + 1 would then pass the text's end.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line[0] == '#') continue;
    OutlineRing ring;
    if (ParseRing(line, &ring)) rings.push_back(std::move(ring));
  }
  return rings;
}

std::vector<OutlineRing> BuiltInOutlines() { return ParseOutlines(embedded::OutlinesText()); }

}  // namespace patdb::places
