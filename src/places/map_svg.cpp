#include "places/map_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace patdb::places {

namespace {

constexpr double kWidth = 1200;  // pixels
constexpr double kTop = 56;      // the title's band above the map
constexpr double kBottom = 96;   // the legend's band below it
constexpr size_t kLabels = 10;   // the largest places named
constexpr double kPi = 3.14159265358979323846;

// A part of the earth laid flat into a rectangle of the picture.
struct Pane {
  double west;
  double east;
  double south;
  double north;
  double shortening;  // of a degree of longitude against one of latitude
  double left;        // where the pane is in the picture, pixels
  double top;
  double width;
  double scale = 0;   // pixels per degree of latitude
  double height = 0;  // pixels

  void Fit() {
    scale = width / ((east - west) * shortening);
    height = (north - south) * scale;
  }
  double X(double lon) const { return left + (lon - west) * shortening * scale; }
  double Y(double lat) const { return top + (north - lat) * scale; }
  bool Holds(double lon, double lat) const {
    return lon >= west && lon <= east && lat >= south && lat <= north;
  }
};

double Cos(double degrees) { return std::cos(degrees * kPi / 180); }

// The panes of a map, the first the main one; the others are insets in
// its lower left corner.
struct Layout {
  std::vector<Pane> panes;
  double largest = 24;  // radius of the largest circle, pixels
  double Height() const { return panes.front().height; }
};

Layout WorldLayout() {
  Layout layout{{{-180, 180, -58, 84, 1, 0, kTop, kWidth}}, 24};
  layout.panes[0].Fit();
  return layout;
}

// The contiguous US, with Alaska (and the Aleutians past the 180th
// meridian) and Hawaii in insets over the Pacific.
Layout UsLayout() {
  Layout layout{{{-126, -65, 23.5, 50, Cos(37), 0, kTop, kWidth},
                 {-190, -129, 51, 72, Cos(61), 10, 0, 230},
                 {-160.6, -154.6, 18.8, 22.4, Cos(20.5), 250, 0, 150}},
                32};
  for (Pane& pane : layout.panes) pane.Fit();
  for (size_t i = 1; i < layout.panes.size(); ++i) {
    layout.panes[i].top = kTop + layout.Height() - layout.panes[i].height - 10;
  }
  return layout;
}

std::string Fixed(double value, int decimals) {
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
  return digits;
}

// A count for people: at most three decimals, none that are zeros.
std::string Count(double value) {
  std::string text = Fixed(value, value >= 100 ? 0 : value >= 10 ? 1 : 3);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// The largest of 1, 2 and 5 times a power of ten that is not above value.
double Round(double value) {
  const double power = std::pow(10, std::floor(std::log10(value)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= value) return step * power;
  }
  return power;
}

void AppendPath(const Pane& frame, const std::vector<Point>& points, double shift, bool state,
                std::string* out) {
  std::string d;
  double last_x = -1e9, last_y = -1e9;
  for (const Point& p : points) {
    const double x = frame.X(p.lon + shift);
    const double y = frame.Y(p.lat);
    // Points closer than half a pixel to the last one add nothing.
    if (std::abs(x - last_x) < 0.5 && std::abs(y - last_y) < 0.5) continue;
    d += (d.empty() ? "M" : "L") + Fixed(x, 1) + " " + Fixed(y, 1);
    last_x = x;
    last_y = y;
  }
  *out += "<path class=\"" + std::string(state ? "state" : "land") + "\" d=\"" + d + "Z\"/>\n";
}

// A ring that crosses the 180th meridian (Russia's far east, Fiji) is
// made continuous past it and drawn on both sides of the map.
void AppendRing(const Pane& frame, const OutlineRing& ring, std::string* out) {
  std::vector<Point> points = ring.points;
  for (size_t i = 1; i < points.size(); ++i) {
    while (points[i].lon - points[i - 1].lon > 180) points[i].lon -= 360;
    while (points[i].lon - points[i - 1].lon < -180) points[i].lon += 360;
  }
  double west = 1e9, east = -1e9, south = 90, north = -90;
  for (const Point& p : points) {
    west = std::min(west, p.lon);
    east = std::max(east, p.lon);
    south = std::min(south, p.lat);
    north = std::max(north, p.lat);
  }
  if (north < frame.south || south > frame.north) return;
  const bool state = ring.layer == OutlineRing::Layer::kUsState;
  for (double shift : {-360.0, 0.0, 360.0}) {
    if (east + shift < frame.west || west + shift > frame.east) continue;
    AppendPath(frame, points, shift, state, out);
  }
}

struct Box {
  double left, top, right, bottom;
  bool Meets(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

// A place where the map draws it.
struct Circle {
  const MapPlace* place;
  size_t pane;
  double x;
  double y;
  double r;
};

// Names the largest places beside their circles, where a name meets no
// name already placed.
void AppendLabels(const std::vector<Circle>& circles, bool us, std::string* out) {
  std::vector<Box> placed;
  for (const Circle& circle : circles) {
    if (placed.size() >= kLabels) break;
    std::string name = circle.place->name;
    if (us && name.size() > 4 && name.compare(name.size() - 4, 4, ", US") == 0) {
      name.resize(name.size() - 4);
    }
    const double width = 6.5 * static_cast<double>(name.size());
    const double x = circle.x;
    const double y = circle.y;
    Box box{x + circle.r + 3, y - 9, x + circle.r + 3 + width, y + 4};
    if (box.right > kWidth) box = {x - circle.r - 3 - width, y - 9, x - circle.r - 3, y + 4};
    if (std::any_of(placed.begin(), placed.end(), [&](const Box& b) { return b.Meets(box); })) {
      continue;
    }
    placed.push_back(box);
    *out += "<text class=\"label\" x=\"" + Fixed(box.left, 1) + "\" y=\"" + Fixed(y + 4, 1) +
            "\">" + XmlText(name) + "</text>\n";
  }
}

void AppendLegend(double map_height, double largest_weight, double radius_of_one,
                  std::string* out) {
  const double base = kTop + map_height + kBottom - 14;
  double x = 20;
  *out += "<text class=\"note\" x=\"20\" y=\"" + Fixed(kTop + map_height + 18, 1) +
          "\">Circle areas: weighted inventor entries (each inventor counts 1 / the "
          "patent's number of inventors)</text>\n";
  const double first = Round(largest_weight);
  double last_value = 0;
  for (double value : {first, Round(first / 4), Round(first / 20)}) {
    const double r = radius_of_one * std::sqrt(value);
    if (r < 2 || value == last_value) continue;
    last_value = value;
    *out += "<circle class=\"key\" cx=\"" + Fixed(x + r, 1) + "\" cy=\"" + Fixed(base - r, 1) +
            "\" r=\"" + Fixed(r, 1) + "\"/>\n";
    *out += "<text class=\"note\" x=\"" + Fixed(x + 2 * r + 6, 1) + "\" y=\"" + Fixed(base - 2, 1) +
            "\">" + Count(value) + "</text>\n";
    x += 2 * r + 60;
  }
}

}  // namespace

std::string XmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? '?' : c;
    }
  }
  return out;
}

