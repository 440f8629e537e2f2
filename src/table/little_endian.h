// Little-endian integers in the bytes of table, memo and index files.
//
// Both forms address bytes: a pointer to the first byte, or a buffer and
// the offset in it.  Bytes are taken as unsigned values whatever the
// signedness of char.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace patdb::table::le {

inline void Put16(void* at, uint32_t value) {
  auto* p = static_cast<unsigned char*>(at);
  p[0] = static_cast<unsigned char>(value & 0xFF);
  p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

inline void Put32(void* at, uint32_t value) {
  auto* p = static_cast<unsigned char*>(at);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

inline uint16_t Get16(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t Get32(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void Put16(std::string& bytes, size_t at, uint32_t value) {
  Put16(bytes.data() + at, value);
}
inline void Put32(std::string& bytes, size_t at, uint32_t value) {
  Put32(bytes.data() + at, value);
}
inline uint16_t Get16(std::string_view bytes, size_t at) { return Get16(bytes.data() + at); }
inline uint32_t Get32(std::string_view bytes, size_t at) { return Get32(bytes.data() + at); }

}  // namespace patdb::table::le
