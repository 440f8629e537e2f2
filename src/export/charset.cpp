#include "export/charset.h"

namespace patdb::exporter {

namespace {

// What a lead byte starts: the sequence's length (0 for a byte that
// starts none) and the range its second byte must lie in.
struct Lead {
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Lead LeadOf(unsigned char b) {
  Lead lead;
  if (b < 0x80) {
    lead.length = 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    lead.length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    lead.length = 3;
    if (b == 0xE0) lead.low = 0xA0;   // no overlong forms
    if (b == 0xED) lead.high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    lead.length = 4;
    if (b == 0xF0) lead.low = 0x90;
    if (b == 0xF4) lead.high = 0x8F;  // nothing above U+10FFFF
  }
  return lead;
}

// The length of the sound UTF-8 sequence at bytes[at], 0 when none starts
// there; *cut is set when the bytes end inside a sequence that was sound
// so far.
size_t SequenceAt(std::string_view bytes, size_t at, bool* cut) {
  *cut = false;
  const Lead lead = LeadOf(static_cast<unsigned char>(bytes[at]));
  for (size_t i = 1; i < lead.length; ++i) {
    if (at + i >= bytes.size()) {
      *cut = true;
      return 0;
    }
    auto c = static_cast<unsigned char>(bytes[at + i]);
    if (c < (i == 1 ? lead.low : 0x80) || c > (i == 1 ? lead.high : 0xBF)) return 0;
  }
  return lead.length;
}

void AppendLatin1Byte(char c, std::string* out) {
  auto b = static_cast<unsigned char>(c);
  if (b < 0x80) {
    out->push_back(c);
  } else {
    out->push_back(static_cast<char>(0xC0 | (b >> 6)));
    out->push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
}

}  // namespace

void AppendLatin1AsUtf8(std::string_view bytes, std::string* out) {
  out->reserve(out->size() + bytes.size());
  for (char c : bytes) AppendLatin1Byte(c, out);
}

void AppendPageUtf8(std::string_view bytes, std::string* out) {
  out->reserve(out->size() + bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    bool cut = false;
    size_t length = SequenceAt(bytes, at, &cut);
    if (cut) return;
    if (length == 0) {
      AppendLatin1Byte(bytes[at], out);
      ++at;
      continue;
    }
    out->append(bytes.substr(at, length));
    at += length;
  }
}

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void AppendAsUtf8(schema::Charset charset, std::string_view bytes, std::string* out) {
  if (charset == schema::Charset::kUtf8) {
    AppendPageUtf8(bytes, out);
  } else {
    AppendLatin1AsUtf8(bytes, out);
  }
}

bool IsUtf8BeyondAscii(std::string_view bytes) {
  bool beyond = false;
  for (size_t at = 0; at < bytes.size();) {
    bool cut = false;
    size_t length = SequenceAt(bytes, at, &cut);
    if (length == 0) return false;
    beyond = beyond || length > 1;
    at += length;
  }
  return beyond;
}

}  // namespace patdb::exporter
