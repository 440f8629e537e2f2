// Byte layout of an .ntx index file, shared by the writer and the reader.
//
// The file is a sequence of 1024-byte pages.  Every page reference is the
// byte offset of a page; integers are little-endian.
//
//   page 0           header page
//   pages 1, 2, ...  key pages, in any order; a B-tree whose root the header
//                    names
//
// Header page:
//   offset  size  content
//        0     2  signature word (kSignature)
//        2     2  version: a counter the writer raises at every header write
//        4     4  offset of the root page
//        8     4  offset of the first free page; 0 when no page is free
//       12     2  item size: key width + kItemOverhead
//       14     2  key width (kMinKeyWidth..kMaxKeyWidth)
//       16     2  key decimals: 0
//       18     2  maximum keys per page (MaxKeysPerPage)
//       20     2  half of the maximum keys per page, rounded down
//       22   256  key text, filled up with 0x00
//      278     1  unique flag: 1 for a unique index, else 0
//      279     1  0
//      280     1  descending flag: 0
//      281     1  0
//      282   256  condition text: all 0x00
//      538   486  0x00
//
// Key page (max = maximum keys per page):
//   offset            size       content
//        0               2       n: number of keys in the page (0..max)
//        2   2 * (max + 1)       offset within the page of the item in slot
//                                0, 1, ..., max
//
// Item (at the offset its slot gives; the items of slots 0..n must lie
// inside the page after the slot table and must not overlap):
//   offset  size       content
//        0     4       offset of the child page, 0 in a leaf
//        4     4       record number (slots 0..n-1 only)
//        8  key width  key bytes (slots 0..n-1 only)
//
// Slot n carries only the child of the rightmost subtree.  In-order
// traversal of a page: for i = 0..n-1 the subtree of child i, then entry
// i; finally the subtree of child n.  Either every item of a page has a
// child (an inner page) or none has (a leaf).
#pragma once

#include <cstddef>
#include <cstdint>

namespace patdb::table::ntx {

inline constexpr size_t kPageSize = 1024;

// ---- header page
inline constexpr size_t kSignatureOffset = 0;  // 2 bytes
inline constexpr uint16_t kSignature = 6;
inline constexpr size_t kVersionOffset = 2;       // 2 bytes
inline constexpr size_t kRootOffset = 4;          // 4 bytes
inline constexpr size_t kFreePageOffset = 8;      // 4 bytes
inline constexpr size_t kItemSizeOffset = 12;     // 2 bytes
inline constexpr size_t kKeyWidthOffset = 14;     // 2 bytes
inline constexpr size_t kKeyDecimalsOffset = 16;  // 2 bytes
inline constexpr size_t kMaxKeysOffset = 18;      // 2 bytes
inline constexpr size_t kHalfKeysOffset = 20;     // 2 bytes
inline constexpr size_t kKeyTextOffset = 22;
inline constexpr size_t kKeyTextSize = 256;
inline constexpr size_t kUniqueOffset = 278;      // 1 byte
inline constexpr size_t kDescendingOffset = 280;  // 1 byte
inline constexpr size_t kConditionOffset = 282;
inline constexpr size_t kConditionSize = 256;
// Bytes 538..1023 are zero.
inline constexpr size_t kHeaderUsedSize = kConditionOffset + kConditionSize;

// ---- key page
inline constexpr size_t kKeyCountOffset = 0;  // 2 bytes
inline constexpr size_t kSlotTableOffset = 2;
inline constexpr size_t kSlotEntrySize = 2;  // one item offset

// ---- item
inline constexpr size_t kItemChildOffset = 0;  // 4 bytes
inline constexpr size_t kItemRecnoOffset = 4;  // 4 bytes
inline constexpr size_t kItemKeyOffset = 8;
// Child offset and record number in front of the key.
inline constexpr size_t kItemOverhead = 8;

// Page references are 4-byte byte offsets: no page can begin past this.
inline constexpr uint64_t kMaxPageOffset = UINT32_MAX;

inline constexpr size_t kMinKeyWidth = 1;
inline constexpr size_t kMaxKeyWidth = 256;

// Keys per page for a key width: q - 1 with q = 1022 div (width + 10),
// made even (q - 2) when q is even and q - 1 exceeds 2.  q is how many
// items with their slot-table entries (width + 8 + 2 bytes) fit beside the
// 2-byte key count; one of them is the rightmost child's.  0 when not
// even one key fits.
constexpr size_t MaxKeysPerPage(size_t key_width) {
  size_t q = (kPageSize - 2) / (key_width + kItemOverhead + kSlotEntrySize);
  if (q == 0) return 0;
  if (q % 2 == 0 && q - 1 > 2) return q - 2;
  return q - 1;
}

// Where the item of a slot goes in a page this store writes: the max + 1
// items packed behind the slot table.
constexpr size_t ItemAreaOffset(size_t max_keys) {
  return kSlotTableOffset + kSlotEntrySize * (max_keys + 1);
}

static_assert(MaxKeysPerPage(10) == 50);
static_assert(MaxKeysPerPage(64) == 12);
static_assert(MaxKeysPerPage(74) == 10);
static_assert(MaxKeysPerPage(80) == 10);
static_assert(MaxKeysPerPage(kMaxKeyWidth) == 2);
// The max + 1 items fit in a page at every key width.
static_assert(ItemAreaOffset(MaxKeysPerPage(kMinKeyWidth)) +
                  (MaxKeysPerPage(kMinKeyWidth) + 1) * (kMinKeyWidth + kItemOverhead) <=
              kPageSize);
static_assert(ItemAreaOffset(MaxKeysPerPage(kMaxKeyWidth)) +
                  (MaxKeysPerPage(kMaxKeyWidth) + 1) * (kMaxKeyWidth + kItemOverhead) <=
              kPageSize);

}  // namespace patdb::table::ntx
