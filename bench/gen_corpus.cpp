// gen_corpus: writes a folder of invented patent pages r1.htm .. rN.htm for
// timing whole runs of patdb.
//
//   gen_corpus [--short] DIR N [SEED]
//
// --short leaves out the claims and the description: the pages give the
// same tables with a tenth of the bytes, for corpora of a million pages.
//
// The pages follow the line layout patdb reads (one marker line per block,
// the values on the lines around it) with made-up words, names and numbers,
// and carry most of their bytes in long claims and description sections
// after the blocks, as saved pages do.  Page k depends only on SEED and k,
// so the first 1,000 pages of a 10,000-page corpus are the 1,000-page
// corpus.  The generator draws from std::mt19937_64, whose output the
// language fixes, and maps the draws to ranges with its own arithmetic, so
// the same SEED gives the same bytes with every compiler and library, and
// whatever the number of threads that write the pages.
//
// Prints the total number of bytes written.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Random draws.

class Dice {
 public:
  // One engine serves one page, and each choice takes from its single stream, so a draw added,
  // dropped or moved changes whatever the page draws after it.
  explicit Dice(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t Bits() { return engine_(); }

  // A whole number in [lo, hi], each value equally likely.  Draws that fall
  // into the incomplete last stretch of the 64-bit range are thrown away, so
  // the plain remainder below is exact.
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    // Needs lo <= hi and a range narrower than all 64-bit numbers, for which the span would wrap
    // to 0 and the remainders below would divide by it.
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    // This is 2^64 mod span, written so because 2^64 itself does not fit in 64 bits. For a span of
    // 10, UINT64_MAX % 10 is 5, so waste is 6 and the six highest draws are thrown away. For a
    // span of 8 it comes to 0 and no draw is lost.
    const std::uint64_t waste = (UINT64_MAX % span + 1) % span;
    std::uint64_t x = Bits();
    while (waste != 0 && x > UINT64_MAX - waste) x = Bits();
    return lo + static_cast<std::int64_t>(x % span);
  }

  // True with probability p: the top 53 bits as a fraction in [0, 1).
  bool Chance(double p) { return static_cast<double>(Bits() >> 11) * 0x1.0p-53 < p; }

  // The length is deduced from the argument, so this takes the tables below as well as a braced
  // list written in the call. The reference into a braced list lives only to the end of the full
  // expression, so callers must copy the pointer or build their string there.
  template <typename T, std::size_t n>
  const T& Pick(const T (&items)[n]) {
    return items[static_cast<std::size_t>(Between(0, static_cast<std::int64_t>(n) - 1))];
  }

 private:
  std::mt19937_64 engine_;
};

