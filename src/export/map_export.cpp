/*
 * Draws the inventor places as an SVG picture and writes it to a file. WriteMap gathers the places
 * and the page count, reduces the places to one per key, has MapSvg make the whole picture in
 * memory, and then takes a NewFile through Create, Write, Finish and PutInPlace. A failure or stop
 * request on the way skips the remaining file steps.
 */
#include "export/map_export.h"

#include <map>
#include <memory>
#include <vector>

#include "export/new_file.h"
#include "export/place_data.h"
#include "places/map_svg.h"

namespace patdb::exporter {

const char* const kMapUsage =
    "Usage: patdb map FILE.svg [-C DIR]\n"
    "\n"
    "Draws the inventor places of the tables that patdb made in the working\n"
    "directory (or in DIR) as an SVG picture: a circle per located place, its area\n"
    "in proportion to the place's weighted inventor entries, over the country\n"
    "outlines; the US with its states (Alaska and Hawaii in insets) when most\n"
    "places are in the US, else the world.  The largest places are named; a\n"
    "legend tells the scale and how many pages and places the map shows.  FILE\n"
    "is replaced only when the picture is complete; a failed map leaves no file.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR   read the tables of DIR\n"
    "  --help                    show this text\n"
    "\n"
    "Exit status: 0 done; 1 a table is missing or damaged, or the picture could\n"
    "not be written; 2 a wrong command line.\n";

text::Status WriteMap(text::FileSystem& fs, const places::PlaceCounter& counter,
                      const std::string& path, std::string* summary,
                      const std::function<bool()>& stopped) {
  // Both reads come before the file is created, so a failure here returns with the path untouched
  // and *summary not set.
  std::vector<PlaceFeature> features;
  uint64_t pages = 0;
  text::Status status = GatherPlaces(fs, counter, &features);
  if (status.ok()) status = CountPages(fs, &pages);
  if (!status.ok()) return status;
  // One circle per inventor place: places that differ only in what the
  // place key leaves out (a state outside the US) are one place.
  std::map<std::string, places::MapPlace> by_key;
  // Serves as a set of keys, located or not, and its size is the total that the located places are
  // measured against. Keys A without a position, A with one and B without one give 1 of 2 located.
  std::map<std::string, bool> inventor_places;
  for (const PlaceFeature& feature : features) {
    if (feature.count.entries == 0) continue;
    const places::LocatedPlace& place = feature.place;
    inventor_places.emplace(place.key, true);
    if (place.level == places::Level::kNone) continue;
    // emplace keeps the first located place of a key; a later one with the same key changes
    // neither position nor weight, so nothing is added up twice.
    by_key.emplace(place.key, places::MapPlace{place.key, place.country, place.lon, place.lat,
                                               feature.count.weighted});
  }
  std::vector<places::MapPlace> located;
  // Moves the places out in the order of their keys; by_key is not read again.
  for (auto& entry : by_key) located.push_back(std::move(entry.second));
  places::MapFacts facts;
  facts.pages = pages;
  facts.inventor_places = inventor_places.size();
  const std::string svg = places::MapSvg(located, facts, places::BuiltInOutlines());

  std::unique_ptr<NewFile> file;
  status = NewFile::Create(path, &file);
  if (status.ok()) status = file->Write(svg);
  if (status.ok()) status = file->Finish();
  // Asked once, when the picture is complete but does not yet have its name.
  if (status.ok() && stopped && stopped()) status = text::Status::Error("stopped");
  if (status.ok()) status = file->PutInPlace();
  *summary = std::to_string(located.size()) + " of " + std::to_string(facts.inventor_places) +
             " inventor places located, " + std::to_string(pages) + " pages";
  // By now *summary is set even if writing failed or was stopped, so only the status tells whether
  // the map was made.
  return status;
}

}  // namespace patdb::exporter