namespace {

// The outlines and circles of each pane, each clipped to its pane.
void AppendPanes(const Layout& layout, const std::vector<OutlineRing>& outlines, bool us,
                 const std::vector<Circle>& circles, std::string* out) {
  *out += "<defs>\n";
  for (size_t i = 0; i < layout.panes.size(); ++i) {
    const Pane& pane = layout.panes[i];
    *out += "<clipPath id=\"pane" + std::to_string(i) + "\"><rect x=\"" + Fixed(pane.left, 1) +
            "\" y=\"" + Fixed(pane.top, 1) + "\" width=\"" + Fixed(pane.width, 1) + "\" height=\"" +
            Fixed(pane.height, 1) + "\"/></clipPath>\n";
  }
  *out += "</defs>\n";
  for (size_t i = 0; i < layout.panes.size(); ++i) {
    const Pane& pane = layout.panes[i];
    *out += "<rect class=\"" + std::string(i == 0 ? "sea" : "inset") + "\" x=\"" +
            Fixed(pane.left, 1) + "\" y=\"" + Fixed(pane.top, 1) + "\" width=\"" +
            Fixed(pane.width, 1) + "\" height=\"" + Fixed(pane.height, 1) + "\"/>\n";
    *out += "<g clip-path=\"url(#pane" + std::to_string(i) + ")\">\n";
    for (const OutlineRing& ring : outlines) {
      if (ring.layer == OutlineRing::Layer::kCountry) AppendRing(pane, ring, out);
    }
    for (const OutlineRing& ring : outlines) {
      if (us && ring.layer == OutlineRing::Layer::kUsState) AppendRing(pane, ring, out);
    }
    for (const Circle& c : circles) {
      if (c.pane != i) continue;
      *out += "<circle class=\"place\" cx=\"" + Fixed(c.x, 1) + "\" cy=\"" + Fixed(c.y, 1) +
              "\" r=\"" + Fixed(c.r, 2) + "\"><title>" + XmlText(c.place->name) + ": " +
              Count(c.place->weight) + "</title></circle>\n";
    }
    *out += "</g>\n";
  }
}

}  // namespace

