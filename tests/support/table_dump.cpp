/*
 * Turns table, memo and index files into readable text and checks their bytes against the expected
 * layout on the way. DumpFolder picks a dump for each file by extension or name; DumpTable reads
 * the header, the descriptors and the records, following memo fields into a MemoFile, and
 * DumpIndex walks the page tree. Findings gather in one list per dump, which MemoFile shares by
 * reference. Records and entries are written to a separate stream, because they must be read
 * before the list is complete, yet the list is printed ahead of them.
 */
#include "support/table_dump.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace patdb::testing {
namespace {

namespace fs = std::filesystem;

// Memo fields hold block numbers, and a number times this size is the memo's offset in the file.
// Block 0 is the header.
constexpr std::size_t kMemoBlock = 512;
constexpr std::size_t kNtxPage = 1024;

// Returns false only when the file cannot be opened. An empty file succeeds with no bytes, so
// callers have to check the size before reading a header.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The cast keeps bytes from 0x80 up positive where char is signed; 0x83 would otherwise compare as
// a negative number. There is no bounds check, so the caller must know that the offset lies within
// the bytes.
std::uint8_t Byte(const std::string& b, std::size_t at) { return static_cast<std::uint8_t>(b[at]); }

// The low byte comes first: 0x2C 0x01 reads as 44 + 256 = 300. The result is 32 bits wide so that
// U32 can shift it by 16 without losing bits.
std::uint32_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(Byte(b, at)) |
         (static_cast<std::uint32_t>(Byte(b, at + 1)) << 8);
}

std::uint32_t U32(const std::string& b, std::size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}

// Tests the bytes from `from` up to, but not including, `to`. Bytes past the end of the file count
// as zero, so a short file has to be noticed by a size check elsewhere.
bool AllZero(const std::string& b, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < b.size(); ++i) {
    if (b[i] != '\0') return false;
  }
  return true;
}

std::string Quoted(std::string_view bytes) { return "\"" + EscapeBytes(bytes) + "\""; }

