/*
 * Words the closing messages of one run from its RunFacts. RunSummary looks at the ending first: a
 * run that did not complete gets the one line of NotCompleted, while a completed one passes
 * through the section writers, which append to one shared stream in a fixed order. A section with
 * nothing to tell writes nothing. The helpers at the top word names, counts and lists, so that the
 * sections name a page alike. They rely on the page lists of RunFacts being ascending.
 */
#include "run/summary.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "schema/layouts.h"

namespace patdb::run {

namespace {

// Lists of pages name this many and count the rest.
constexpr size_t kNamed = 5;

std::string PageName(int64_t page, const char* extension) {
  return "r" + std::to_string(page) + extension;
}

// A page by its name: its saved page with, where pages.csv gives one, the
// user's own name for it ("r12.htm (7654321.htm)"); or, for a copy read
// without its page, that copy.
std::string NameOf(const RunFacts& facts, int64_t page, const char* extension) {
  std::string name = PageName(page, extension);
  auto user = facts.user_names.find(page);
  // Only the saved page gets the user's name; a copy read in its place stays plain "r12.txt". The
  // string_view makes this a comparison of characters, not of pointers.
  if (user != facts.user_names.end() && std::string_view(extension) == ".htm") {
    // The file's own name: the folders it was numbered from would only
    // make the line long.
    const size_t slash = user->second.rfind('/');
    // For "in/7654321.htm" the slash is at 2 and the name starts at 3; without a slash the whole
    // string is taken.
    name += " (" + user->second.substr(slash == std::string::npos ? 0 : slash + 1) + ")";
  }
  return name;
}

// Pages up to pages_found were read from their saved page, those beyond it from an old copy: with
// pages_found = 3, page 3 is r3.htm and page 5 is r5.txt.
const char* ExtensionOf(const RunFacts& facts, int64_t page) {
  return page <= facts.pages_found ? ".htm" : ".txt";
}

// The words may carry the verb along ("page is", "pages are"), so that it agrees with the count.
// Zero takes the plural.
std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "r1.htm", "r1.htm, r2.htm" or "r1.htm ... r30.htm".
std::string Span(int64_t first, int64_t last, const char* extension) {
  if (first == last) return PageName(first, extension);
  // Two neighbours are written out, a longer stretch is shortened to its ends. The caller must
  // have made sure that the pages between belong to it.
  const char* between = last == first + 1 ? ", " : " ... ";
  return PageName(first, extension) + between + PageName(last, extension);
}

// The first few names and how many more there are.
std::string FirstFew(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) out += (i > 0 ? ", " : "") + names[i];
  // The size test also guards the subtraction, which is unsigned. Seven names give the first five
  // " and 2 more".
  if (names.size() > kNamed) out += " and " + std::to_string(names.size() - kNamed) + " more";
  return out;
}

// Ascending page numbers as a span when they follow one another without a
// gap and no user name is to be shown, else as the first few names.  Each
// is named by `extension`, or when that is null as NameOf names it.
std::string Pages(const RunFacts& facts, const std::vector<int64_t>& pages,
                  const char* extension = nullptr) {
  // The list must not be empty, because front() and back() are read below; the callers test for
  // that first.
  auto extension_of = [&](int64_t page) {
    return extension ? extension : ExtensionOf(facts, page);
  };
  std::vector<std::string> names;
  bool plain = true;
  for (int64_t page : pages) {
    names.push_back(NameOf(facts, page, extension_of(page)));
    // One name with a user's own name added is enough to rule out a span, which would hide it.
    plain = plain && names.back() == PageName(page, extension_of(page));
  }
  // The list may cross pages_found: with 3 pages found, pages 3 and 4 are r3.htm and r4.txt, which
  // no span can express. As the numbers ascend, comparing the two ends is enough.
  const bool one_kind = std::string_view(extension_of(pages.front())) == extension_of(pages.back());
  // Pages 4, 5, 6 give 6 - 4 + 1 = 3, the size, and so a span; 4, 6 give 3 against a size of 2 and
  // are listed. The test holds only for ascending numbers without repeats: 3, 3, 5 would pass as a
  // span.
  if (plain && one_kind && pages.back() - pages.front() + 1 == static_cast<int64_t>(pages.size())) {
    return Span(pages.front(), pages.back(), extension_of(pages.front()));
  }
  return FirstFew(names);
}

// The leading space lets it follow a name directly.
const char* WasOrWere(size_t count) { return count == 1 ? " was" : " were"; }

// What stands under the name of the first page not found, as a phrase.
std::string MissingPageIs(const RunFacts& facts) {
  const std::string name = PageName(facts.pages_found + 1, ".htm");
  switch (facts.first_missing) {
    case MissingPage::kNothing:
      return name + " is missing";
    case MissingPage::kDirectory:
      return name + " is a directory, not a page";
    case MissingPage::kBrokenLink:
      return name + " is a link to no file";
    case MissingPage::kNotAFile:
      return name + " is no regular file";
  }
  // Reached only for a value that is none of the enumerators. With no default in the switch, a
  // compiler can warn when a new enumerator is not handled.
  return name;
}

void PagesRead(const RunFacts& facts, std::ostream& out) {
  if (facts.pages_found == 0) {
    out << "patdb: read no page: "
        << (facts.first_missing == MissingPage::kNothing ? "the folder holds no r1.htm"
                                                         : MissingPageIs(facts))
        << '\n';
  } else {
    out << "patdb: read " << Counted(facts.pages_found, "page", "pages") << ": "
        << Span(1, facts.pages_found, ".htm") << '\n';
  }
  // This hint comes in addition to the "read no page" line, and only then: once r1.htm exists,
  // files named otherwise are not mentioned.
  if (facts.pages_found == 0 && facts.pages_named_otherwise > 0) {
    out << "patdb: the folder holds "
        << Counted(static_cast<size_t>(facts.pages_named_otherwise), "page", "pages")
        << " (.htm, .html) named otherwise; only r1.htm, r2.htm, ... are read: give them those"
           " names with \"patdb number FILE...\", for example \"patdb number --sort natural"
           " *.htm\"\n";
  }
}

// The pages behind the first missing one: not read, or read from the
// copies an earlier run left of them.
void Gap(const RunFacts& facts, std::ostream& out) {
  std::vector<int64_t> not_read;
  // Both lists must be ascending for set_difference. Pages 5, 6, 8 beyond the gap with an old copy
  // of 6 leave 5 and 8 as not read.
  std::set_difference(facts.pages_beyond_gap.begin(), facts.pages_beyond_gap.end(),
                      facts.copies_of_pages_beyond_gap.begin(),
                      facts.copies_of_pages_beyond_gap.end(), std::back_inserter(not_read));
  const std::vector<int64_t>& old = facts.copies_of_pages_beyond_gap;
  if (not_read.empty() && old.empty()) {
    // With kNothing the numbering simply ends here, which is the normal case and needs no line.
    // With no page found, PagesRead has already said what stands in the way.
    if (facts.first_missing != MissingPage::kNothing && facts.pages_found > 0) {
      out << "patdb: " << MissingPageIs(facts) << ": it was not read\n";
    }
    return;
  }
  out << "patdb: " << MissingPageIs(facts) << ": ";
  // With pages 5 and 6 behind a missing r4.htm and an old copy of 6, the line reads "r4.htm is
  // missing: page r5.htm was not read; page r6.htm was not copied, and its copy left from an
  // earlier run was read instead". The extension is given as .htm because ExtensionOf would name
  // these pages .txt, being beyond pages_found.
  if (!not_read.empty()) {
    out << (not_read.size() == 1 ? "page " : "pages ") << Pages(facts, not_read, ".htm")
        << WasOrWere(not_read.size()) << " not read";
  }
  if (!not_read.empty() && !old.empty()) out << "; ";
  if (!old.empty()) {
    out << (old.size() == 1 ? "page " : "pages ") << Pages(facts, old, ".htm")
        << WasOrWere(old.size()) << " not copied, and "
        << (old.size() == 1 ? "its copy" : "their copies") << " left from an earlier run"
        << WasOrWere(old.size()) << " read instead";
  }
  out << " (number the pages without a gap)\n";
}

void OldCopies(const RunFacts& facts, std::ostream& out) {
  const std::vector<int64_t>& copies = facts.copies_without_page;
  if (copies.empty()) return;
  out << "patdb: " << Counted(copies.size(), "copy", "copies") << " whose page is missing"
      << WasOrWere(copies.size()) << " read as " << (copies.size() == 1 ? "a page" : "pages")
      << ": " << Pages(facts, copies, ".txt")
      << " (left from an earlier run: remove old copies together with their pages)\n";
}

void PageProblems(const RunFacts& facts, std::ostream& out) {
  if (!facts.unreadable.empty()) {
    std::vector<std::string> names;
    for (const UnreadablePage& page : facts.unreadable) {
      // Each page carries its own reason, so the names go straight to FirstFew; Pages could fold
      // them into a span and has no place for a reason.
      names.push_back(NameOf(facts, page.page, ExtensionOf(facts, page.page)) + " (" + page.reason +
                      ")");
    }
    out << "patdb: " << Counted(facts.unreadable.size(), "page", "pages")
        << " could not be read and gave an empty record: " << FirstFew(names) << '\n';
  }
  if (!facts.not_patent_pages.empty()) {
    out << "patdb: " << Counted(facts.not_patent_pages.size(), "page is", "pages are")
        << " not a patent full-text page (no patent number): "
        << Pages(facts, facts.not_patent_pages) << '\n';
  }
  if (!facts.without_full_text.empty()) {
    out << "patdb: " << Counted(facts.without_full_text.size(), "page", "pages")
        << " of a grant from before 1976, which the full-text pages show without its text"
           " (only the number, date and classes were read): "
        << Pages(facts, facts.without_full_text) << '\n';
  }
  if (!facts.unrecognised.empty()) {
    out << "patdb: " << Counted(facts.unrecognised.size(), "page", "pages")
        << (facts.any_layout ? " of a layout that --any-layout does not recognise either"
                             : " of a layout the reading does not recognise")
        << " (no title line, or a date without a year): " << Pages(facts, facts.unrecognised)
        << (facts.any_layout ? "" : "; try --any-layout") << '\n';
  }
  if (!facts.without_inventors.empty()) {
    out << "patdb: " << Counted(facts.without_inventors.size(), "page", "pages")
        << " without inventors: " << Pages(facts, facts.without_inventors) << '\n';
  }
}

// What the export and the user need to know of the pages' character
// sets and of the reading the tables now come from.
void Readings(const RunFacts& facts, std::ostream& out) {
  if (!facts.utf8_pages.empty()) {
    out << "patdb: " << Counted(facts.utf8_pages.size(), "page is", "pages are")
        << " written in UTF-8 (the tables keep the bytes as they stand; the export converts"
           " them): "
        << Pages(facts, facts.utf8_pages) << '\n';
  }
  // Any other value, the empty one included, gives no line. The table names are literal text here,
  // not taken from schema::MoreTableNames as in FilesWritten.
  if (facts.replaced_reading == "any-layout") {
    out << "patdb: these tables of the default reading replace those of the earlier run with"
           " --any-layout; its tables cpcclass, intclass, applicant, details, related and priority"
           " are left from that run\n";
  }
}

void FilesWritten(const RunFacts& facts, std::ostream& out) {
  out << "patdb: wrote ";
  // Without a copy there is no span to name, since Span(1, 0) would make no sense, and the list
  // begins with the tables.
  if (facts.pages_copied > 0) out << Span(1, facts.pages_copied, ".txt") << ", ";
  out << "the tables ti, inv, ass, usclass, patref, litref, words, temp2 and temp with their"
         " memo and index files, list.txt and cit_inv.txt";
  if (facts.any_layout) {
    const std::vector<std::string>& more = schema::MoreTableNames();
    out << ", and the tables of --any-layout ";
    for (size_t i = 0; i < more.size(); ++i) {
      // Three names come out as "a, b and c". The first position is tested before the last, so a
      // single name gets no " and ".
      out << (i == 0 ? "" : i + 1 == more.size() ? " and " : ", ") << more[i];
    }
  }
  out << '\n';
}

// The counts of words that passed their fields' widths: each is named,
// since the value that stands in words.dbf looks like a count.
void CountsOverflowed(const RunFacts& facts, std::ostream& out) {
  constexpr size_t kOverflowsNamed = 10;
  const std::vector<report::CountOverflow>& overflows = facts.count_overflows;
  if (overflows.empty()) return;
  out << "patdb: " << Counted(overflows.size(), "count", "counts")
      << " of words passed the width of " << (overflows.size() == 1 ? "its" : "their")
      << " field; words.dbf holds there the value the format"
         " keeps (a sum too wide is stored as asterisks, which the next addition reads as 0),"
         " not the true count from inv and ti.NRINV:\n";
  // Twelve overflows give ten lines and then "and 2 more".
  for (size_t i = 0; i < overflows.size() && i < kOverflowsNamed; ++i) {
    const report::CountOverflow& count = overflows[i];
    out << "patdb:   " << count.place << ": " << count.field << " " << count.stored
        << " in words.dbf, true count " << count.exact << '\n';
  }
  if (overflows.size() > kOverflowsNamed) {
    out << "patdb:   and " << overflows.size() - kOverflowsNamed << " more\n";
  }
}

// The one line of a run that did not complete.
std::string NotCompleted(const RunFacts& facts) {
  const std::string unchanged = "no file in " + facts.folder + " was changed";
  switch (facts.ending) {
    case RunEnding::kRefused:
      return "patdb: the run did not start: no page was read and " + unchanged + "\n";
    case RunEnding::kStopped:
      return "patdb: the run was stopped before it completed: no table was written and " +
             unchanged + "\n";
    case RunEnding::kFailed: {
      const std::string why = facts.failure.empty() ? "" : ": " + facts.failure;
      // Once the commit has begun, the promise that no file was changed no longer holds, so this
      // case must be told apart before the general message below.
      if (facts.commit_begun) {
        return "patdb: the run failed" + why + "; some files in " + facts.folder +
               " are new and the others old until the next run completes them\n";
      }
      return "patdb: the run failed" + why + "; no table was written and " + unchanged + "\n";
    }
    // RunSummary does not call this for a completed run; the case is listed so that the switch
    // covers each ending.
    case RunEnding::kCompleted:
      break;
  }
  return "";
}

}  // namespace

std::string RunSummary(const RunFacts& facts) {
  // The sections below speak of tables written and pages read into them, which would be wrong for
  // a run whose tables were not all put in place.
  if (facts.ending != RunEnding::kCompleted) return NotCompleted(facts);
  std::ostringstream out;
  PagesRead(facts, out);
  Gap(facts, out);
  OldCopies(facts, out);
  PageProblems(facts, out);
  Readings(facts, out);
  for (const std::string& note : facts.notes) out << "patdb: " << note << '\n';
  FilesWritten(facts, out);
  CountsOverflowed(facts, out);
  if (facts.seconds) {
    char took[32];
    // One decimal is kept, so 12.34 becomes "12.3"; snprintf cuts off whatever would pass the
    // buffer.
    std::snprintf(took, sizeof took, "%.1f", *facts.seconds);
    out << "patdb: took " << took << " s\n";
  }
  return out.str();
}

}  // namespace patdb::run
