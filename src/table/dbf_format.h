// The byte layout of table files (.dbf) and memo files (.dbt), shared by
// the code that writes them and the code that reads them back.  All
// integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace patdb::table::dbf {

// --- Table file header: the first 32 bytes ---------------------------------
// [0]      version byte
// [1..3]   date of the last header write: year - 1900, month, day
// [4..7]   record count
// [8..9]   header length: 32 + 32 * fields + 2
// [10..11] record length: 1 + the sum of the field widths
// [12..31] zero (flag byte and code page byte included)
constexpr size_t kHeaderSize = 32;
constexpr size_t kVersionOffset = 0;
constexpr size_t kDateOffset = 1;
constexpr size_t kCountOffset = 4;
constexpr size_t kHeaderLengthOffset = 8;
constexpr size_t kRecordLengthOffset = 10;

constexpr uint8_t kVersionPlain = 0x03;     // a table without memo fields
constexpr uint8_t kVersionWithMemo = 0x83;  // a table with at least one memo field

// --- Field descriptors: 32 bytes each, right after the header ---------------
// [0..10]  name, upper case, NUL-filled (byte 10 always NUL)
// [11]     type letter C, N or M
// [12..15] zero
// [16]     width; for a character field its low byte
// [17]     decimals; for a character field the high byte of its width
// [18..31] zero
constexpr size_t kDescriptorSize = 32;
constexpr size_t kNameSize = 11;
constexpr size_t kMaxNameLength = 10;
constexpr size_t kTypeOffset = 11;
constexpr size_t kWidthOffset = 16;
constexpr size_t kDecimalsOffset = 17;

// The descriptors end with 0x0D, followed by one 0x00 that the header
// length counts as well.
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kDescriptorEndFill = 0x00;
constexpr size_t kDescriptorEndSize = 2;

constexpr size_t HeaderLength(size_t fields) {
  return kHeaderSize + kDescriptorSize * fields + kDescriptorEndSize;
}

// After the last record: one end-of-data byte, and the file ends there.
constexpr uint8_t kEndOfData = 0x1A;

// --- Records -----------------------------------------------------------------
// [0]  deletion flag, then the fields in order with no separators.
constexpr char kLiveFlag = ' ';
constexpr char kDeletedFlag = '*';

constexpr char kTypeCharacter = 'C';
constexpr char kTypeNumeric = 'N';
constexpr char kTypeMemo = 'M';

constexpr uint32_t kMaxCharacterWidth = 65535;  // low byte + 256 * high byte
// A character field's width spans the descriptor's width byte (low) and
// decimals byte (high).
constexpr uint32_t CharacterWidth(uint32_t low_byte, uint32_t high_byte) {
  return low_byte + 256 * high_byte;
}
constexpr uint32_t kMaxNumericWidth = 255;
constexpr uint32_t kMemoWidth = 10;  // the memo's first block, right-aligned
constexpr char kTooWide = '*';       // every position of a number that does not fit

// --- Memo file ---------------------------------------------------------------
// Block 0 is the header:
// [0..3]    number of the next free block
// [4..7]    block size 512
// [8..15]   "Vellick" and one NUL
// [16..511] zero
// A memo of L bytes starts at 512 * its block, is followed by 0x1A 0x1A,
// and takes (L + 512) div 512 blocks.
constexpr uint32_t kMemoBlockSize = 512;
constexpr size_t kMemoNextFreeOffset = 0;
constexpr size_t kMemoBlockSizeOffset = 4;
constexpr size_t kMemoSignatureOffset = 8;
constexpr char kMemoSignature[8] = {'V', 'e', 'l', 'l', 'i', 'c', 'k', '\0'};
constexpr uint8_t kMemoEnd = 0x1A;  // written twice behind each memo

}  // namespace patdb::table::dbf
