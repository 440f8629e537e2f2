#include "places/name_key.h"

#include <array>
#include <cstdint>

namespace patdb::places {

namespace {

// The plain letter of each code point from U+00C0 to U+024F and from
// U+1E00 to U+1EFF (from their Unicode decompositions): ' ' for a code
// point that is no letter, '*' for one of two letters (see Pair).
constexpr std::string_view kLatinFrom00C0 =
    "aaaaaa*ceeeeiiiidnooooo ouuuuy**aaaaaa*ceeeeiiiidnooooo ouuuuy*y"
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkklllllll"
    "lllnnnnnnnnnoooooo**rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs"
    "                                oo             uu               "
    "    *********aaiioouuuuuuuuuu aaaa    ggkkoooo  j***gg  nnaa    "
    "aaaaeeeeiiiioooorrrruuuusstt  hh      aaeeooooooooyy            "
    "                ";
constexpr std::string_view kLatinFrom1E00 =
    "aabbbbbbccddddddddddeeeeeeeeeeffgghhhhhhhhhhiiiikkkkkkllllllllmm"
    "mmmmnnnnnnnnoooooooopppprrrrrrrrssssssssssttttttttuuuuuuuuuuvvvv"
    "wwwwwwwwwwxxxxyyzzzzzzhtwy s  * aaaaaaaaaaaaaaaaaaaaaaaaeeeeeeee"
    "eeeeeeeeiiiioooooooooooooooooooooooouuuuuuuuuuuuuuyyyyyyyy      ";

std::string_view Pair(uint32_t cp) {
  switch (cp) {
    case 0xC6:
    case 0xE6:
      return "ae";
    case 0xDE:
    case 0xFE:
      return "th";
    case 0xDF:
    case 0x1E9E:
      return "ss";
    case 0x132:
    case 0x133:
      return "ij";
    case 0x152:
    case 0x153:
      return "oe";
    case 0x1C7:
    case 0x1C8:
    case 0x1C9:
      return "lj";
    case 0x1CA:
    case 0x1CB:
    case 0x1CC:
      return "nj";
    default:
      return "dz";
  }
}

// The next code point of UTF-8 text from *at; a byte that starts no valid
// sequence counts as itself (so Latin-1 text folds as well as it can).
uint32_t NextCodePoint(std::string_view text, size_t* at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char first = byte(*at);
  size_t length = first < 0x80         ? 1
                  : (first >> 5) == 6  ? 2
                  : (first >> 4) == 14 ? 3
                  : (first >> 3) == 30 ? 4
                                       : 0;
  if (length <= 1 || *at + length > text.size()) {
    ++*at;
    return first;
  }
  uint32_t cp = first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(*at + i) & 0xC0) != 0x80) {
      ++*at;
      return first;
    }
    cp = (cp << 6) | (byte(*at + i) & 0x3F);
  }
  *at += length;
  return cp;
}

bool IsUmlaut(uint32_t cp) {
  switch (cp) {
    case 0xC4:
    case 0xD6:
    case 0xDC:
    case 0xE4:
    case 0xF6:
    case 0xFC:
      return true;
    default:
      return false;
  }
}

// Appends the plain letters of one code point; false when it parts words.
bool AppendLetters(uint32_t cp, bool umlaut_written_out, std::string* word) {
  if (cp < 0x80) {
    char c = static_cast<char>(cp);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word->push_back(c);
      return true;
    }
    return false;
  }
  if (cp >= 0x300 && cp < 0x370) return true;  // a combining accent: nothing, in the word
  std::string_view table;
  uint32_t from = 0;
  if (cp >= 0xC0 && cp < 0xC0 + kLatinFrom00C0.size()) {
    table = kLatinFrom00C0;
    from = 0xC0;
  } else if (cp >= 0x1E00 && cp < 0x1E00 + kLatinFrom1E00.size()) {
    table = kLatinFrom1E00;
    from = 0x1E00;
  } else {
    return false;
  }
  char letter = table[cp - from];
  if (letter == ' ') return false;
  if (letter == '*') {
    word->append(Pair(cp));
  } else {
    word->push_back(letter);
    if (umlaut_written_out && IsUmlaut(cp)) word->push_back('e');
  }
  return true;
}

std::string_view LongForm(std::string_view word) {
  if (word == "st" || word == "sankt") return "saint";
  if (word == "ste") return "sainte";
  if (word == "mt") return "mount";
  if (word == "ft") return "fort";
  return word;
}

std::string Key(std::string_view utf8, bool umlaut_written_out, bool* has_umlaut) {
  std::string key;
  std::string word;
  auto end_word = [&] {
    // British and American spellings meet: a word ending in "bour" is
    // read as ending in "bor", as the gazetteer writes every such name.
    if (word.size() >= 4 && word.compare(word.size() - 4, 4, "bour") == 0)
      word.erase(word.size() - 2, 1);
    key.append(LongForm(word));
    word.clear();
  };
  for (size_t at = 0; at < utf8.size();) {
    uint32_t cp = NextCodePoint(utf8, &at);
    if (IsUmlaut(cp)) *has_umlaut = true;
    if (!AppendLetters(cp, umlaut_written_out, &word)) end_word();
  }
  end_word();
  return key;
}

// The name after a leading Dutch article "'s" or "'t" with its blank or
// hyphen (apostrophe straight or curved); empty when it has none.
std::string_view WithoutArticle(std::string_view name) {
  for (std::string_view apostrophe : {"'", "\xE2\x80\x99"}) {
    if (name.substr(0, apostrophe.size()) != apostrophe) continue;
    std::string_view rest = name.substr(apostrophe.size());
    if (rest.size() > 2 && (rest[0] == 's' || rest[0] == 't') &&
        (rest[1] == '-' || rest[1] == ' ')) {
      return rest.substr(2);
    }
  }
  return {};
}

void AddKeys(std::string_view utf8, std::vector<std::string>* keys) {
  bool has_umlaut = false;
  std::string plain = Key(utf8, false, &has_umlaut);
  if (plain.empty()) return;
  keys->push_back(std::move(plain));
  if (has_umlaut) keys->push_back(Key(utf8, true, &has_umlaut));
}

}  // namespace

std::vector<std::string> NameKeys(std::string_view utf8) {
  std::vector<std::string> keys;
  AppendNameKeys(utf8, &keys);
  return keys;
}

void AppendNameKeys(std::string_view utf8, std::vector<std::string>* keys) {
  AddKeys(utf8, keys);
  std::string_view rest = WithoutArticle(utf8);
  if (!rest.empty()) AddKeys(rest, keys);
}

std::string_view WithoutAdminEnding(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kEndings = {
      "shi", "si", "ku", "gun", "ken", "city", "county", "hsien", "prefecture"};
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  for (std::string_view ending : kEndings) {
    if (name.size() <= ending.size() + 1) continue;
    std::string_view tail = name.substr(name.size() - ending.size());
    bool same = true;
    for (size_t i = 0; i < tail.size() && same; ++i) {
      char c = tail[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == ending[i];
    }
    char before = name[name.size() - ending.size() - 1];
    if (same && (before == '-' || before == ' '))
      return name.substr(0, name.size() - ending.size() - 1);
  }
  return {};
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

}  // namespace patdb::places
