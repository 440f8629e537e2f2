// Page intake: every saved page r<k>.htm becomes r<k>.txt with CR LF line
// ends, for k = 1, 2, ... until the first missing page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "text/text_files.h"

namespace patdb::intake {

// The conversion of one page's bytes, streamed: every LF becomes CR LF,
// then every CR CR becomes CR (left to right, without overlap), and the
// blanks at the very end of the page are dropped.  The result is the same
// however the page is cut into pieces: it is what the two replacements
// give on the whole page at once.
//
// Runs of CRs and of blanks are held back as counts, not bytes, until the
// byte behind them decides what they become, so memory stays small even
// for a page that ends in megabytes of blanks.
class LineEndConverter {
 public:
  // Receives converted bytes, in order, in pieces of bounded size.
  using Sink = std::function<void(std::string_view)>;

  // Converts the next piece of the page.
  void Feed(std::string_view piece, const Sink& sink);
  // Ends the page: gives out what is held back (a final run of CRs) and
  // drops the final blanks.  The converter is then ready for a new page.
  void Finish(const Sink& sink);

  // The same, appending to out (for pieces whose result may sit in memory).
  void Feed(std::string_view piece, std::string& out);
  void Finish(std::string& out);

 private:
  uint64_t pending_crs_ = 0;     // a run of CRs whose end is not yet known
  uint64_t pending_blanks_ = 0;  // blanks that may be the page's last bytes
  std::string scratch_;          // the converted piece, reused
};

// A whole page held in memory, converted as its copy r<k>.txt holds it.
std::string ConvertedText(std::string_view page);

// The run's first step: converts r1.htm, r2.htm, ... to r1.txt, r2.txt, ...
// until the first page number with no such file.  A page that cannot be
// read gives an empty text file; a text file that cannot be created is
// left out.  Returns the number of pages found.  page_done, if given, is
// called with each page number once its copy is written.
int64_t NormalisePages(text::TextFiles& files,
                       const std::function<void(int64_t)>& page_done = nullptr);

// The names of page k and of its copy: "r<k>.htm" and "r<k>.txt".
std::string PageName(int64_t page);
std::string CopyName(int64_t page);

// One page of the intake on several threads: opened in page order, read
// and converted on any thread, its copy written ahead on that thread or
// in page order.
//
// Written in page order (Write), the file calls for each page are those
// NormalisePages makes, in the same order, so that the copies, and what a
// failing or full disk does to them, are the same.  Written ahead
// (WriteAhead), copies of several pages are made at once, out of order;
// the caller takes that only for as long as every copy is written whole.
// At the first page, in page order, whose copy is not, it removes every
// copy written ahead from that page on and writes them again in page
// order from there: a disk then holds what it would hold had they been
// written in order, since a removed file gives its space back.
//
// Convert, EraseOldCopy and WriteAhead may run off the calling thread:
// they touch nothing but this page's own files and names, which nothing
// else touches meanwhile (erasing reports nothing, so when it happens
// does not show).
class PageCopy {
 public:
  // Looks for page k; false when there is no page k.
  bool Find(text::FileSystem& fs, int64_t page);
  // Opens the page, reads it whole and converts it.  A page that cannot be
  // opened reads as empty.
  void Convert(text::FileSystem& fs);
  // Erases the copy an earlier run left, if any.
  void EraseOldCopy(text::FileSystem& fs);
  // Creates the new copy, writes it whole and closes it, and closes the
  // page.  Failures are not reported: the caller writes the copy again
  // with Write, for which the converted text stays until Release.
  void WriteAhead(text::FileSystem& fs);
  // Whether WriteAhead made a file (whole or not), and whether it wrote
  // the whole copy.
  bool written_ahead() const { return written_ahead_; }
  bool written_whole() const { return written_whole_; }
  // Creates the new copy and writes it, then closes the page and the
  // copy.  A copy that cannot be created is left out.
  void Write(text::TextFiles& files);
  // Done with this page, written either way: drops what a big page needed.
  void Release();

 private:
  int64_t page_ = 0;
  std::unique_ptr<text::File> file_;
  bool written_ahead_ = false;
  bool written_whole_ = false;
  // The page's bytes and the copy's; kept from page to page up to a
  // bound, so that most pages need no new memory.
  std::string raw_;
  std::string text_;
};

}  // namespace patdb::intake
