// The work areas of each phase, by what they hold.  The phases select
// areas by these names only, so that the plan of which table stands in
// which area is written once.
#pragma once

namespace patdb::schema {

// Table set-up and the page loop: the scratch table of the page's lines
// and the six tables a page fills.
struct Area {
  static constexpr int kData = 1;
  static constexpr int kTi = 2;
  static constexpr int kPatref = 3;
  static constexpr int kLitref = 4;
  static constexpr int kInv = 5;
  static constexpr int kAss = 6;
  static constexpr int kUsclass = 7;
};

// With --any-layout, the tables of what else a page holds, beside those
// seven through the page loop.
struct MoreArea {
  static constexpr int kCpcclass = 8;
  static constexpr int kIntclass = 9;
  static constexpr int kApplicant = 10;
  static constexpr int kDetails = 11;
  static constexpr int kRelated = 12;
  static constexpr int kPriority = 13;
};

// The patent number list: ti alone, in file order.
struct PatentListArea {
  static constexpr int kTi = 1;
};

// The place list: the descriptor table and then words in one area, inv
// and then its copy temp2 in the other.
struct PlaceListArea {
  static constexpr int kWords = 1;
  static constexpr int kTemp2 = 2;
};

// The place statistics, first pass: the places, the inventor entries and
// ti searched by page key.
struct PlaceCountArea {
  static constexpr int kWords = 1;
  static constexpr int kTemp2 = 2;
  static constexpr int kTi = 3;
};

// The place statistics, second pass: ti in file order, the inventor
// entries by page key, the places.
struct PatentCountArea {
  static constexpr int kTi = 1;
  static constexpr int kTemp2 = 2;
  static constexpr int kWords = 3;
};

}  // namespace patdb::schema
