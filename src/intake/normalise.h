// Page intake: every saved page r<k>.htm becomes r<k>.txt with CR LF line
// ends, for k = 1, 2, ... until the first missing page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Phase 1 of the run: converts r1.htm, r2.htm, ... to r1.txt, r2.txt, ...
// until the first page number with no such file.  A page that cannot be
// read gives an empty text file; a text file that cannot be created is
// left out.  Returns the number of pages found.
int64_t NormalisePages(text::TextFiles& files);

}  // namespace patdb::intake
