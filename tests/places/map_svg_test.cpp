#include "places/map_svg.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/scratch.h"

namespace patdb::places {
namespace {

using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::WriteFile;

int Shell(const std::string& command) {
  int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The radius of each place's circle, by the place's name (its tooltip).
std::map<std::string, double> Radii(const std::string& svg) {
  std::map<std::string, double> radii;
  const std::string circle = "<circle class=\"place\"";
  for (size_t at = svg.find(circle); at != std::string::npos; at = svg.find(circle, at + 1)) {
    const size_t r = svg.find(" r=\"", at) + 4;
    const size_t title = svg.find("<title>", at) + 7;
    radii[svg.substr(title, svg.find(": ", title) - title)] = std::stod(svg.substr(r));
  }
  return radii;
}

std::vector<MapPlace> WorldPlaces() {
  return {{"Tokyo, JP", "JP", 139.69, 35.68, 16},
          {"Munchen, DE", "DE", 11.58, 48.14, 4},
          {"Austin TX, US", "US", -97.74, 30.27, 1},
          {"A & B <C> \"D\" 'E'\x01, GB", "GB", -0.12, 51.5, 2}};
}

TEST(MapSvg, CircleAreasAreInProportionToTheWeights) {
  const std::string svg = MapSvg(WorldPlaces(), {10, 5}, BuiltInOutlines());
  const std::map<std::string, double> r = Radii(svg);
  ASSERT_EQ(r.size(), 4u) << svg.substr(0, 2000);
  // Four times the weight is twice the radius.
  EXPECT_NEAR(r.at("Tokyo, JP") / r.at("Munchen, DE"), 2, 0.01);
  EXPECT_NEAR(r.at("Munchen, DE") / r.at("Austin TX, US"), 2, 0.01);
  EXPECT_NE(svg.find("10 pages; 4 of 5 inventor places located"), std::string::npos);
}

TEST(MapSvg, MostPlacesInTheUsGiveTheUsWithItsStates) {
  const std::vector<OutlineRing> outlines = BuiltInOutlines();
  std::vector<MapPlace> us = {{"Austin TX, US", "US", -97.74, 30.27, 3},
                              {"Boston MA, US", "US", -71.06, 42.36, 2},
                              {"Honolulu HI, US", "US", -157.86, 21.31, 1},
                              {"Tokyo, JP", "JP", 139.69, 35.68, 16}};
  const std::string us_map = MapSvg(us, {4, 4}, outlines);
  EXPECT_NE(us_map.find("Inventor places in the United States"), std::string::npos);
  EXPECT_NE(us_map.find("class=\"state\""), std::string::npos);
  // Hawaii is in its inset; Tokyo is left out, and the map says so.
  EXPECT_EQ(Radii(us_map).size(), 3u);
  EXPECT_TRUE(Radii(us_map).count("Honolulu HI, US"));
  EXPECT_NE(us_map.find("1 of them outside the US"), std::string::npos);
  EXPECT_NE(us_map.find(">Austin TX</text>"), std::string::npos);

  us.resize(2);
  us.push_back({"Tokyo, JP", "JP", 139.69, 35.68, 16});
  us.push_back({"Osaka, JP", "JP", 135.5, 34.69, 1});
  const std::string world = MapSvg(us, {4, 4}, outlines);
  EXPECT_EQ(world.find("class=\"state\""), std::string::npos);
  EXPECT_EQ(Radii(world).size(), 4u);
}

TEST(MapSvg, OnlyTheLargestPlacesAreNamed) {
  std::vector<MapPlace> many;
  for (int i = 0; i < 30; ++i) {
    // Spread out, so that no two names meet.
    many.push_back(
        {"P" + std::to_string(i), "BR", -170.0 + 11 * i, -50.0 + 4 * (i % 20), 100.0 - i});
  }
  const std::string svg = MapSvg(many, {30, 30}, {});
  EXPECT_NE(svg.find(">P0</text>"), std::string::npos);
  EXPECT_NE(svg.find(">P9</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">P10</text>"), std::string::npos);
}

// Any browser opens it: well-formed XML whatever the place names hold,
// and librsvg draws it.
TEST(MapSvg, IsWellFormedAndRenders) {
  if (Shell("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
  ScratchDir dir;
  const std::vector<OutlineRing> outlines = BuiltInOutlines();
  WriteFile("world.svg", MapSvg(WorldPlaces(), {10, 5}, outlines));
  std::vector<MapPlace> us = {{"Austin & Round Rock TX, US", "US", -97.74, 30.27, 3}};
  WriteFile("us.svg", MapSvg(us, {1, 1}, outlines));
  WriteFile("empty.svg", MapSvg({}, {0, 0}, outlines));
  for (const char* file : {"world.svg", "us.svg", "empty.svg"}) {
    EXPECT_EQ(Shell(std::string("python3 -c 'import sys, xml.dom.minidom; "
                                "xml.dom.minidom.parse(sys.argv[1])' ") +
                    file + " 2>err.txt"),
              0)
        << file << ": " << ReadFile("err.txt");
  }
  if (Shell("command -v rsvg-convert >/dev/null 2>&1") != 0) {
    // CI installs it and must not pass by skipping.
    const char* required = std::getenv("PATDB_REQUIRE_READERS");
    if (required != nullptr && std::string(required) == "1") FAIL() << "rsvg-convert is missing";
    GTEST_SKIP() << "rsvg-convert is missing (apt-get install librsvg2-bin)";
  }
  for (const char* file : {"world.svg", "us.svg", "empty.svg"}) {
    EXPECT_EQ(Shell(std::string("rsvg-convert -o out.png ") + file + " 2>err.txt"), 0)
        << file << ": " << ReadFile("err.txt");
    EXPECT_EQ(ReadFile("out.png").substr(1, 3), "PNG") << file;
  }
}

// The outlines and the country boxes come from one source: every ring of
// a country lies in its country's box (the boxes are of the finer
// outlines, a ring may stray by its coarser drawing), and every state has
// its outline.
TEST(Outlines, FitTheCountryBoxesAndHoldEveryState) {
  std::istringstream boxes(ReadFile(PATDB_SOURCE_DIR "/data/places/country_bbox.tsv"));
  std::map<std::string, std::array<double, 4>> box;
  std::string line;
  std::getline(boxes, line);
  EXPECT_EQ(line, "ISO2\tmin_lon\tmin_lat\tmax_lon\tmax_lat");
  std::string code;
  std::array<double, 4> b;
  while (boxes >> code >> b[0] >> b[1] >> b[2] >> b[3]) box[code] = b;
  EXPECT_GT(box.size(), 230u);
  std::set<std::string> states;
  for (const OutlineRing& ring : BuiltInOutlines()) {
    if (ring.layer == OutlineRing::Layer::kUsState) {
      states.insert(ring.code);
      continue;
    }
    ASSERT_TRUE(box.count(ring.code)) << ring.code;
    const std::array<double, 4>& c = box[ring.code];
    for (const Point& p : ring.points) {
      EXPECT_TRUE(p.lon >= c[0] - 0.5 && p.lat >= c[1] - 0.5 && p.lon <= c[2] + 0.5 &&
                  p.lat <= c[3] + 0.5)
          << ring.code << " " << p.lon << " " << p.lat;
    }
  }
  EXPECT_GE(states.size(), 51u);  // the states and DC
  EXPECT_TRUE(states.count("DC") && states.count("AK") && states.count("HI"));
}

}  // namespace
}  // namespace patdb::places