std::string TrimBlanks(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

std::string TrimBothBlanks(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && s[begin] == ' ') ++begin;
  return TrimBlanks(s.substr(begin));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Field {
  std::string name;
  char type = '?';
  std::size_t width = 0;
  std::size_t decimals = 0;
};

// Numeric text as the table store writes it: right-aligned, an optional
// "-" directly before the digits, exactly `decimals` digits behind a point.
bool WellFormedNumber(std::string_view text, std::size_t decimals) {
  // With 2 decimals "  -1.50" passes, while "1.5" has too few decimals, ".50" has no digit before
  // the point, and "1.50 " does not end where its digits do.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t int_digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++int_digits;
  if (int_digits == 0) return false;
  if (decimals == 0) return i == text.size();
  if (i >= text.size() || text[i] != '.') return false;
  ++i;
  std::size_t dec_digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++dec_digits;
  return i == text.size() && dec_digits == decimals;
}

// Follows the block numbers that records hold and notes the blocks each memo covers. Finish can
// judge gaps and the file size only after the memos of all records have been read.
class MemoFile {
 public:
  // Reads and checks the memo file header; problems go to `problems`.
  MemoFile(const std::string& path, std::vector<std::string>& problems) : problems_(problems) {
    // On this return and the next, header_ok_ stays false, so Read gives "" and Finish does
    // nothing. A missing or short memo file is thus reported once, not again for every record. The
    // header problems found further down do not stop the reading.
    if (!ReadFile(path, bytes_)) {
      problems_.push_back("memo file " + fs::path(path).filename().string() + " missing");
      return;
    }
    if (bytes_.size() < kMemoBlock) {
      problems_.push_back("memo file shorter than its 512-byte header (" +
                          std::to_string(bytes_.size()) + " bytes)");
      return;
    }
    next_free_ = U32(bytes_, 0);
    if (next_free_ < 1) problems_.push_back("memo next free block is 0");
    if (U32(bytes_, 4) != kMemoBlock) {
      problems_.push_back("memo block size " + std::to_string(U32(bytes_, 4)) + ", not 512");
    }
    // The explicit length 8 takes the 0x00 into the string; built from the literal alone, it would
    // end before that byte.
    if (bytes_.compare(8, 8, std::string("Vellick\0", 8)) != 0) {
      problems_.push_back("memo header bytes 8-15 are not \"Vellick\" and 0x00");
    }
    if (!AllZero(bytes_, 16, kMemoBlock)) problems_.push_back("memo header bytes 16-511 not zero");
    header_ok_ = true;
  }

  // The memo text starting at `block`, up to its first 0x1A.
  std::string Read(std::size_t block, std::size_t recno, const std::string& field) {
    std::string where = "record " + std::to_string(recno) + " " + field;
    if (!header_ok_) return "";
    // A block outside the range the header allows is reported but still read as long as the file
    // reaches that far, so the dump shows what the record points to.
    if (block < 1 || block >= next_free_) {
      problems_.push_back(where + ": memo block " + std::to_string(block) + " outside 1.." +
                          std::to_string(next_free_ - 1));
    }
    std::size_t start = block * kMemoBlock;
    if (start >= bytes_.size()) {
      problems_.push_back(where + ": memo block " + std::to_string(block) + " beyond the file");
      return "";
    }
    std::size_t end = bytes_.find('\x1A', start);
    if (end == std::string::npos) {
      problems_.push_back(where + ": memo has no 0x1A terminator");
      end = bytes_.size();
    }
    std::size_t length = end - start;
    if (length == 0) problems_.push_back(where + ": empty memo stored");
    // The second 0x1A may be overwritten by the next memo only when it falls
    // on the first byte of a following block (a memo of 511 mod 512 bytes).
    bool second_ok = end + 1 < bytes_.size() && bytes_[end + 1] == '\x1A';
    if (!second_ok && length % kMemoBlock != kMemoBlock - 1) {
      problems_.push_back(where + ": memo not followed by 0x1A 0x1A");
    }
    // Counts the blocks taken by the text and its first 0x1A: 511 bytes fill 1 block, 512 bytes
    // need 2. The second 0x1A is left out, since it may fall into the next memo's block.
    std::size_t blocks = (length + kMemoBlock) / kMemoBlock;
    used_.push_back({block, block + blocks});
    // The 2 stands for both end marks. The maximum is kept because records may refer to their
    // memos in any order, and the memo furthest back decides the size of the file.
    file_end_ = std::max(file_end_, start + length + 2);
    return bytes_.substr(start, length);
  }

  // Checks that the memos tile the blocks from 1 to the next free block and
  // that nothing stands behind the last one.
  void Finish() {
    if (!header_ok_) return;
    // Sorting by first block lets a single pass find both overlaps and gaps. The ranges are
    // half-open, so a memo in blocks 1 and 2 is stored as {1, 3}.
    std::sort(used_.begin(), used_.end());
    // The first memo belongs in block 1, behind the header. After {1, 3} the next one must start
    // at 3; if it starts at 4, block 3 is reported as used by no record.
    std::size_t expect = 1;
    for (const auto& [from, to] : used_) {
      if (from < expect) {
        problems_.push_back("memo at block " + std::to_string(from) + " overlaps the one before");
      } else if (from > expect) {
        problems_.push_back("memo blocks " + std::to_string(expect) + ".." +
                            std::to_string(from - 1) + " used by no record");
      }
      // The maximum matters after an overlap: a short memo inside a longer one must not move the
      // expected block backwards.
      expect = std::max(expect, to);
    }
    if (expect != next_free_) {
      problems_.push_back("memo next free block " + std::to_string(next_free_) +
                          ", but the memos end before block " + std::to_string(expect));
    }
    // The file ends right behind the last memo's two end marks and is not filled up to a whole
    // block. Without memos only the header remains.
    std::size_t want_size = used_.empty() ? kMemoBlock : file_end_;
    if (bytes_.size() != want_size) {
      problems_.push_back("memo file is " + std::to_string(bytes_.size()) + " bytes, expected " +
                          std::to_string(want_size));
    }
  }

 private:
  // Belongs to the caller and must outlive this object; DumpTable declares its list before
  // creating the memo file.
  std::vector<std::string>& problems_;
  std::string bytes_;
  bool header_ok_ = false;
  std::size_t next_free_ = 0;
  std::size_t file_end_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> used_;
};

// Renders one field by its type and reports text that breaks the type's rules. A finding does not
// stop the dump: the value, or "memo ?" when there is no usable block number, is still printed.
std::string FieldValue(const Field& f, std::string_view raw, std::size_t recno, MemoFile* memo,
                       std::vector<std::string>& problems) {
  std::string where = "record " + std::to_string(recno) + " " + f.name;
  switch (f.type) {
    case 'C':
      if (raw.find('\0') != std::string_view::npos) {
        problems.push_back(where + ": 0x00 byte in a character field");
      }
      return Quoted(TrimBlanks(raw));
    case 'N': {
      std::string text = TrimBothBlanks(raw);
      if (text.empty()) return "blank";
      // A field filled entirely with "*" is accepted and printed as it stands, although it is no
      // number.
      bool stars = std::all_of(raw.begin(), raw.end(), [](char c) { return c == '*'; });
      if (!stars && !WellFormedNumber(raw, f.decimals)) {
        problems.push_back(where + ": numeric text " + Quoted(raw) + " not right-aligned with " +
                           std::to_string(f.decimals) + " decimals");
      }
      return text;
    }
    case 'M': {
      std::string text = TrimBothBlanks(raw);
      if (text.empty()) return "blank";
      bool digits = std::all_of(text.begin(), text.end(), IsDigit);
      // The block number must be right-aligned, so a blank at its end is an error even when the
      // rest is digits. raw cannot be empty here, because its trimmed text is not.
      if (!digits || raw.back() == ' ') {
        problems.push_back(where + ": memo field " + Quoted(raw) + " is not a block number");
        return "memo ?";
      }
      if (memo == nullptr) return "memo ?";
      return "memo " + Quoted(memo->Read(std::stoul(text), recno, f.name));
    }
    default:
      return Quoted(raw);
  }
}

// One damaged byte can make every record complain; a dozen lines tell the
// story, the rest is counted.
std::string Problems(const std::vector<std::string>& problems) {
  // With 15 problems the first 12 are printed, followed by a line that counts the other 3.
  constexpr std::size_t kShown = 12;
  std::string out;
  for (std::size_t i = 0; i < problems.size() && i < kShown; ++i) {
    out += "# problem: " + problems[i] + "\n";
  }
  if (problems.size() > kShown) {
    out += "# problem: ... and " + std::to_string(problems.size() - kShown) + " more\n";
  }
  return out;
}

// Maximum keys per index page, as the store computes it from the key width.
std::size_t MaxKeys(std::size_t key_width) {
  // Each slot costs key width + 8 bytes for its item and 2 for its offset, out of the 1022 bytes
  // behind the page's key count. One slot is kept for the last child, and an odd result above 2 is
  // lowered to an even one: width 10 gives q = 51 and 50 keys, width 1 gives q = 92 and 90 keys.
  std::size_t q = 1022 / (key_width + 10);
  if (q % 2 == 0 && q > 3) return q - 2;
  return q - 1;
}

}  // namespace

