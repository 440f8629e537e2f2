#include "text/status.h"

#include <cstring>

namespace patdb::text {

std::string Status::ToString() const {
  if (ok()) return "ok";
  if (os_error_ == 0) return what_;
  return what_ + " (" + std::strerror(os_error_) + ")";
}

}  // namespace patdb::text