// Spreads a (seed, page) pair over the whole 64-bit range, so neighbouring
// pages get unrelated engines.
std::uint64_t MixSeed(std::uint64_t x) {
  // Each step can be undone (an addition, an xor with the value's own right shift, a
  // multiplication by an odd constant modulo 2^64), so two different inputs never give the same
  // result.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// ---------------------------------------------------------------------------
// The vocabulary.  Proper names are built from syllables; the running text
// from a small technical word list.

constexpr const char* kSyllables[] = {
    "bar", "ven",  "tol", "mira", "kest", "dun", "lor", "sav",  "eth", "quin", "rho",
    "mal", "tesk", "ori", "pan",  "gul",  "fen", "dar", "ilo",  "nak", "ros",  "wem",
    "jut", "cal",  "zer", "hav",  "bel",  "tor", "nis", "ulm",  "ka",  "re",   "so",
    "vi",  "ash",  "mon", "tre",  "lin",  "op",  "ek",  "stra", "wil", "ber",  "gan"};

// Already capitalised, since ForeignCity joins them without going through Capital(). As with the
// other tables, entries are picked by index and length, so adding or moving one changes the pages
// of a given seed.
constexpr const char* kKoreanSyllables[] = {"Nam", "Dong", "Seo", "Gyeo", "Pa", "Hwa",
                                            "Yo",  "Chun", "Ma",  "Sang", "Il", "Bo"};

constexpr const char* kStates[] = {"CA", "NY", "TX", "IL", "MA", "MN", "OH", "WA", "MI", "NJ",
                                   "PA", "OR", "CO", "FL", "GA", "NC", "AZ", "WI", "IN", "CT",
                                   "UT", "VA", "MD", "MO", "TN", "KS", "IA", "NH", "DE", "ID"};

// Repeated entries serve as weights: DE and JP stand here three times in 24, so each comes up in
// one pick of eight. CA, DE and IL are also in kStates; on the page it is the bold tag that sets a
// country apart from a state.
constexpr const char* kCountries[] = {"DE", "FR", "JP", "KR", "NL", "GB", "SE", "CH",
                                      "IT", "CA", "CN", "TW", "FI", "AT", "DK", "JP",
                                      "DE", "JP", "KR", "DE", "FR", "GB", "NL", "IL"};

constexpr const char* kNouns[] = {
    "housing",   "shaft",      "member",    "plate",    "valve",   "signal",   "circuit",
    "layer",     "sensor",     "frame",     "lever",    "spring",  "chamber",  "channel",
    "module",    "controller", "bracket",   "coupling", "surface", "fluid",    "electrode",
    "substrate", "filter",     "rotor",     "gear",     "port",    "seal",     "cartridge",
    "panel",     "beam",       "sleeve",    "terminal", "conduit", "actuator", "receiver",
    "lens",      "nozzle",     "memory",    "register", "flange",  "hinge",    "cavity",
    "film",      "pulse",      "converter", "winding",  "piston",  "carrier",  "latch"};

constexpr const char* kAdjectives[] = {
    "first",      "second",      "upper",     "lower",     "inner",      "outer",      "flexible",
    "rigid",      "hollow",      "annular",   "elongated", "conductive", "adjustable", "resilient",
    "porous",     "transparent", "rotatable", "lateral",   "central",    "thermal",    "movable",
    "stationary", "tapered",     "planar",    "threaded",  "optical",    "digital",    "auxiliary"};

// Each entry must read well between two results of Phrase(), as in "the upper plate seals against
// the shaft".
constexpr const char* kVerbs[] = {
    "holds",          "engages",       "supports",         "receives",     "connects to",
    "encloses",       "guides",        "drives",           "measures",     "controls",
    "is coupled to",  "seals against", "rotates about",    "extends from", "is mounted on",
    "is spaced from", "surrounds",     "is biased toward", "covers",       "feeds"};

constexpr const char* kLinks[] = {"so that",   "wherein",  "whereby", "while",
                                  "such that", "in which", "and"};

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Some endings carry commas and full stops of their own, so an assignee's name may hold the same
// marks that separate the fields around it.
constexpr const char* kCompanyEnds[] = {"Inc.", "Corporation", "GmbH", "Co., Ltd.", "B.V.",
                                        "LLC",  "AG",          "S.A.", "Limited",   "Corp."};

constexpr const char* kHeadings[] = {
    "BACKGROUND OF THE INVENTION", "FIELD OF THE INVENTION",
    "SUMMARY OF THE INVENTION",    "BRIEF DESCRIPTION OF THE DRAWINGS",
    "DETAILED DESCRIPTION",        "DESCRIPTION OF THE PREFERRED EMBODIMENTS"};

// ---------------------------------------------------------------------------
// One page.

enum class LineEnds { kLf, kCrLf, kMixed };

// Builds one page in memory. Write() draws the facts that several blocks share, the block methods
// append their lines to page_ in page order, and Finish() puts in the line ends. Nothing clears
// page_, so an object is good for one call of Write().
class PageWriter {
 public:
  // The page number is mixed before it meets the seed: with a plain xor, seed 1 page 2 and seed 2
  // page 1 would both give 3 and so the same page. The short flag stays out of the seed, so both
  // kinds of page start from the same draws.
  PageWriter(std::uint64_t seed, std::int64_t page, bool short_page = false)
      : dice_(MixSeed(seed ^ MixSeed(page))), short_(short_page) {}

  std::string Write();

 private:
  // Text pieces.
  std::string Word() {
    // One syllable plus zero to two more, so a word has one to three.
    std::string w = dice_.Pick(kSyllables);
    for (std::int64_t i = dice_.Between(0, 2); i > 0; --i) w += dice_.Pick(kSyllables);
    return w;
  }
  // Works on ASCII letters by arithmetic, so the locale has no say. An empty string or one that
  // starts with anything but a small letter comes back unchanged.
  static std::string Capital(std::string w) {
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  }
  std::string ProperName() { return Capital(Word()); }
  // The first digit is 1 to 9, so the result has no leading zero and is exactly as long as asked,
  // for digits of 1 or more. Number(3) lies in 100 to 999.
  std::string Number(int digits) {
    std::string s;
    s += static_cast<char>('1' + dice_.Between(0, 8));
    for (int i = 1; i < digits; ++i) s += static_cast<char>('0' + dice_.Between(0, 9));
    return s;
  }
  // Starts with "the " in small letters; Sentence() capitalises it and Clause() counts on it.
  std::string Phrase() {
    std::string s = "the ";
    if (dice_.Chance(0.7)) s += std::string(dice_.Pick(kAdjectives)) + " ";
    s += dice_.Pick(kNouns);
    if (dice_.Chance(0.3)) s += " " + Number(static_cast<int>(dice_.Between(2, 3)));
    return s;
  }
  std::string Sentence() {
    std::string s = Capital(Phrase()) + " " + dice_.Pick(kVerbs) + " " + Phrase();
    // Zero to two further clauses, each a link word with a phrase, a verb and a phrase after it.
    for (std::int64_t i = dice_.Between(0, 2); i > 0; --i) {
      s += std::string(dice_.Chance(0.3) ? ", " : " ") + dice_.Pick(kLinks) + " " + Phrase() + " " +
           dice_.Pick(kVerbs) + " " + Phrase();
    }
    return s + ".";
  }
  // A sentence that continues a clause ("wherein the ..."), so without its capital.
  std::string Clause() {
    std::string s = Sentence();
    // Safe arithmetic only because a sentence starts with the capital T of "The"; 'T' - 'A' + 'a'
    // gives 't'. Any other kind of first character would be turned into a wrong one.
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
  }
  // With lo of at least 1 the text is not empty, which the callers that wrap it and then change
  // lines[0] depend on.
  std::string Sentences(std::int64_t lo, std::int64_t hi) {
    std::string s;
    for (std::int64_t i = dice_.Between(lo, hi); i > 0; --i) {
      if (!s.empty()) s += "  ";
      s += Sentence();
    }
    return s;
  }
  // Breaks text into lines of about width characters at blanks; every line
  // after the first gets the indent.
  std::vector<std::string> Wrap(const std::string& text, std::size_t width,
                                std::string_view indent) {
    // An empty text gives no lines at all, so a caller that touches the first line must pass some
    // text. The width must be at least 1, or start would not move and the loop would not end.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      // The width counts the text alone; the indent of later lines comes on top of it.
      std::size_t end = start + width;
      if (end >= text.size()) {
        end = text.size();
      } else {
        // The search runs backwards from end itself, so a word that ends exactly at the width
        // still fits. With width 5, "ab cde fg" breaks at the blanks 2 and 6 into "ab", "cde" and
        // "fg".
        std::size_t blank = text.rfind(' ', end);
        // A blank at or before start cannot end this line. Without a usable blank the text is cut
        // hard at the width.
        if (blank != std::string::npos && blank > start) end = blank;
      }
      std::string line = lines.empty() ? std::string() : std::string(indent);
      line += text.substr(start, end - start);
      lines.push_back(line);
      // The blanks at the break are dropped, so the two blanks between sentences do not open the
      // next line. If the break falls on the second of them, the first stays at the end of the
      // line.
      start = end;
      while (start < text.size() && text[start] == ' ') ++start;
    }
    return lines;
  }

  // Output.
  void Line(std::string_view text) {
    // Lines are ended with a plain LF here, whatever the page's final line ends, and Finish()
    // converts them later. The text must hold no line end of its own.
    page_ += text;
    // Empty lines stay truly empty even on pages whose lines end in a blank.
    if (trailing_blank_ && !text.empty()) page_ += ' ';
    page_ += '\n';
  }
  void Lines(const std::vector<std::string>& lines) {
    for (const auto& l : lines) Line(l);
  }
  std::string Date(int year) {
    // Days stop at 28, so the date exists in every month, February included.
    return std::string(dice_.Pick(kMonths)) + " " + std::to_string(dice_.Between(1, 28)) + ", " +
           std::to_string(year);
  }

  // Places of inventors and assignees.
  std::string UsCity() {
    // A fixed name with a capital inside the word, which Capital() would not produce.
    if (dice_.Chance(0.01)) return "LaFayette";
    std::string city = ProperName();
    if (dice_.Chance(0.25)) city += dice_.Pick({"ville", "ton", " Falls", " Park", "burg"});
    // Drawn apart from the ending above, so a city may get both, as in "West Barven Falls".
    if (dice_.Chance(0.1))
      city = std::string(dice_.Pick({"West ", "North ", "New ", "Lake "})) + city;
    return city;
  }
  // Gives the city in a form that depends on the country code; countries without a form of their
  // own, and those whose draw fails, end at the plain name in the last line.
  std::string ForeignCity(const std::string& country) {
    if (country == "KR") {
      // Korean cities are written with hyphens, their parts capitalised.
      std::string city = dice_.Pick(kKoreanSyllables);
      city += "-";
      city += dice_.Pick(kKoreanSyllables);
      if (dice_.Chance(0.7)) city += "-Si";
      return city;
    }
    if (country == "DE") {
      // The chances apply one after the other: 3% get this name, 30% of the rest (about 29% of
      // all) a postcode, and 30% of what then remains (about 20% of all) the ending "heim".
      if (dice_.Chance(0.03)) return "Gottingen";
      if (dice_.Chance(0.3)) return Number(5) + " " + ProperName();  // postcode first
      return ProperName() + (dice_.Chance(0.3) ? "heim" : "");
    }
    if (country == "NL") {
      if (dice_.Chance(0.05)) return dice_.Pick({"Den Haag", "'s-Gravenhage", "'s-Hertogenbosch"});
      if (dice_.Chance(0.35)) {
        // Four digits, a blank and two capitals, then the name, as in "1234 AB Barven".
        std::string code = Number(4) + " ";
        code += static_cast<char>('A' + dice_.Between(0, 25));
        code += static_cast<char>('A' + dice_.Between(0, 25));
        return code + " " + ProperName();
      }
      return ProperName();
    }
    // The country is tested first, so the chance is drawn only for that country and the others
    // take nothing from the stream here.
    if (country == "CH" && dice_.Chance(0.3)) return Number(4) + " " + ProperName();
    if (country == "AT" && dice_.Chance(0.3)) return Number(4) + "-" + ProperName();
    // Takes Word() and not ProperName(), so the letters after the mark stay small, as in
    // ".ANG.barven".
    if (country == "DK" && dice_.Chance(0.3)) return ".ANG." + Word();
    return ProperName();
  }
  std::string BoldCountry(const std::string& country) {
    if (dice_.Chance(0.1)) return "<B><I>" + country + "</I></B>";
    return "<B>" + country + "</B>";
  }

  // The blocks of the page.
  void Head();
  void TitleAndAbstract();
  void Inventors();
  void Assignees();
  void Filing();
  void RelatedDocuments();
  void Classes();
  void UsCitations();
  void ForeignCitations();
  void OtherReferences();
  void Examiners();
  void ClaimsAndDescription(std::size_t target);
  std::string Finish();

  Dice dice_;
  bool short_ = false;  // no claims, no description
  // The page so far, with LF line ends only; ClaimsAndDescription() measures it and Finish() makes
  // the final bytes from it.
  std::string page_;
  bool trailing_blank_ = false;
  LineEnds ends_ = LineEnds::kLf;
  // Seven digits, drawn in Write(); Head() cuts it at fixed places and UsCitations() puts it in a
  // link.
  std::string patnr_;
  // The year of issue. The filing, related and cited years are all reckoned from it, so it must be
  // set before the blocks are written.
  int year_ = 2000;
  // The family name shared by Head() and Inventors(), kept here so that the top of the page and
  // the first inventor agree.
  std::string first_inventor_;
};

