// The run-time errors of the table store, in the operator's message form
// ("Error STORE/<code>  <description>: <file or field>").
#pragma once

#include <string_view>

#include "text/operator.h"

namespace patdb::table {

constexpr const char* kStoreSubsystem = "STORE";

// STORE/101 and 102: a file that cannot be created or opened; Quit, Retry
// or Default.
text::RunError CreateError(std::string_view file, int os_error);
text::RunError OpenError(std::string_view file, int os_error);
// STORE/103: a number too wide for its field; Quit or Default (the
// asterisks stay).
text::RunError DataWidthError(std::string_view field);
// STORE/104: a text into a numeric field or a number into a character field.
text::RunError DataTypeError(std::string_view field);
// STORE/105: a table or index file this store cannot read.
text::RunError Corruption(std::string_view file);
// STORE/106: a record operation in a work area that holds no table.
text::RunError NotInUse(std::string_view operation);
// STORE/108: a file its format cannot hold (an index whose pages pass
// 4 GiB, a memo file past its last block number); only Quit, since
// writing it would give a damaged file.
text::RunError TooLargeError(std::string_view file, std::string_view why);
// STORE/107: a call that makes no sense (a field that cannot be made, an
// unknown field name): a programming error, so only Quit.
text::RunError ArgumentError(std::string_view what);

}  // namespace patdb::table