std::string MapSvg(const std::vector<MapPlace>& located, const MapFacts& facts,
                   const std::vector<OutlineRing>& outlines) {
  const auto in_us = std::count_if(located.begin(), located.end(),
                                   [](const MapPlace& p) { return p.country == "US"; });
  const bool us = !located.empty() && 2 * static_cast<size_t>(in_us) > located.size();
  const Layout layout = us ? UsLayout() : WorldLayout();
  const double height = kTop + layout.Height() + kBottom;

  // The places in a pane, largest first, so that smaller circles are
  // drawn over larger ones and the names go to the largest.
  std::vector<const MapPlace*> shown;
  for (const MapPlace& place : located) {
    if (place.weight > 0) shown.push_back(&place);
  }
  std::stable_sort(shown.begin(), shown.end(),
                   [](const MapPlace* a, const MapPlace* b) { return a->weight > b->weight; });
  const double largest_weight = shown.empty() ? 1 : shown.front()->weight;
  // Areas in proportion: the radius grows with the square root.
  const double radius_of_one = layout.largest / std::sqrt(largest_weight);
  std::vector<Circle> circles;
  for (const MapPlace* place : shown) {
    for (size_t i = 0; i < layout.panes.size(); ++i) {
      const Pane& pane = layout.panes[i];
      if (!pane.Holds(place->lon, place->lat)) continue;
      circles.push_back({place, i, pane.X(place->lon), pane.Y(place->lat),
                         std::max(1.0, radius_of_one * std::sqrt(place->weight))});
      break;
    }
  }

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(kWidth, 0) + "\" height=\"" +
         Fixed(height, 0) + "\" viewBox=\"0 0 " + Fixed(kWidth, 0) + " " + Fixed(height, 0) +
         "\" font-family=\"sans-serif\">\n";
  out +=
      "<title>Inventor places</title>\n<style>\n"
      ".sea{fill:#d7e8f2}\n.inset{fill:#d7e8f2;stroke:#8899a6;stroke-width:1}\n"
      ".land{fill:#e4e1d6;stroke:#ffffff;stroke-width:0.6;fill-rule:evenodd}\n"
      ".state{fill:#e4e1d6;stroke:#ffffff;stroke-width:0.8;fill-rule:evenodd}\n"
      ".place{fill:#c0392b;fill-opacity:0.55;stroke:#7b241c;stroke-width:0.6}\n"
      ".key{fill:none;stroke:#7b241c;stroke-width:1}\n"
      ".label{font-size:12px;fill:#222;stroke:#fff;stroke-width:3;paint-order:stroke}\n"
      ".note{font-size:12px;fill:#333}\n.title{font-size:18px;fill:#111}\n</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  AppendPanes(layout, outlines, us, circles, &out);
  AppendLabels(circles, us, &out);

  const std::string title = us ? "Inventor places in the United States" : "Inventor places";
  out += "<text class=\"title\" x=\"20\" y=\"26\">" + title + "</text>\n";
  std::string facts_line = std::to_string(facts.pages) + " pages; " +
                           std::to_string(located.size()) + " of " +
                           std::to_string(facts.inventor_places) + " inventor places located";
  if (circles.size() < located.size()) {
    facts_line += ", " + std::to_string(located.size() - circles.size()) +
                  (us ? " of them outside the US or without weight"
                      : " of them outside the map or without weight");
  }
  out += "<text class=\"note\" x=\"20\" y=\"46\">" + XmlText(facts_line) + "</text>\n";
  AppendLegend(layout.Height(), largest_weight, radius_of_one, &out);
  out += "<text class=\"note\" x=\"" + Fixed(kWidth - 20, 0) + "\" y=\"" + Fixed(height - 14, 1) +
         "\" text-anchor=\"end\">Outlines: Natural Earth" +
         std::string(us ? "; states: US Census Bureau" : "") + "</text>\n";
  return out + "</svg>\n";
}

}  // namespace patdb::places
