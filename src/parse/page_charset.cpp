#include "parse/page_charset.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "text/strings.h"

namespace patdb::parse {
namespace {

// The length of the valid UTF-8 sequence at the start of s, or 0.
size_t SequenceLength(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// The charset a <meta> tag on this piece names, lower case; empty for none.
std::string MetaCharset(std::string_view piece) {
  const std::string lower = text::LOWER(piece);
  for (size_t meta = lower.find("<meta"); meta != std::string::npos;
       meta = lower.find("<meta", meta + 5)) {
    const size_t end = lower.find('>', meta);
    const std::string_view tag =
        std::string_view(lower).substr(meta, end == std::string::npos ? end : end - meta);
    const size_t at = tag.find("charset=");
    if (at == std::string_view::npos) continue;
    std::string_view value = tag.substr(at + 8);
    while (!value.empty() && (value[0] == '"' || value[0] == '\'' || value[0] == ' ')) {
      value.remove_prefix(1);
    }
    const size_t stop = value.find_first_of("\"' ;/>");
    return std::string(value.substr(0, stop));
  }
  return "";
}

// Where the first byte above 127 stands from `from` on, or the size:
// 64 bytes at a time, since pages are mostly ASCII.
size_t NextHighByte(std::string_view piece, size_t from) {
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  constexpr size_t kBlock = 64;
  size_t i = from;
  for (; i + kBlock <= piece.size(); i += kBlock) {
    uint64_t words[kBlock / 8];
    std::memcpy(words, piece.data() + i, kBlock);
    uint64_t any = 0;
    for (uint64_t word : words) any |= word;
    if ((any & kHigh) != 0) break;
  }
  for (; i + 8 <= piece.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, piece.data() + i, 8);
    if ((word & kHigh) != 0) break;
  }
  while (i < piece.size() && static_cast<unsigned char>(piece[i]) < 0x80) ++i;
  return i;
}

// Whether a "<m" or "<M" stands in the piece: a tag that may be <meta>.
bool MayHoldMeta(std::string_view piece) {
  for (size_t at = piece.find('<'); at != std::string_view::npos; at = piece.find('<', at + 1)) {
    if (at + 1 < piece.size() && (piece[at + 1] == 'm' || piece[at + 1] == 'M')) return true;
  }
  return false;
}

}  // namespace

void CharsetScan::Add(std::string_view piece) {
  // A <meta> tag stands in the page's head, at its top.
  constexpr size_t kHead = 16 * 1024;
  const std::string_view head = piece.substr(0, seen_ < kHead ? kHead - seen_ : 0);
  if (meta_ == Meta::kNone && !head.empty() && MayHoldMeta(head)) {
    const std::string charset = MetaCharset(head);
    if (!charset.empty()) {
      meta_ = charset == "utf-8" || charset == "utf8" ? Meta::kUtf8 : Meta::kOther;
    }
  }
  seen_ += piece.size();
  if (invalid_) return;
  for (size_t i = NextHighByte(piece, 0); i < piece.size(); i = NextHighByte(piece, i)) {
    high_ = true;
    const size_t length = SequenceLength(piece.substr(i));
    if (length == 0) {
      invalid_ = true;
      return;
    }
    i += length;
  }
}

schema::Charset CharsetScan::Result() const {
  if (meta_ != Meta::kNone)
    return meta_ == Meta::kUtf8 ? schema::Charset::kUtf8 : schema::Charset::kLatin1;
  return high_ && !invalid_ ? schema::Charset::kUtf8 : schema::Charset::kLatin1;
}

schema::Charset PageCharset(std::string_view page) {
  CharsetScan scan;
  scan.Add(page);
  return scan.Result();
}

}  // namespace patdb::parse