void PageWriter::Head() {
  Line("<HTML>");
  Line("<HEAD>");
  Line("<BASE TARGET=\"_top\">");
  Line("<TITLE>United States Patent: " + patnr_ + "</TITLE></HEAD>");
  Line("<BODY BGCOLOR=\"#FFFFFF\">");
  Line("<a name=\"top\"></a>");
  Line("<CENTER>");
  Line("<TABLE>");
  for (const char* target : {"home", "boolean", "manual", "number", "help"}) {
    Line(std::string("<A HREF=\"/site/") + target + ".html\"><IMG SRC=\"/icons/" + target +
         ".gif\" BORDER=\"0\" VALIGN=\"MIDDLE\"></A>");
  }
  Line("</TABLE>");
  Line("</CENTER>");
  Line("<TABLE WIDTH=\"100%\">");
  Line("<TR><TD ALIGN=\"LEFT\" WIDTH=\"50%\">&nbsp;</TD>");
  Line(
      "<TD ALIGN=RIGHT VALIGN=BOTTOM WIDTH=50%><FONT SIZE=-1>( <STRONG>1</STRONG></FONT> "
      "<FONT SIZE=-2>of</FONT> <STRONG><FONT SIZE=-1>1</STRONG> )</FONT></TD></TR></TABLE>");
  Line("<HR>");
  Line("<TABLE WIDTH=\"100%\">");
  Line("<TR>\t<TD ALIGN=\"LEFT\" WIDTH=\"50%\"><B>United States Patent </B></TD>");
  // Groups the seven digits by position: "6123456" gives "6", "123" and "456", joined as
  // "6,123,456". A number of another length would be grouped wrongly.
  std::string grouped = patnr_.substr(0, 1) + "," + patnr_.substr(1, 3) + "," + patnr_.substr(4);
  Line("\t<TD ALIGN=\"RIGHT\" WIDTH=\"50%\"><B>" + grouped + "</B></TD>");
  Line("</TR>");
  Line("<TR><TD ALIGN=\"LEFT\" WIDTH=\"50%\"><b>");
  Line(" " + first_inventor_ + ", et al.");
  Line(" </B>");
  Line("</TD>");
  Line("<TD ALIGN=\"RIGHT\" WIDTH=\"50%\"> <B>");
  // The issue date stands five lines above the title line.
  Line(Date(year_));
  // These four lines and the title line that TitleAndAbstract() writes next make up the five lines
  // between date and title, so a line added or removed here changes that distance.
  Line("</B></TD>");
  Line("</TR>");
  Line("</TABLE>");
  Line("<HR>");
}

