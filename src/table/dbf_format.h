// The byte layout of table files (.dbf) and memo files (.dbt), shared by
// the code that writes them and the code that reads them back.  All
// integers are little-endian.
//
// The structs below only describe where each item lies (the offsets are
// taken from them); the bytes themselves are read and written in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace patdb::table::dbf {

// --- Table file header: the first 32 bytes ---------------------------------
struct Header {
  uint8_t version;           // kVersionPlain or kVersionWithMemo
  uint8_t date[3];           // of the last header write: year - 1900, month, day
  uint8_t count[4];          // record count
  uint8_t header_length[2];  // HeaderLength(number of fields)
  uint8_t record_length[2];  // 1 + the sum of the field widths
  uint8_t zero[20];          // the flag byte and the code page byte included
};
constexpr size_t kHeaderSize = sizeof(Header);
constexpr size_t kVersionOffset = offsetof(Header, version);
constexpr size_t kDateOffset = offsetof(Header, date);
constexpr size_t kCountOffset = offsetof(Header, count);
constexpr size_t kHeaderLengthOffset = offsetof(Header, header_length);
constexpr size_t kRecordLengthOffset = offsetof(Header, record_length);
static_assert(kHeaderSize == 32 && kRecordLengthOffset == 10);

constexpr uint8_t kVersionPlain = 0x03;     // a table without memo fields
constexpr uint8_t kVersionWithMemo = 0x83;  // a table with at least one memo field

// --- Field descriptors: 32 bytes each, right after the header ---------------
struct Descriptor {
  char name[11];  // upper case, NUL-filled (the last byte always NUL)
  uint8_t type;   // a FieldType letter
  uint8_t zero[4];
  uint8_t width;     // for a character field its low byte
  uint8_t decimals;  // for a character field the high byte of its width
  uint8_t zero_after[14];
};
constexpr size_t kDescriptorSize = sizeof(Descriptor);
constexpr size_t kNameSize = sizeof(Descriptor::name);
constexpr size_t kMaxNameLength = kNameSize - 1;
constexpr size_t kTypeOffset = offsetof(Descriptor, type);
constexpr size_t kWidthOffset = offsetof(Descriptor, width);
constexpr size_t kDecimalsOffset = offsetof(Descriptor, decimals);
static_assert(kDescriptorSize == 32 && kWidthOffset == 16);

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

// The type letters of the fields.
enum FieldType : char {
  kTypeCharacter = 'C',
  kTypeNumeric = 'N',
  kTypeMemo = 'M',
};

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
// Block 0 is the header.  A memo of L bytes starts at 512 * its block, is
// followed by 0x1A 0x1A, and takes (L + 512) div 512 blocks.
constexpr uint32_t kMemoBlockSize = 512;
struct MemoHeader {
  uint8_t next_free[4];   // the number of the next free block
  uint8_t block_size[4];  // kMemoBlockSize
  char signature[8];      // kMemoSignature
  uint8_t zero[496];
};
static_assert(sizeof(MemoHeader) == kMemoBlockSize);
constexpr size_t kMemoNextFreeOffset = offsetof(MemoHeader, next_free);
constexpr size_t kMemoBlockSizeOffset = offsetof(MemoHeader, block_size);
constexpr size_t kMemoSignatureOffset = offsetof(MemoHeader, signature);
constexpr char kMemoSignature[8] = {'V', 'e', 'l', 'l', 'i', 'c', 'k', '\0'};
constexpr uint8_t kMemoEnd = 0x1A;  // written twice behind each memo
// The header's next free block is 4 bytes: a memo file holds at most
// UINT32_MAX blocks (2 TiB); the record's 10 digits would count more.
constexpr uint64_t kMaxMemoBlocks = UINT32_MAX;

}  // namespace patdb::table::dbf
