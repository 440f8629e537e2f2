// The character set a page is written in.  Pages are kept as bytes; the
// character set only tells a reader later (the export) how to turn them
// into text.  A page is UTF-8 or latin-1: its <meta charset> (or
// http-equiv content "...; charset=...") says which when it names one;
// otherwise a page whose bytes above 127 all form valid UTF-8 sequences
// is UTF-8 (a browser saves pages so), and any other page, a pure ASCII
// page included, is latin-1.
#pragma once

#include <cstddef>
#include <string_view>

#include "schema/run_record.h"

namespace patdb::parse {

// Fed with the page whole or in pieces that end at line ends (a UTF-8
// sequence never spans a line end), in page order.
class CharsetScan {
 public:
  void Add(std::string_view piece);
  schema::Charset Result() const;

 private:
  enum class Meta { kNone, kUtf8, kOther };
  Meta meta_ = Meta::kNone;
  bool high_ = false;     // a byte above 127 was seen
  bool invalid_ = false;  // a byte sequence that is not UTF-8 was seen
  size_t seen_ = 0;       // bytes fed so far
};

schema::Charset PageCharset(std::string_view page);

}  // namespace patdb::parse
