// The bytes of the tables turned into the UTF-8 of the export.  The tables
// hold every page's bytes as the page has them, and a page is written
// either in latin-1 or in UTF-8; a text is converted from the character
// set of its own page, so that no text is encoded twice and none is lost.
#pragma once

#include <string>
#include <string_view>

#include "schema/run_record.h"

namespace patdb::exporter {

// The bytes as latin-1, appended to *out in UTF-8.
void AppendLatin1AsUtf8(std::string_view bytes, std::string* out);

// The bytes of a UTF-8 page, appended to *out as valid UTF-8.  A field of
// fixed width may have cut the last character in the middle: that
// character's first bytes, at the very end, are left out (the character
// itself was lost to the cut).  Any other byte that is not part of a
// sound sequence is taken as latin-1, so that no byte of the page is lost.
void AppendPageUtf8(std::string_view bytes, std::string* out);

// The bytes in the character set given, appended to *out in UTF-8.
void AppendAsUtf8(schema::Charset charset, std::string_view bytes, std::string* out);

// True when no byte is above 127: the same in latin-1 and UTF-8.
bool IsAscii(std::string_view bytes);

// True when the bytes are sound UTF-8 and hold a byte above 127.
bool IsUtf8BeyondAscii(std::string_view bytes);

}  // namespace patdb::exporter