void PageWriter::TitleAndAbstract() {
  std::string title = Capital(std::string(dice_.Pick(kAdjectives))) + " " + dice_.Pick(kNouns) +
                      " for a " + dice_.Pick(kNouns) + " with ";
  // 15% of the titles get an italic word and 10% of the others, 8.5% of all, a bold one, so the
  // title's text may have tags inside it.
  if (dice_.Chance(0.15)) {
    title += "<I>" + std::string(dice_.Pick(kAdjectives)) + "</I> ";
  } else if (dice_.Chance(0.1)) {
    title += "<B>" + std::string(dice_.Pick(kAdjectives)) + "</B> ";
  }
  title += std::string(dice_.Pick(kAdjectives)) + " " + dice_.Pick(kNouns);
  if (dice_.Chance(0.3)) title += " and " + Phrase() + " " + dice_.Pick(kVerbs) + " " + Phrase();
  std::vector<std::string> title_lines = Wrap(title, 50, "   ");
  // Put in front after wrapping, so the font tag does not count towards the 50 characters, while
  // the tags inside the title do.
  title_lines[0] = "<font size=\"+1\">" + title_lines[0];
  Lines(title_lines);
  Line("</font><BR>");
  Line("<BR><CENTER><B>Abstract</B></CENTER>");
  // Most abstracts run to a few lines; now and then one runs long.
  std::string abstract = dice_.Chance(0.15) ? Sentences(15, 30) : Sentences(3, 9);
  std::vector<std::string> lines = Wrap(abstract, 74, "     ");
  lines[0] = "<P>" + lines[0];
  Lines(lines);
  Line("</P>");
  Line("<HR>");
}

