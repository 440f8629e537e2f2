/*
 * Accepts a header page only if its item size and key maximum are the ones its key width implies,
 * then hands on the layout computed from them.
 */
#include "table/ntx_tree_reader.h"

#include "table/little_endian.h"
#include "table/ntx_format.h"

namespace patdb::table {

using le::Get16;

text::Status Damaged(const files::File& file, const std::string& what) {
  return text::Status::Corruption("damaged index file " + file.name() + ": " + what);
}

text::Status ReadLayout(const files::File& file, std::string_view data, PageLayout* layout) {
  if (Get16(data, ntx::kSignatureOffset) != ntx::kSignature) return Damaged(file, "bad signature");
  // The width is range-checked first because the item size and the key maximum are both compared
  // with values derived from it. A failed check returns before *layout is assigned.
  const size_t key_width = Get16(data, ntx::kKeyWidthOffset);
  if (key_width < ntx::kMinKeyWidth || key_width > ntx::kMaxKeyWidth) {
    return Damaged(file, "key width " + std::to_string(key_width) + " out of range");
  }
  const size_t item_size = Get16(data, ntx::kItemSizeOffset);
  if (item_size != key_width + ntx::kItemOverhead) return Damaged(file, "bad item size");
  const size_t max_keys = Get16(data, ntx::kMaxKeysOffset);
  if (max_keys != ntx::MaxKeysPerPage(key_width)) return Damaged(file, "bad maximum keys per page");
  *layout = {key_width, item_size, max_keys, ntx::ItemAreaOffset(max_keys)};
  return text::Status::Ok();
}

}  // namespace patdb::table
