/*
 * Builds the table store's run-time errors without reporting them. Each public function pairs a
 * fixed code, description and set of allowed answers with the caller's operand, and Make copies
 * them into a text::RunError. Only the create and open errors take a system error number and allow
 * Retry.
 */
#include "table/store_errors.h"

#include <string>

namespace patdb::table {

namespace {

// What one kind of store error says and which answers it allows.
struct ErrorKind {
  int code;
  const char* description;
  bool can_retry;
  bool can_default;
};

// The operand is copied into a string of its own, so the error does not depend on the caller's
// view. os_error stays 0 for errors that carry no system error number.
text::RunError Make(const ErrorKind& kind, std::string_view operand, int os_error = 0) {
  text::RunError error;
  error.subsystem = kStoreSubsystem;
  error.code = kind.code;
  error.description = kind.description;
  error.operand = std::string(operand);
  error.os_error = os_error;
  error.can_retry = kind.can_retry;
  error.can_default = kind.can_default;
  return error;
}

}  // namespace

text::RunError CreateError(std::string_view file, int os_error) {
  return Make({101, "Create error", true, true}, file, os_error);
}
text::RunError OpenError(std::string_view file, int os_error) {
  return Make({102, "Open error", true, true}, file, os_error);
}
text::RunError DataWidthError(std::string_view field) {
  return Make({103, "Data width error", false, true}, field);
}
text::RunError DataTypeError(std::string_view field) {
  return Make({104, "Data type error", false, true}, field);
}
text::RunError Corruption(std::string_view file) {
  return Make({105, "Corruption detected", false, true}, file);
}
text::RunError NotInUse(std::string_view operation) {
  return Make({106, "Workarea not in use", false, true}, operation);
}
text::RunError TooLargeError(std::string_view file, std::string_view why) {
  return Make({108, "Too large for its format", false, false},
              std::string(file) + " (" + std::string(why) + ")");
}
text::RunError ArgumentError(std::string_view what) {
  return Make({107, "Argument error", false, false}, what);
}

}  // namespace patdb::table