void PageWriter::Inventors() {
  Line(
      "<TABLE WIDTH=\"100%\"> <TR> <TH scope=\"row\" VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\">"
      "Inventors:</TH> <TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  // Half the patents come from one or two inventors; a few from a dozen.
  std::int64_t count = dice_.Chance(0.5) ? dice_.Between(1, 2) : dice_.Between(1, 12);
  // Teams mostly share a country.
  bool home_team = dice_.Chance(0.6);
  // Drawn for a home team too, because single members of it may still live abroad.
  std::string team_country = dice_.Pick(kCountries);
  std::string line = " ";
  for (std::int64_t i = 0; i < count; ++i) {
    std::string name = i == 0 ? first_inventor_ : ProperName();
    name += "; " + ProperName();
    if (dice_.Chance(0.4))
      name += std::string(" ") + static_cast<char>('A' + dice_.Between(0, 25)) + ".";
    if (dice_.Chance(0.04)) name += " (" + ProperName() + ")";
    // The comma between two inventors stands inside the bold of the later one, not after the
    // bracket of the earlier one.
    line += i == 0 ? "<B>" + name + "</B>" : "<B>, " + name + "</B>";
    // One inventor in ten goes against the team: abroad in a home team, at home in a foreign one.
    bool at_home = dice_.Chance(0.9) ? home_team : !home_team;
    if (at_home) {
      line += " (" + UsCity() + ", " + dice_.Pick(kStates) + ")";
    } else {
      std::string country = dice_.Chance(0.7) ? team_country : dice_.Pick(kCountries);
      std::string city = ForeignCity(country);
      if (dice_.Chance(0.03)) city += ", " + ProperName();  // a region between city and country
      // One inventor in five from CN gets the single bold letter C in place of the country code.
      std::string code = country == "CN" && dice_.Chance(0.2) ? "<B>C</B>" : BoldCountry(country);
      line += " (" + city + ", " + code + ")";
    }
  }
  // All inventors go out as one line, which can be very long for a team of twelve. The table stays
  // open here: Assignees() and Filing() add their rows and Filing() closes it.
  Line(line + " </TD> </TR>");
}

// Of all pages 20% have no assignee, 64% have one and 16% two or three.
void PageWriter::Assignees() {
  // A fifth of the patents belong to nobody but their inventors: no block.
  std::int64_t count = dice_.Chance(0.2) ? 0 : (dice_.Chance(0.8) ? 1 : dice_.Between(2, 3));
  if (count == 0) return;
  Line("<TR> <TH scope=\"row\" VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\">Assignee:</TH>");
  Line("<TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  Line("");
  for (std::int64_t i = 0; i < count; ++i) {
    std::string name = ProperName();
    if (dice_.Chance(0.4)) name += " " + ProperName();
    name += std::string(" ") + dice_.Pick(kCompanyEnds);
    Line("<B>" + name + "</B>");
    // Ten equal shapes: 0 to 4 give a US place, 5 to 7 a foreign one, 8 a country alone and 9 no
    // place at all.
    std::int64_t shape = dice_.Between(0, 9);
    if (shape < 5) {
      // Complete group in the US: city, then the state with the bracket.
      Line(" (" + UsCity() + ", ");
      Line(std::string(dice_.Pick(kStates)) + ")");
    } else if (shape < 8) {
      // Complete group abroad: city, then the bold country code.
      std::string country = dice_.Pick(kCountries);
      Line(" (" + ForeignCity(country) + ", ");
      Line("<B>" + country + "</B>)");
    } else if (shape < 9) {
      // Only the bold country, no city.
      Line(" (<B>" + std::string(dice_.Pick(kCountries)) + "</B>)");
    }
    // shape 9: a group without place, closed at once.
    Line("<BR>");
  }
  Line("");
  Line("</TD>");
  Line("</TR>");
}

void PageWriter::Filing() {
  Line("<TR><TH scope=\"row\" VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\" NOWRAP>Family ID:");
  Line("</TD><TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  // The bold is closed on the next line here, unlike the two numbers below, which close theirs on
  // the line of the value.
  Line("<B>" + Number(8));
  Line("</B></TD></TR>");
  Line("<TR><TH scope=\"row\" VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\" NOWRAP>Appl. No.:");
  Line("</TH><TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  std::string series = std::to_string(dice_.Between(10, 13));
  Line("<B>" + series + "/" + Number(3) + "," + Number(3) + "</B></TD></TR>");
  Line("<TR><TH scope=\"row\" VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\">Filed:");
  Line("</TH><TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  // One to four years before issue, so a patent of 2000 is filed in 1996 to 1999.
  Line("<B>" + Date(year_ - static_cast<int>(dice_.Between(1, 4))) + "</B></TD></TR>");
  // Closes the table that Inventors() opened, which is why this block must come after that one
  // even when there is no assignee.
  Line("</TABLE>");
}

void PageWriter::RelatedDocuments() {
  if (!dice_.Chance(0.4)) return;
  std::string rows;
  for (std::int64_t i = dice_.Between(1, 3); i > 0; --i) {
    // Five and three years back: for a patent of 2000 the earlier application is filed in 1995,
    // before the page's own filing in 1996 at the earliest, and issued in 1997.
    rows += "<TR><TD align=center> </TD><TD align=center>" + std::to_string(dice_.Between(8, 12)) +
            "/" + Number(3) + "," + Number(3) + "</TD><TD align=center>" +
            dice_.Pick(kShortMonths) + ", " + std::to_string(year_ - 5) + "</TD><TD align=center>" +
            Number(7) + "</TD><TD align=center>" + dice_.Pick(kShortMonths) + ", " +
            std::to_string(year_ - 3) + "</TD></TR>";
  }
  Line(
      "<HR> <CENTER><B>Related U.S. Patent Documents</B></CENTER> <HR> <TABLE WIDTH=\"100%\"> "
      "<TR><TD WIDTH=\"7%\"></TD><TD></TD><TD></TD><TD></TD><TD></TD><TD></TD></TR> <TR><TD "
      "align=\"left\">");
  // The column heads and all one to three rows share this single line, so the number of related
  // documents does not change the number of lines.
  Line(
      "</TD><TD align=center><B><U>Application Number</U></B></TD><TD align=center><B><U>Filing "
      "Date</U></B></TD><TD align=center><B><U>Patent Number</U></B></TD><TD "
      "align=center><B><U>Issue "
      "Date</U></B></TD></TR>" +
      rows);
  Line("</TD>");
  Line("</TR> </TABLE><HR>");
}

void PageWriter::Classes() {
  auto us_class = [&] {
    // Gives "class/subclass", with a decimal part three times in ten, as in "123/456.78".
    return std::to_string(dice_.Between(2, 700)) + "/" + std::to_string(dice_.Between(1, 999)) +
           (dice_.Chance(0.3) ? "." + std::to_string(dice_.Between(1, 99)) : "");
  };
  // A letter from A to H, two digits without a leading zero, a letter, then a group, as in "G16B
  // 12/4".
  auto int_class = [&] {
    std::string c;
    c += static_cast<char>('A' + dice_.Between(0, 7));
    c += Number(2);
    c += static_cast<char>('A' + dice_.Between(0, 25));
    return c + " " + std::to_string(dice_.Between(1, 99)) + "/" +
           std::to_string(dice_.Between(0, 99));
  };
  Line("<p>");
  Line("<TABLE WIDTH=\"100%\">");
  Line("<TR><TD VALIGN=TOP ALIGN=\"LEFT\" WIDTH=\"40%\"><B>Current U.S. Class:</B></TD>");
  // Only the first class is bold; up to seven more follow it after semicolons.
  std::string classes = "<B>" + us_class() + "</B>";
  for (std::int64_t i = dice_.Between(0, 7); i > 0; --i) classes += "; " + us_class();
  Line("<TD VALIGN=TOP ALIGN=\"RIGHT\" WIDTH=\"80%\">" + classes + "</TD></TR>");
  Line("<TR><TD VALIGN=TOP ALIGN=\"LEFT\" WIDTH=\"40%\"><B>Current International Class: </B></TD>");
  std::string intl = int_class() + "&nbsp;(20060101)";
  for (std::int64_t i = dice_.Between(0, 5); i > 0; --i)
    intl += "; " + int_class() + "&nbsp;(20060101)";
  Line("<TD VALIGN=TOP ALIGN=\"RIGHT\" WIDTH=\"80%\">" + intl + "</TD></TR>");
  Line("<TR><TD VALIGN=TOP ALIGN=\"LEFT\" WIDTH=\"40%\"><B>Field of Search: </B></TD>");
  Line("<TD ALIGN=\"RIGHT\" VALIGN=\"TOP\" WIDTH=\"80%\">");
  Line("");
  for (std::int64_t i = dice_.Between(1, 6); i > 0; --i) {
    std::string line =
        " " + std::to_string(dice_.Between(2, 700)) + "/" + std::to_string(dice_.Between(1, 99));
    // Up to eight more numbers follow the commas without a class of their own, as in
    // "123/4,56,789".
    for (std::int64_t j = dice_.Between(0, 8); j > 0; --j)
      line += "," + std::to_string(dice_.Between(1, 999));
    Line(line);
  }
  Line("</TD></TR>");
  Line("</TABLE>");
}

void PageWriter::UsCitations() {
  Line("<HR><CENTER><B>References Cited  <a href=\"/cgi/search?q=ref/" + patnr_ +
       "\">[Referenced By]</A></B></CENTER> <HR>");
  Line("<CENTER><b>U.S. Patent Documents</b></CENTER>");
  Line(
      "<TABLE WIDTH=\"100%\"> <TR><TH scope=\"col\" WIDTH=\"33%\"></TH> <TH scope=\"col\" "
      "WIDTH=\"33%\"></TH> "
      "<TH scope=\"col\" WIDTH=\"34%\"></TH></TR> <TR> <TD ALIGN=\"left\">");
  // Each citation takes three lines: number, month with year, and name. The cell for the next
  // value opens at the end of the line before it.
  for (std::int64_t i = dice_.Between(5, 60); i > 0; --i) {
    std::string number = Number(7);
    Line("<a href=\"/cgi/search?s=1&p=1&f=G&l=50&d=PALL&RefSrch=yes&Query=PN%2F" + number + "\">" +
         number + "</a></TD><TD align =left>");
    Line(std::string(dice_.Pick(kMonths)) + " " + std::to_string(dice_.Between(1960, year_ - 1)) +
         "</TD><TD align=left>");
    std::string name = ProperName();
    if (dice_.Chance(0.5)) name += " et al.";
    // Ends this row and opens the first cell of the next, so after the last citation one empty
    // cell is left over, which the lines after the loop close. The row itself stays open for
    // ForeignCitations() to end.
    Line(name + "</TD></TR><TR><TD align=left>");
  }
  Line("");
  Line("</TD>");
}

void PageWriter::ForeignCitations() {
  // Even without foreign citations the row and table left open by UsCitations() must be closed
  // here.
  if (!dice_.Chance(0.45)) {
    Line("</TR> </TABLE>");
    return;
  }
  Line("</TR> </TABLE> <CENTER><b>Foreign Patent Documents</b></CENTER>");
  Line(
      "<TABLE WIDTH=\"100%\"> <TR><TD></TD><TH scope=\"col\"></TH> <TD></TD><TH "
      "scope=\"col\"></TH> "
      "<TD></TD><TH scope=\"col\"></TH></TR> <TR> <TD ALIGN=\"left\">");
  for (std::int64_t i = dice_.Between(1, 12); i > 0; --i) {
    std::string country = dice_.Pick(kCountries);
    std::string number;
    // Four forms, equally likely: "123 45 678", "WO 12/34567", "12-345678" and "1234567". The form
    // is drawn apart from the country, so any of them may stand with any code.
    switch (dice_.Between(0, 3)) {
      case 0:
        number = Number(3) + " " + Number(2) + " " + Number(3);
        break;
      case 1:
        number = "WO " + Number(2) + "/" + Number(5);
        break;
      case 2:
        number = Number(2) + "-" + Number(6);
        break;
      default:
        number = Number(7);
        break;
    }
    Line("</TD><TD align=left>" + number + "</TD><TD></TD><TD align=left>");
    Line(std::string(dice_.Pick(kShortMonths)) + " " +
         std::to_string(dice_.Between(1970, year_ - 1)) + "</TD><TD></TD><TD align=left>");
    Line(country + "</TD></TR><TR><TD align=left>");
  }
  Line("");
  Line("</TD>");
  Line("</TR> </TABLE>");
}

void PageWriter::OtherReferences() {
  // Without references a lone break line takes the place of the block.
  if (!dice_.Chance(0.6)) {
    Line("<BR>");
    return;
  }
  // Gives one or two authors, a quoted title and a journal with volume, year and pages. A long one
  // gets three to five whole sentences inside its quotes.
  auto reference = [&](bool long_one) {
    std::string r = ProperName() + ", " + static_cast<char>('A' + dice_.Between(0, 25)) + ".";
    if (dice_.Chance(0.4))
      r += ", " + ProperName() + ", " + static_cast<char>('A' + dice_.Between(0, 25)) + ".";
    r += ", \"" + Capital(Phrase()) + " " + dice_.Pick(kVerbs) + " " + Phrase();
    if (long_one) r += ", " + Sentences(3, 5);
    r += ",\" " + ProperName() + " Journal, vol. " + std::to_string(dice_.Between(1, 80)) + ", " +
         std::to_string(dice_.Between(1970, year_)) + ", pp. " +
         std::to_string(dice_.Between(1, 400)) + ".";
    return r;
  };
  std::int64_t count = dice_.Between(1, 12);
  std::vector<std::string> lines;
  for (std::int64_t i = 0; i < count; ++i) {
    // A few references run past 254 characters; some are continued on a
    // second line, which does not begin with ".".
    std::string r = reference(dice_.Chance(0.12));
    // The mark that ends a reference stands at the start of the next one, so the first carries the
    // table's opening in its place.
    std::string first = i == 0
                            ? "<TABLE WIDTH=\"90%\"> <BR> <CENTER><B>Other References</B></CENTER> "
                              "<TR><TD><ALIGN=LEFT><BR>"
                            : ".<BR>";
    if (dice_.Chance(0.2) && r.size() > 60) {
      // Cuts at the first blank from the middle on, and the second line keeps that blank as its
      // first character. A reference of 100 characters is searched from position 50.
      std::size_t cut = r.find(' ', r.size() / 2);
      if (cut == std::string::npos) cut = r.size() / 2;
      lines.push_back(first + r.substr(0, cut));
      lines.push_back(r.substr(cut));
    } else {
      lines.push_back(first + r);
    }
  }
  // There is at least one reference, so a last line exists. The closing tags join it, whether it
  // is a whole reference or a continuation.
  lines.back() += " </TD></TR></TABLE> <BR>";
  Lines(lines);
}

void PageWriter::Examiners() {
  auto person = [&] {
    std::string p = ProperName() + "; " + ProperName();
    if (dice_.Chance(0.5)) p += std::string(" ") + static_cast<char>('A' + dice_.Between(0, 25));
    return p;
  };
  Line("  <I>Primary Examiner:</I>  " + person());
  Line("<BR>");
  if (dice_.Chance(0.4)) {
    Line("  <I>Assistant Examiner:</I> " + person());
    Line("<BR>");
  }
  if (dice_.Chance(0.9)) {
    std::string firm = dice_.Chance(0.5) ? ProperName() + " &amp; " + ProperName() + " LLP"
                                         : person() + ", " + ProperName() + " " + ProperName();
    Line("  <I>Attorney, Agent or Firm:</I> <coma>" + firm);
    Line("<BR>");
  }
}

// The target is a size in bytes that the description fills up to. The claims are written in full
// first, and the last paragraph and closing lines may carry the page past it.
void PageWriter::ClaimsAndDescription(std::size_t target) {
  Line("<HR>");
  std::int64_t claims = dice_.Between(5, 30);
  std::string noun = dice_.Pick(kNouns);
  // The heading and the whole of claim 1 form one line that is not wrapped, unlike the later
  // claims.
  Line("<CENTER><B><I>Claims</B></I></CENTER> <HR> <BR><BR>What is claimed is:<BR><BR>1.  A " +
       noun + ", comprising " + Phrase() + ", " + Phrase() + " and " + Phrase() + "; wherein " +
       Clause());
  for (std::int64_t c = 2; c <= claims; ++c) {
    // Refers back to an earlier claim only: claim 2 can name just claim 1, claim 5 any of 1 to 4.
    // Starting the loop at 2 keeps the range from being empty.
    std::string claim = "<BR><BR>" + std::to_string(c) + ".  The " + noun + " of claim " +
                        std::to_string(dice_.Between(1, c - 1)) + ", wherein " + Clause();
    if (dice_.Chance(0.6)) claim += "  " + Sentences(1, 3);
    std::vector<std::string> lines =
        Wrap(claim, static_cast<std::size_t>(dice_.Between(180, 240)), "");
    Lines(lines);
  }
  Line("<HR>");
  Line("<CENTER><B><I>Description</B></I></CENTER>");
  Line("<HR>");
  // The bulk of the page: paragraphs wrapped at about 200 characters, with
  // a heading now and then, until the page reaches its size.
  std::size_t line_count = 0;
  for (char c : page_) line_count += c == '\n';
  // Pages with CR LF grow by one byte a line in Finish(), so that byte is counted in advance.
  // Mixed pages are counted as if each line took a CR, though only about half do.
  auto size_now = [&] { return page_.size() + (ends_ == LineEnds::kLf ? 0 : line_count); };
  while (size_now() < target) {
    std::size_t before = page_.size();
    if (dice_.Chance(0.08)) {
      Line(std::string("<BR><BR>") + dice_.Pick(kHeadings));
    } else {
      std::vector<std::string> lines =
          Wrap(Sentences(2, 10), static_cast<std::size_t>(dice_.Between(180, 240)), "");
      lines[0] = "<BR><BR>" + lines[0];
      Lines(lines);
    }
    // Counts the line ends of the newly added text only; going over the whole page on each round
    // would make the time grow with the square of its size.
    for (std::size_t i = before; i < page_.size(); ++i) line_count += page_[i] == '\n';
  }
  Line("<BR><BR>");
  Line("<HR>");
  Line("<A NAME=\"bottom\"></A>");
  Line("</BODY>");
  Line("</HTML>");
}

// Turns the LF text into the page's line ends.  Mixed pages take CR LF or
// LF line by line and carry a few stray CRs inside their description lines.
std::string PageWriter::Finish() {
  // LF pages are done as they stand and take no more draws.
  if (ends_ == LineEnds::kLf) return page_;
  std::string out;
  out.reserve(page_.size() + page_.size() / 50);
  // On a short page the heading is not found and this is npos, so no position lies beyond it and
  // no stray CR is put in.
  std::size_t description = page_.find("<CENTER><B><I>Description");
  bool crlf = ends_ == LineEnds::kCrLf;
  for (std::size_t i = 0; i < page_.size(); ++i) {
    char c = page_[i];
    if (c == '\n') {
      // Mixed pages draw afresh for each line; on CR LF pages the value set before the loop stays.
      if (ends_ == LineEnds::kMixed) crlf = dice_.Chance(0.5);
      if (crlf) out += '\r';
    } else if (c == ' ' && ends_ == LineEnds::kMixed && i > description && dice_.Chance(0.0005)) {
      // The CR goes in front of the blank and the blank is kept, so no character of the text is
      // lost. About one blank in 2,000 gets one.
      out += '\r';
    }
    out += c;
  }
  return out;
}

// Draws the page's shared facts first, since the blocks read them, and then writes the blocks in
// page order, which also matters because some tables are opened by one block and closed by
// another.
std::string PageWriter::Write() {
  // Drawn for short pages too, where it sets no length, so that the draws after it stay in step
  // with those of the whole page.
  std::size_t target = static_cast<std::size_t>(dice_.Between(40'500, 118'000));
  std::int64_t ends = dice_.Between(0, 99);
  // Of 100 values 0 to 77 give LF, 78 to 92 CR LF and 93 to 99 mixed: 78%, 15% and 7%.
  ends_ = ends < 78 ? LineEnds::kLf : (ends < 93 ? LineEnds::kCrLf : LineEnds::kMixed);
  trailing_blank_ = dice_.Chance(0.1);
  // The bounds keep the number at seven digits, as Head() needs.
  patnr_ = std::to_string(dice_.Between(5'000'000, 8'999'999));
  year_ = static_cast<int>(dice_.Between(1996, 2013));
  first_inventor_ = ProperName();
  // Only saves regrowing the string; a page may become longer than this.
  page_.reserve(target + 4096);

  Head();
  TitleAndAbstract();
  Inventors();
  Assignees();
  Filing();
  RelatedDocuments();
  Classes();
  UsCitations();
  ForeignCitations();
  OtherReferences();
  Examiners();
  if (short_) {
    // The blocks above draw the same numbers either way, so the tables
    // are those of the whole page.
    Line("<HR>");
    Line("</BODY>");
    Line("</HTML>");
  } else {
    ClaimsAndDescription(target);
  }
  return Finish();
}

// Wrong arguments end the program with 2, failures to make the folder or write a page with 1.
int Usage() {
  std::fprintf(stderr, "usage: gen_corpus [--short] DIR N [SEED]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The option counts only as the first argument. It is then shifted away, so DIR, N and SEED have
  // the same places with and without it.
  const bool short_pages = argc > 1 && std::string_view(argv[1]) == "--short";
  if (short_pages) {
    --argc;
    ++argv;
  }
  if (argc < 3 || argc > 4) return Usage();
  char* end = nullptr;
  long long n = std::strtoll(argv[2], &end, 10);
  // Text after the digits, as in "12x", is refused. N of 0 is accepted: the folder is made and the
  // total printed is 0.
  if (*end != '\0' || n < 0) return Usage();
  unsigned long long seed = 1;
  if (argc == 4) {
    seed = std::strtoull(argv[3], &end, 10);
    if (*end != '\0') return Usage();
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  // A folder that is already there is no error; pages of the same names in it are overwritten, and
  // its other files stay.
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "gen_corpus: cannot create %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  // Pages are independent of each other, so a few threads share them out;
  // each page's bytes stay the same whichever thread writes it.
  std::atomic<long long> next{1};
  std::atomic<unsigned long long> total{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    // Taking the next number is one atomic step, so no two threads write the same page. After a
    // failure each thread finishes the page in hand and takes no more.
    for (long long k = next++; k <= n && !failed; k = next++) {
      std::string page = PageWriter(seed, k, short_pages).Write();
      const std::string name = (dir / ("r" + std::to_string(k) + ".htm")).string();
      // Binary mode keeps the line ends exactly as Finish() made them.
      std::FILE* file = std::fopen(name.c_str(), "wb");
      bool written =
          file != nullptr && std::fwrite(page.data(), 1, page.size(), file) == page.size();
      // Buffered bytes may reach the disk only at the close, so a full disk can show up first
      // here. The file is closed after a failed write as well.
      if (file != nullptr && std::fclose(file) != 0) written = false;
      if (!written) {
        std::fprintf(stderr, "gen_corpus: cannot write %s\n", name.c_str());
        failed = true;
      }
      total += page.size();
    }
  };
  // The library may report 0 when it cannot tell the number of processors, which the lower bound
  // turns into 1.
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> workers;
  // Starts one thread fewer than wanted, as the main thread does its share too: for 4 there are 3
  // workers and the call below.
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work);
  work();
  // The workers use this function's variables by reference, so they must all end before it
  // returns, and before the failure flag and total are read for the result.
  for (auto& worker : workers) worker.join();
  if (failed) return 1;
  std::printf("%llu\n", total.load());
  return 0;
}
