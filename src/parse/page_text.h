// The text of one page copy, r<k>.txt, read whole for the page loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "text/operator.h"

namespace patdb::parse {

// "r<k>.txt" and "n<k>": the copy's file name and the page key of page k.
std::string PageFileName(int64_t page_number);
std::string PageKey(int64_t page_number);
// True for a name PageFileName gives.
bool IsPageFileName(std::string_view name);

// The bytes of the file.  A file that cannot be opened is an open error
// for the operator (Quit, Retry or Default; after Default the page is
// empty), as for the line import; a read that fails ends the text there.
std::string ReadPageText(text::FileSystem& fs, text::Operator& op, std::string_view name);

// The two halves of ReadPageText, for a loop that opens a page on one
// thread and reads it on another.  After an open of `name` that failed
// with `failed`: the operator's answers and the opens again while they
// are Retry, as ReadPageText makes them; the open file, or nullptr after
// Default.
std::unique_ptr<text::File> AskAndReopen(text::FileSystem& fs, text::Operator& op,
                                         std::string_view name, text::Status failed);
// The bytes of an open file, up to its end or the first failed read.
// Leaves the file open.
std::string ReadOpenFile(text::File& file);

}  // namespace patdb::parse
