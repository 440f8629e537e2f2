#include "table/store_errors.h"

#include <string>

namespace patdb::table {

namespace {

text::RunError Make(StoreErrorCode code, const char* description, std::string_view operand,
                    int os_error, bool can_retry, bool can_default) {
  text::RunError error;
  error.subsystem = kStoreSubsystem;
  error.code = code;
  error.description = description;
  error.operand = std::string(operand);
  error.os_error = os_error;
  error.can_retry = can_retry;
  error.can_default = can_default;
  return error;
}

}  // namespace

text::RunError CreateError(std::string_view file, int os_error) {
  return Make(kCreateErrorCode, "Create error", file, os_error, true, true);
}
text::RunError OpenError(std::string_view file, int os_error) {
  return Make(kOpenErrorCode, "Open error", file, os_error, true, true);
}
text::RunError DataWidthError(std::string_view field) {
  return Make(kDataWidthErrorCode, "Data width error", field, 0, false, true);
}
text::RunError DataTypeError(std::string_view field) {
  return Make(kDataTypeErrorCode, "Data type error", field, 0, false, true);
}
text::RunError Corruption(std::string_view file) {
  return Make(kCorruptionCode, "Corruption detected", file, 0, false, true);
}
text::RunError NotInUse(std::string_view operation) {
  return Make(kNotInUseCode, "Workarea not in use", operation, 0, false, true);
}
text::RunError ArgumentError(std::string_view what) {
  return Make(kArgumentErrorCode, "Argument error", what, 0, false, false);
}

}  // namespace patdb::table
