/*
 * Turns the facts of a finished run into the lines of its summary and returns them as one string.
 * RunSummary owns the stream and hands it, with the facts, to one helper for each topic. The
 * helpers change nothing in the facts and share only the stream, so the order of the calls sets
 * just the order of the lines. PagesRead and FilesWritten have something to say on every run; the
 * others write nothing when their facts are empty. Page names, singular and plural, and shortened
 * lists come from the small functions at the top.
 */
#include "report/run_summary.h"

#include <cstdio>
#include <sstream>

namespace patdb::report {

namespace {

// Lists of pages name this many and count the rest.
constexpr size_t kNamed = 5;
// Counts that passed their fields' widths: this many named.
constexpr size_t kOverflowsNamed = 10;

// The extension brings its own dot: page 3 with ".txt" gives "r3.txt".
std::string PageName(int64_t page, const char* extension) {
  return "r" + std::to_string(page) + extension;
}

// The name a page goes by in the summary: its saved page, or, for a copy
// read without a page beside it, that copy.
std::string NameOf(const RunFacts& facts, int64_t page) {
  // With pages_converted at 10, page 10 is "r10.htm" and page 11 is "r11.txt".
  return PageName(page, page <= facts.pages_converted ? ".htm" : ".txt");
}

// Only 1 takes the singular; 0 takes the plural. The words may include a verb, as in "page is" and
// "pages are", so that it agrees too.
std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "r1.htm", "r1.htm, r2.htm" or "r1.htm ... r30.htm".
std::string Span(int64_t first, int64_t last, const char* extension) {
  // Needs first <= last. The callers see to that by testing for a zero count or an empty list
  // beforehand.
  if (first == last) return PageName(first, extension);
  const char* between = last == first + 1 ? ", " : " ... ";
  return PageName(first, extension) + between + PageName(last, extension);
}

// The first few names and how many more there are.
std::string FirstFew(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) out += (i > 0 ? ", " : "") + names[i];
  // Seven names give the first five and " and 2 more"; exactly five give no tail. The test above
  // also keeps the unsigned subtraction from wrapping.
  if (names.size() > kNamed) out += " and " + std::to_string(names.size() - kNamed) + " more";
  return out;
}

// Keeps the order given, so an ascending list names its lowest pages.
std::string FirstFewPages(const RunFacts& facts, const std::vector<int64_t>& pages) {
  std::vector<std::string> names;
  for (int64_t page : pages) names.push_back(NameOf(facts, page));
  return FirstFew(names);
}

void PagesRead(const RunFacts& facts, std::ostream& out) {
  if (facts.pages_converted == 0) {
    out << "patdb: read no page: the folder holds no r1.htm\n";
  } else {
    out << "patdb: read " << Counted(facts.pages_converted, "page", "pages") << ": "
        << Span(1, facts.pages_converted, ".htm") << '\n';
  }
  // Pages are counted from 1 without holes, so the copy that stopped the reading is the one after
  // the last parsed. With 5 converted and 3 parsed, r1.txt ... r3.txt were read and r4.txt is
  // named as the cause.
  if (facts.pages_parsed < facts.pages_converted) {
    out << "patdb: ";
    if (facts.pages_parsed == 0) {
      out << "no copy was";
    } else {
      out << "only " << Span(1, facts.pages_parsed, ".txt")
          << (facts.pages_parsed == 1 ? " was" : " were");
    }
    out << " read into the tables: " << PageName(facts.pages_parsed + 1, ".txt")
        << " could not be made\n";
  }
  if (facts.pages_parsed > facts.pages_converted) {
    // Positive under the test above, so the cast keeps the value. With 3 converted and 5 parsed,
    // stale is 2 and the span is "r4.txt, r5.txt".
    size_t stale = static_cast<size_t>(facts.pages_parsed - facts.pages_converted);
    out << "patdb: " << Counted(stale, "copy", "copies") << " without a page beside "
        << (stale == 1 ? "it" : "them") << " read as " << (stale == 1 ? "a page" : "pages") << ": "
        << Span(facts.pages_converted + 1, facts.pages_parsed, ".txt")
        << " (left from an earlier run: remove old copies together with their pages)\n";
  }
  // Printed only when no page was converted; beside numbered pages, other .htm files are no sign
  // of a mistake.
  if (facts.pages_converted == 0 && facts.pages_named_otherwise > 0) {
    out << "patdb: the folder holds "
        << Counted(static_cast<size_t>(facts.pages_named_otherwise), "page", "pages")
        << " (.htm, .html) named otherwise; only r1.htm, r2.htm, ... are read: give them those"
           " names with \"patdb number FILE...\", for example \"patdb number *.htm\"\n";
  }
}

void Gap(const RunFacts& facts, std::ostream& out) {
  const std::vector<int64_t>& beyond = facts.pages_beyond_gap;
  if (beyond.empty()) return;
  // Holds for ascending numbers without duplicates: 5, 6, 7 give 7 - 5 + 1 = 3, the size, and are
  // shown as a span; 5, 7, 9 give 5 against a size of 3 and are listed by name, since a span would
  // claim pages that are not there.
  const bool contiguous = beyond.back() - beyond.front() + 1 == static_cast<int64_t>(beyond.size());
  std::string which;
  if (contiguous) {
    which = Span(beyond.front(), beyond.back(), ".htm");
  } else {
    std::vector<std::string> names;
    // Not NameOf: these pages lie above pages_converted, so it would give them ".txt".
    for (int64_t page : beyond) names.push_back(PageName(page, ".htm"));
    which = FirstFew(names);
  }
  out << "patdb: " << PageName(facts.pages_converted + 1, ".htm")
      << " is missing: " << (beyond.size() == 1 ? "page " : "pages ") << which
      << (beyond.size() == 1 ? " was" : " were") << " not read (number the pages without a gap)\n";
}

// The three blocks are independent, so a page that stands in two of the lists is named in both
// lines.
void PageProblems(const RunFacts& facts, std::ostream& out) {
  if (!facts.unreadable.empty()) {
    std::vector<std::string> names;
    for (const UnreadablePage& page : facts.unreadable) {
      names.push_back(NameOf(facts, page.page) + " (" + page.reason + ")");
    }
    out << "patdb: " << Counted(facts.unreadable.size(), "page", "pages")
        << " could not be read and gave an empty record: " << FirstFew(names) << '\n';
  }
  if (!facts.unrecognised.empty()) {
    out << "patdb: " << Counted(facts.unrecognised.size(), "page", "pages")
        << " of a layout the reading does not recognise (no title line, or a date without a "
           "year): "
        << FirstFewPages(facts, facts.unrecognised) << "; try --any-layout\n";
  }
  if (!facts.without_inventors.empty()) {
    out << "patdb: " << Counted(facts.without_inventors.size(), "page", "pages")
        << " without inventors: " << FirstFewPages(facts, facts.without_inventors) << '\n';
  }
}

// What the export and the user need to know of the pages' character
// sets and of the reading the tables now come from.
void Readings(const RunFacts& facts, std::ostream& out) {
  if (!facts.utf8_pages.empty()) {
    out << "patdb: " << Counted(facts.utf8_pages.size(), "page is", "pages are")
        << " written in UTF-8 (the tables keep the bytes as they stand; the export converts"
           " them): "
        << FirstFewPages(facts, facts.utf8_pages) << '\n';
  }
  // An exact match: an empty string or another reading gives no line.
  if (facts.replaced_reading == "any-layout") {
    out << "patdb: these tables of the default reading replace those of the earlier run with"
           " --any-layout; its tables cpcclass, intclass, applicant, details, related and priority"
           " are left from that run\n";
  }
}

void FilesWritten(const RunFacts& facts, std::ostream& out) {
  // Returns before a file is named, so an incomplete run does not claim output.
  if (!facts.completed) {
    out << "patdb: the run did not complete: see the messages above\n";
    return;
  }
  out << "patdb: wrote ";
  // Without converted pages the span from 1 to 0 would read "r1.txt ... r0.txt", so the copies are
  // left out and only the tables and lists are named.
  if (facts.pages_converted > 0) out << Span(1, facts.pages_converted, ".txt") << ", ";
  out << "the tables ti, inv, ass, usclass, patref, litref, words, temp2 and temp with their"
         " memo and index files, list.txt and cit_inv.txt\n";
}

// The counts of words that passed their fields' widths: each is named,
// since the value that stands in words.dbf looks like a count.
void CountsOverflowed(const RunFacts& facts, std::ostream& out) {
  const std::vector<CountOverflow>& overflows = facts.count_overflows;
  if (overflows.empty()) return;
  out << "patdb: " << Counted(overflows.size(), "count", "counts")
      << " of words passed the width of " << (overflows.size() == 1 ? "its" : "their")
      << " field; words.dbf holds there the value the format"
         " keeps (a sum too wide is stored as asterisks, which the next addition reads as 0),"
         " not the true count from inv and ti.NRINV:\n";
  for (size_t i = 0; i < overflows.size() && i < kOverflowsNamed; ++i) {
    const CountOverflow& count = overflows[i];
    out << "patdb:   " << count.place << ": " << count.field << " " << count.stored
        << " in words.dbf, true count " << count.exact << '\n';
  }
  // Thirteen overflows give ten lines and then "and 3 more". This line repeats the "patdb: "
  // prefix because every line of the summary has to start with it.
  if (overflows.size() > kOverflowsNamed) {
    out << "patdb:   and " << overflows.size() - kOverflowsNamed << " more\n";
  }
}

}  // namespace

std::string RunSummary(const RunFacts& facts) {
  std::ostringstream out;
  PagesRead(facts, out);
  Gap(facts, out);
  PageProblems(facts, out);
  Readings(facts, out);
  FilesWritten(facts, out);
  CountsOverflowed(facts, out);
  // Without a time the line is left out whole, which keeps the summaries of two equal runs
  // identical.
  if (facts.seconds) {
    char took[32];
    // One decimal place: 12.34 is shown as "12.3". The size passed bounds the write to the buffer.
    std::snprintf(took, sizeof took, "%.1f", *facts.seconds);
    out << "patdb: took " << took << " s\n";
  }
  return out.str();
}

}  // namespace patdb::report
