// The run-time errors of the table store, in the operator's message form
// ("Error STORE/<code>  <description>: <file or field>").
#pragma once

#include <string_view>

#include "text/operator.h"

namespace patdb::table {

constexpr const char* kStoreSubsystem = "STORE";

enum StoreErrorCode {
  kCreateErrorCode = 101,
  kOpenErrorCode = 102,
  kDataWidthErrorCode = 103,
  kDataTypeErrorCode = 104,
  kCorruptionCode = 105,
  kNotInUseCode = 106,
  kArgumentErrorCode = 107,
};

// A file that cannot be created or opened: Quit, Retry or Default.
text::RunError CreateError(std::string_view file, int os_error);
text::RunError OpenError(std::string_view file, int os_error);
// A number too wide for its field: Quit or Default (the asterisks stay).
text::RunError DataWidthError(std::string_view field);
// A text into a numeric field or a number into a character field.
text::RunError DataTypeError(std::string_view field);
// A table or index file this store cannot read.
text::RunError Corruption(std::string_view file);
// A record operation in a work area that holds no table.
text::RunError NotInUse(std::string_view operation);
// A call that makes no sense (a field that cannot be made, an unknown
// field name): a programming error, so only Quit.
text::RunError ArgumentError(std::string_view what);

}  // namespace patdb::table