// Leaves printable ASCII as it is and writes other bytes as \x and two hex digits, so a line feed
// becomes \x0A and cannot break a dump line. Backslash and quote are escaped first, although
// printable, so that UnescapeBytes can restore the exact bytes.
std::string EscapeBytes(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Without this cast a byte from 0x80 up could be negative and index hex outside its digits.
    auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c >= 0x20 && c <= 0x7E) {
      out += ch;
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

// Reverses EscapeBytes and also takes lower-case hex digits. A backslash that starts no complete
// escape is kept as a plain character, so "\x4" comes back unchanged.
std::string UnescapeBytes(std::string_view s) {
  auto hexval = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out += s[++i];
    } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hexval(s[i + 2]) >= 0 &&
               hexval(s[i + 3]) >= 0) {
      // "\x1A" gives 1 * 16 + 10 = 26. Adding 3 to i, with the loop's own step, passes all four
      // characters.
      out += static_cast<char>(hexval(s[i + 2]) * 16 + hexval(s[i + 3]));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Reads the header's claims, then compares them with what the descriptors and the file size imply.
// Only an unreadable file or one shorter than 32 bytes ends the dump early; other faults are
// listed and the reading goes on.
std::string DumpTable(const std::string& dbf_path) {
  std::string b;
  if (!ReadFile(dbf_path, b)) return "# problem: cannot read " + dbf_path + "\n";
  if (b.size() < 32) {
    return "# problem: file of " + std::to_string(b.size()) + " bytes, shorter than a header\n";
  }
  std::vector<std::string> problems;
  std::ostringstream out;
  std::uint8_t version = Byte(b, 0);
  std::size_t records = U32(b, 4);
  std::size_t header_length = U16(b, 8);
  std::size_t record_length = U16(b, 10);
  {
    static const char* hex = "0123456789abcdef";
    out << "# version 0x" << hex[version >> 4] << hex[version & 0x0F] << "\n";
  }
  out << "# records " << records << "\n";
  out << "# header_length " << header_length << "\n";
  out << "# record_length " << record_length << "\n";

  // Date bytes are not shown (they change daily) but must form a date.
  if (Byte(b, 2) < 1 || Byte(b, 2) > 12 || Byte(b, 3) < 1 || Byte(b, 3) > 31) {
    problems.push_back("header date bytes are no calendar date");
  }
  if (!AllZero(b, 12, 32)) problems.push_back("header bytes 12-31 not zero");

  // Descriptors run up to the 0x0D that ends them.
  // A header length that fits the file bounds the descriptors, so that a
  // missing 0x0D does not make the records look like descriptors.
  std::size_t limit =
      header_length >= 34 && header_length <= b.size() ? header_length - 2 : b.size();
  std::vector<Field> fields;
  std::size_t at = 32;
  // For two fields the header length is 98, so the limit is 96 and the descriptors start at 32 and
  // 64. As the limit is at most the file size, the fixed offsets read within a descriptor stay
  // inside the bytes.
  while (at < b.size() && Byte(b, at) != 0x0D && at + 32 <= limit) {
    Field f;
    std::size_t name_end = b.find('\0', at);
    // The name has 11 bytes. One that fills them all has no 0x00 of its own, and the search would
    // run on into the bytes behind it.
    if (name_end == std::string::npos || name_end > at + 11) name_end = at + 11;
    f.name = b.substr(at, name_end - at);
    if (!AllZero(b, name_end, at + 11)) {
      problems.push_back("descriptor " + f.name + ": name not filled up with 0x00");
    }
    if (f.name.empty())
      problems.push_back("descriptor " + std::to_string(fields.size() + 1) + ": empty name");
    for (char c : f.name) {
      if (!((c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_')) {
        problems.push_back("descriptor " + f.name + ": name not upper case");
        break;
      }
    }
    f.type = b[at + 11];
    // Character fields use both bytes for the width, low byte first, and can thus exceed 255; in
    // the other types the second byte is the number of decimals.
    if (f.type == 'C') {
      f.width = Byte(b, at + 16) + 256 * Byte(b, at + 17);
    } else {
      f.width = Byte(b, at + 16);
      f.decimals = Byte(b, at + 17);
    }
    if (f.type != 'C' && f.type != 'N' && f.type != 'M') {
      problems.push_back("descriptor " + f.name + ": type " + Quoted(std::string(1, f.type)));
    }
    if (f.type == 'M' && (f.width != 10 || f.decimals != 0)) {
      problems.push_back("descriptor " + f.name + ": memo field not 10 wide with 0 decimals");
    }
    if (!AllZero(b, at + 12, at + 16)) {
      problems.push_back("descriptor " + f.name + ": bytes 12-15 not zero");
    }
    if (!AllZero(b, at + 18, at + 32)) {
      problems.push_back("descriptor " + f.name + ": bytes 18-31 not zero");
    }
    // A descriptor with problems is kept as well, because leaving it out would shift the following
    // fields in every record and falsify the expected lengths.
    fields.push_back(f);
    at += 32;
  }
  for (const auto& f : fields) {
    out << "# field " << f.name << " " << f.type << " " << f.width << " " << f.decimals << "\n";
  }

  std::size_t n = fields.size();
  if (at >= b.size() || Byte(b, at) != 0x0D) {
    problems.push_back("no 0x0D after the descriptors");
  } else if (at + 1 >= b.size() || Byte(b, at + 1) != 0x00) {
    problems.push_back("no 0x00 after the 0x0D that ends the descriptors");
  }
  // 32 bytes of header, 32 for each descriptor, then 0x0D and 0x00: three fields make 130.
  if (header_length != 32 + 32 * n + 2) {
    problems.push_back("header length " + std::to_string(header_length) + ", expected " +
                       std::to_string(32 + 32 * n + 2));
  }
  // Starts at 1 for the deletion flag that precedes the fields in each record.
  std::size_t width_sum = 1;
  bool has_memo = false;
  for (const auto& f : fields) {
    width_sum += f.width;
    has_memo = has_memo || f.type == 'M';
  }
  if (record_length != width_sum) {
    problems.push_back("record length " + std::to_string(record_length) + ", expected " +
                       std::to_string(width_sum));
  }
  if (version != (has_memo ? 0x83 : 0x03)) {
    problems.push_back(std::string("version byte does not match: the table has ") +
                       (has_memo ? "" : "no ") + "memo field");
  }
  // The 1 is the closing 0x1A. A header of 98 bytes and 10 records of 21 bytes make 98 + 210 + 1 =
  // 309.
  std::size_t want_size = header_length + records * record_length + 1;
  if (b.size() != want_size) {
    problems.push_back("file is " + std::to_string(b.size()) + " bytes, expected " +
                       std::to_string(want_size));
  }
  if (b.back() != '\x1A') problems.push_back("last byte is not 0x1A");

  std::unique_ptr<MemoFile> memo;
  if (has_memo) {
    // The memo file has the table's path with the extension replaced. It is opened only if a
    // descriptor names a memo field.
    std::string dbt = fs::path(dbf_path).replace_extension(".dbt").string();
    memo = std::make_unique<MemoFile>(dbt, problems);
  }

  std::ostringstream body;
  // With a record length of 0 the start would never move and the cut-off test could not end the
  // loop, however large the record count in the header.
  for (std::size_t r = 0; r < records && record_length > 0; ++r) {
    std::size_t start = header_length + r * record_length;
    if (start + record_length > b.size()) {
      problems.push_back("record " + std::to_string(r + 1) + " cut off by the end of the file");
      break;
    }
    char flag = b[start];
    if (flag != ' ' && flag != '*') {
      problems.push_back("record " + std::to_string(r + 1) + ": deletion flag " +
                         Quoted(std::string(1, flag)));
    }
    body << "record " << (r + 1) << (flag == '*' ? " deleted" : "") << "\n";
    std::size_t pos = start + 1;
    for (const auto& f : fields) {
      std::string_view raw(b.data() + pos, std::min(f.width, b.size() - pos));
      body << "  " << f.name << ": " << FieldValue(f, raw, r + 1, memo.get(), problems) << "\n";
      pos += f.width;
    }
  }
  // Has to follow the last record, when every memo read has been noted, and precede Problems
  // below, so that its findings are printed.
  if (memo) memo->Finish();
  return out.str() + Problems(problems) + body.str();
}

// Prints the header values, walks the tree from its root and checks the order of the keys it
// collected. Files shorter than one page are refused, as the header fields are read at fixed
// offsets.
std::string DumpIndex(const std::string& ntx_path) {
  std::string b;
  if (!ReadFile(ntx_path, b)) return "# problem: cannot read " + ntx_path + "\n";
  if (b.size() < kNtxPage) {
    return "# problem: file of " + std::to_string(b.size()) +
           " bytes, shorter than a header page\n";
  }
  std::vector<std::string> problems;
  std::ostringstream out;
  std::size_t key_width = U16(b, 14);
  std::size_t max_keys = U16(b, 18);
  // The key text fills bytes 22 to 277 at most; the unique flag follows at 278, so a text without
  // 0x00 is cut there.
  std::size_t text_end = b.find('\0', 22);
  if (text_end == std::string::npos || text_end > 278) text_end = 278;
  std::string key_text = b.substr(22, text_end - 22);
  out << "# key_text " << Quoted(key_text) << "\n";
  out << "# key_width " << key_width << "\n";
  out << "# max_keys " << max_keys << "\n";
  out << "# unique " << static_cast<int>(Byte(b, 278)) << "\n";

  if (b.size() % kNtxPage != 0) problems.push_back("file length not a multiple of 1024");
  if (U16(b, 0) != 6) problems.push_back("signature " + std::to_string(U16(b, 0)) + ", not 6");
  if (key_width < 1 || key_width > 256) problems.push_back("key width out of range");
  if (U16(b, 12) != key_width + 8) problems.push_back("item size is not key width + 8");
  if (U16(b, 16) != 0) problems.push_back("key decimals not 0");
  if (key_width >= 1 && max_keys != MaxKeys(key_width)) {
    problems.push_back("max keys " + std::to_string(max_keys) + ", expected " +
                       std::to_string(MaxKeys(key_width)));
  }
  if (U16(b, 20) != max_keys / 2) problems.push_back("half page is not max keys / 2");
  if (!AllZero(b, text_end, 278)) problems.push_back("key text not filled up with 0x00");
  if (Byte(b, 278) > 1) problems.push_back("unique flag neither 0 nor 1");
  if (Byte(b, 279) != 0 || Byte(b, 280) != 0 || Byte(b, 281) != 0) {
    problems.push_back("header bytes 279-281 not zero");
  }
  if (!AllZero(b, 282, kNtxPage))
    problems.push_back("condition or rest of the header page not zero");
  // An offset of 0 passes as no free page. Any other must be the start of a page within the file.
  std::size_t free_page = U32(b, 8);
  if (free_page != 0 && (free_page % kNtxPage != 0 || free_page >= b.size())) {
    problems.push_back("free page offset " + std::to_string(free_page) + " is no page");
  }

  std::vector<std::pair<std::string, std::uint32_t>> entries;
  std::set<std::size_t> seen_pages;
  // An item is the child page in 4 bytes, the record number in 4, then the key. In front of the
  // items a page has its key count and max keys + 1 offsets of 2 bytes each, so for 50 keys no
  // item can start before byte 104.
  std::size_t item_bytes = key_width + 8;
  bool shape_ok =
      key_width >= 1 && key_width <= 256 && max_keys >= 1 && 2 + 2 * (max_keys + 1) <= kNtxPage;
  // Depth-first walk: for each slot i < n the child page, then entry i; the
  // child of slot n last.
  auto walk = [&](auto&& self, std::size_t page, int depth) -> void {
    // Page 0 is the header and so can never be a tree page. The test also makes sure that the
    // whole page lies in the file before anything is read from it.
    if (page == 0 || page % kNtxPage != 0 || page + kNtxPage > b.size()) {
      problems.push_back("page reference " + std::to_string(page) + " is no page of the file");
      return;
    }
    // Remembering the pages ends the walk when damaged references form a loop. The depth limit
    // bounds the recursion and reports under the same message.
    if (!seen_pages.insert(page).second || depth > 64) {
      problems.push_back("page " + std::to_string(page) + " referenced twice");
      return;
    }
    std::size_t count = U16(b, page);
    if (count > max_keys) {
      problems.push_back("page " + std::to_string(page) + " holds " + std::to_string(count) +
                         " keys, more than the maximum");
      return;
    }
    std::vector<std::size_t> children;
    // Runs through count itself, because n keys separate n + 1 children. All offsets are checked
    // before any entry is taken, so a page with a bad offset contributes nothing to the dump.
    for (std::size_t slot = 0; slot <= count; ++slot) {
      std::size_t off = U16(b, page + 2 + 2 * slot);
      // The last slot holds only a child reference, which needs 4 bytes instead of a full item.
      std::size_t need = slot < count ? item_bytes : 4;
      if (off < 2 + 2 * (max_keys + 1) || off + need > kNtxPage) {
        problems.push_back("page " + std::to_string(page) + " slot " + std::to_string(slot) +
                           ": item offset outside the page");
        return;
      }
      children.push_back(U32(b, page + off));
    }
    // The first child decides the kind of page: in a leaf every reference is 0, in an inner page
    // none is. A mixed page is reported, and the loop below still takes its keys.
    bool leaf = children[0] == 0;
    for (std::size_t c : children) {
      if ((c == 0) != leaf) {
        problems.push_back("page " + std::to_string(page) + " is neither leaf nor inner page");
        break;
      }
    }
    for (std::size_t slot = 0; slot <= count; ++slot) {
      // Visiting the child before the slot's own entry yields the keys in ascending order if the
      // tree is sound, which is what the comparison of neighbours below relies on.
      if (!leaf && children[slot] != 0) self(self, children[slot], depth + 1);
      if (slot == count) break;
      std::size_t off = page + U16(b, page + 2 + 2 * slot);
      entries.emplace_back(b.substr(off + 8, key_width), U32(b, off + 4));
    }
  };
  if (shape_ok) {
    // The root's offset is in header bytes 4 to 7. The lambda is handed to itself because it
    // cannot call itself by name.
    walk(walk, U32(b, 4), 0);
  } else {
    problems.push_back("header values make no page layout; entries not read");
  }

  bool unique = Byte(b, 278) == 1;
  std::set<std::uint32_t> recnos;
  std::ostringstream body;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [key, recno] = entries[i];
    if (recno == 0) problems.push_back("entry " + std::to_string(i + 1) + " has record number 0");
    // A record may appear only once in the whole index, whatever its key.
    if (!recnos.insert(recno).second) {
      problems.push_back("record " + std::to_string(recno) + " indexed twice");
    }
    if (i > 0) {
      // Plain byte order: std::string compares char, which may be signed.
      const std::string& prev = entries[i - 1].first;
      bool less = std::lexicographical_compare(
          prev.begin(), prev.end(), key.begin(), key.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
          });
      // Not less and not equal means that the key sorts before its predecessor. Equal neighbours
      // are fine unless the index is unique.
      if (!less && prev != key) {
        problems.push_back("entry " + std::to_string(i + 1) + " sorts before the one before it");
      } else if (unique && prev == key) {
        problems.push_back("entry " + std::to_string(i + 1) + " repeats a key of a unique index");
      }
    }
    // Trailing blanks are dropped only for display; the checks above compare the keys at full
    // width.
    body << Quoted(TrimBlanks(key)) << " -> " << recno << "\n";
  }
  return out.str() + Problems(problems) + body.str();
}

std::string DumpText(const std::string& path) {
  std::string b;
  if (!ReadFile(path, b)) return "# problem: cannot read " + path + "\n";
  return "# length " + std::to_string(b.size()) + "\n" + Quoted(b) + "\n";
}

// Replaces the time so that dumps of different runs can be compared. Only a value of the exact
// form is replaced; a malformed one stays visible in the dump.
std::string WithoutRunTime(std::string bytes) {
  // The leading line feed ties the match to the start of a line, so "time" inside another line's
  // text is not taken.
  const std::string key = "\ntime\t";
  const size_t at = bytes.find(key);
  if (at == std::string::npos) return bytes;
  const size_t begin = at + key.size();
  const size_t end = bytes.find('\n', begin);
  const std::string time = bytes.substr(begin, end == std::string::npos ? end : end - begin);
  const std::string form = "dddd-dd-ddTdd:dd:ddZ";
  // The length has to agree first, since the loop indexes time by the positions of form. Each "d"
  // stands for one digit, and the other characters must match exactly.
  bool matches = time.size() == form.size();
  for (size_t i = 0; matches && i < form.size(); ++i) {
    matches = form[i] == 'd' ? time[i] >= '0' && time[i] <= '9' : time[i] == form[i];
  }
  if (matches) bytes.replace(begin, time.size(), "<UTC time>");
  return bytes;
}

namespace {

// The note's real length, its bytes without the time.
std::string DumpRunRecord(const std::string& path) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return "# problem: cannot read " + path + "\n";
  return "# length " + std::to_string(bytes.size()) + "\n" + Quoted(WithoutRunTime(bytes)) + "\n";
}

}  // namespace

// Dumps the regular files of one folder, without descending into subfolders. Extensions are
// compared as written, so an upper-case one falls through to the plain text dump.
std::string DumpFolder(const std::string& dir) {
  std::vector<std::string> names;
  std::set<std::string> tables;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    names.push_back(name);
    if (entry.path().extension() == ".dbf") tables.insert(entry.path().stem().string());
  }
  // directory_iterator promises no order; sorting makes the dump the same from run to run.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) {
    fs::path p = fs::path(dir) / name;
    std::string ext = p.extension().string();
    if (ext == ".htm") continue;
    // DumpTable already shows these memos through their records. A memo file without a table
    // beside it is not skipped and appears as plain text.
    if (ext == ".dbt" && tables.count(p.stem().string()) > 0) continue;
    out += "=== " + name + "\n";
    if (ext == ".dbf") {
      out += DumpTable(p.string());
    } else if (ext == ".ntx") {
      out += DumpIndex(p.string());
    } else if (name == "patdb-run.txt") {
      out += DumpRunRecord(p.string());
    } else {
      out += DumpText(p.string());
    }
  }
  return out;
}

}  // namespace patdb::testing
