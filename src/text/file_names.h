// File names of the run: fixed, relative names such as "ti", "ti.dbf",
// "list0.txt".  A bare name gets the extension of its kind of file.
#pragma once

#include <string>
#include <string_view>

namespace patdb::text {

// True when the last part of the name (behind the last "/") holds a ".".
inline bool HasExtension(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return last.find('.') != std::string_view::npos;
}

// The name, with extension added when it has none.
inline std::string WithExtension(std::string_view name, std::string_view extension) {
  return HasExtension(name) ? std::string(name) : std::string(name) + std::string(extension);
}

}  // namespace patdb::text
