// The text of one page copy, r<k>.txt, read whole for the page loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/file_system.h"
#include "text/operator.h"

namespace patdb::parse {

// "r<k>.txt" and "n<k>": the copy's file name and the page key of page k.
std::string PageFileName(int64_t page_number);
std::string PageKey(int64_t page_number);

// The bytes of the file.  A file that cannot be opened is an open error
// for the operator (Quit, Retry or Default; after Default the page is
// empty), as for the line import; a read that fails ends the text there.
std::string ReadPageText(text::FileSystem& fs, text::Operator& op, std::string_view name);

}  // namespace patdb::parse
