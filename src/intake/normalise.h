// Page intake: a saved page r<k>.htm becomes r<k>.txt with CR LF line
// ends.  Which pages are copied, and when, is the run's (src/run).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "text/status.h"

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

// The names of page k and of its copy: "r<k>.htm" and "r<k>.txt".
std::string PageName(int64_t page);
std::string CopyName(int64_t page);

// One page's copy: the page r<k>.htm read whole and converted, and its
// copy r<k>.txt written with the converted text.  It touches nothing but
// this page's own two files, so any thread may make it.
class PageCopy {
 public:
  // Reads page k whole and converts it.  A page that cannot be opened
  // reads as empty; a read that fails ends the page there.
  void Convert(text::FileSystem& fs, int64_t page);
  // Erases the copy an earlier run left, if any, then creates the copy,
  // writes the converted text and closes it.  The first failure, if any:
  // the copy then holds a clean beginning of the page, or nothing.
  text::Status Write(text::FileSystem& fs) const;
  // The converted text, for the caller to parse.
  std::string& text() { return text_; }
  // Drops what a big page needed; ordinary pages keep their buffers for
  // the next page.
  void Release();

 private:
  int64_t page_ = 0;
  // The page's bytes and the copy's; kept from page to page up to a
  // bound, so that most pages need no new memory.
  std::string raw_;
  std::string text_;
};

}  // namespace patdb::intake
