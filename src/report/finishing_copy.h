// The finishing copy: turns an echo file into its final list file.
#pragma once

#include <string_view>

#include "text/text_files.h"

namespace patdb::report {

// Copies the echo file source to target without the line end (CR LF) that
// every echo file begins with; every other byte is copied unchanged, the
// closing 0x1A included.  A source that does not begin with CR LF is
// copied whole.  target is erased first and created anew; the copy goes in
// blocks, so the source is never held in memory.
void FinishingCopy(text::TextFiles& files, std::string_view source, std::string_view target);

}  // namespace patdb::report
