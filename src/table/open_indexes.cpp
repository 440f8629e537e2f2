#include "table/open_indexes.h"

#include "table/dbf_format.h"
#include "table/ntx_format.h"
#include "table/store_errors.h"
#include "text/file_names.h"
#include "text/retry.h"
#include "text/strings.h"

namespace patdb::table {

struct OpenIndexes::Index {
  std::string file_name;
  std::vector<const FieldDef*> fields;
  KeyIndex entries{"", 0, false};
  std::unique_ptr<text::File> file;
  uint16_t version = 0;
  // The file must be written when the index is closed.
  bool dirty = false;
  // The entries are exactly those a build over the table would give now,
  // so building the same index again can keep them.
  bool as_built = false;

  std::string KeyOf(std::string_view row) const {
    std::string key;
    key.reserve(entries.key_width());
    AppendKeyOf(row, &key);
    return key;
  }

  // The key of the row, its fields at their full widths, behind *out.
  void AppendKeyOf(std::string_view row, std::string* out) const {
    for (const FieldDef* field : fields) {
      std::string_view part = StoredField(row, *field);
      out->append(part);
      out->append(field->width - part.size(), ' ');
    }
  }

  uint32_t KeyWidth() const {
    uint32_t width = 0;
    for (const FieldDef* field : fields) width += field->width;
    return width;
  }

  void WriteAndClose(text::Operator& op, uint64_t offset_limit) {
    text::Status refused;
    if (dirty && file) {
      file->Truncate(0);
      // A failed write is on record with the file system for the end of
      // the run.  An index the format cannot hold is refused before a
      // byte is written; the operator is told, and the run cannot go on.
      text::Status status = entries.Write(*file, version, offset_limit);
      if (status.code() == text::Status::Code::kInvalidArgument) refused = status;
      dirty = false;
    }
    if (file) file->Close();
    if (!refused.ok()) op.Ask(TooLargeError(file_name, refused.what()));
  }
};

OpenIndexes::OpenIndexes(text::FileSystem& fs, text::Operator& op) : fs_(fs), operator_(op) {}

OpenIndexes::~OpenIndexes() = default;

const KeyIndex* OpenIndexes::order() const {
  return indexes_.empty() ? nullptr : &indexes_[0]->entries;
}

std::vector<std::string> OpenIndexes::KeysOf(std::string_view row) const {
  std::vector<std::string> keys;
  keys.reserve(indexes_.size());
  for (const auto& index : indexes_) keys.push_back(index->KeyOf(row));
  return keys;
}

void OpenIndexes::AddRecord(uint32_t recno, std::string_view row) {
  // The newest record has the highest number, so a build would put it
  // behind every equal key too.
  for (auto& index : indexes_) {
    index->entries.Insert(index->KeyOf(row), recno);
    index->dirty = true;
  }
}

namespace {

// Whether the entries of an index still stand as a build would order
// them once the record's entry goes behind the equal keys.
bool StaysAsBuilt(const KeyIndex& entries, std::string_view key, uint32_t recno) {
  // A record freed by the change could now enter a rebuilt unique index.
  if (entries.unique()) return false;
  // A build orders equal keys by record number; Insert goes behind them.
  for (auto it = entries.Seek(key); it != entries.end() && it->key == key; ++it) {
    if (it->recno > recno) return false;
  }
  return true;
}

// Where a traversal goes on after the record's key moved: from whichever
// comes first, the record's new place or the one it left.  A key moved
// back has the records between visited again, a key moved forward leaves
// none unvisited and is met again at its new place.
uint32_t NextAfterMove(const KeyIndex& entries, uint32_t recno, uint32_t old_next_recno) {
  auto now = entries.Find(recno);
  auto old_place = old_next_recno ? entries.Find(old_next_recno) : entries.end();
  bool new_first =
      old_place == entries.end() || (now != entries.end() && KeyIndex::Order()(*now, *old_place));
  if (!new_first || now == entries.end()) return old_next_recno;
  ++now;
  return now == entries.end() ? 0 : now->recno;
}

}  // namespace

std::optional<uint32_t> OpenIndexes::Upkeep(uint32_t recno, std::string_view row,
                                            const std::vector<std::string>& old_keys) {
  std::optional<uint32_t> next;
  for (size_t i = 0; i < indexes_.size(); ++i) {
    Index& index = *indexes_[i];
    KeyIndex& entries = index.entries;
    std::string key = index.KeyOf(row);
    if (i < old_keys.size() && old_keys[i] == key) continue;
    // The record that followed the old entry, for the next forward move.
    auto old_next = entries.Find(recno);
    if (old_next != entries.end()) ++old_next;
    uint32_t old_next_recno = old_next == entries.end() ? 0 : old_next->recno;
    if (index.as_built) index.as_built = StaysAsBuilt(entries, key, recno);
    entries.Remove(recno);
    entries.Insert(key, recno);
    index.dirty = true;
    // Traversals follow the controlling index, the first one.
    if (i == 0) next = NextAfterMove(entries, recno, old_next_recno);
  }
  return next;
}

std::string OpenIndexes::KeysOfAllRecords(TableFile& table, const Index& index) const {
  // Side by side, as the build sorts them: one string per key cost an
  // allocation for each, and a copy.
  std::string keys;
  keys.reserve(static_cast<size_t>(table.count()) * index.KeyWidth());
  for (uint32_t recno = 1; recno <= table.count(); ++recno) {
    index.AppendKeyOf(table.Row(recno), &keys);
  }
  return keys;
}

void OpenIndexes::Rebuild(TableFile& table) {
  for (auto& index : indexes_) {
    const KeyIndex& old = index->entries;
    index->entries = KeyIndex::BuildFromBlock(old.key_text(), old.key_width(), old.unique(),
                                              KeysOfAllRecords(table, *index));
    index->dirty = true;
    index->as_built = true;
  }
}

bool OpenIndexes::KeyFields(const TableFile& table, std::string_view key_text,
                            std::vector<const FieldDef*>* fields) {
  fields->clear();
  std::string_view rest = key_text;
  while (true) {
    size_t plus = rest.find('+');
    std::string part = text::TRIM(text::LTRIM(rest.substr(0, plus)));
    const FieldDef* field = table.Field(part);
    if (!field || field->type == dbf::kTypeMemo) {
      operator_.Ask(ArgumentError("key " + std::string(key_text)));
      return false;
    }
    fields->push_back(field);
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  return true;
}

void OpenIndexes::CloseAllButFirst() {
  for (size_t i = 1; i < indexes_.size(); ++i) indexes_[i]->WriteAndClose(operator_, offset_limit_);
  indexes_.resize(std::min<size_t>(indexes_.size(), 1));
}

bool OpenIndexes::Create(TableFile& table, std::string_view name, std::string_view key_text,
                         bool unique) {
  auto index = std::make_unique<Index>();
  index->file_name = text::WithExtension(name, ".ntx");
  if (!KeyFields(table, key_text, &index->fields)) return false;
  const uint32_t width = index->KeyWidth();
  if (width < ntx::kMinKeyWidth || width > ntx::kMaxKeyWidth) {
    operator_.Ask(ArgumentError("key width of " + std::string(key_text)));
    return false;
  }

  // Building the same index again over a table that only grew since gives
  // the entries it already holds: keep them, so that the page loop's
  // build after every page costs no more than the new page's entry.
  Index* same = indexes_.empty() ? nullptr : indexes_[0].get();
  if (same && same->file_name == index->file_name && same->as_built &&
      same->entries.key_text() == key_text && same->entries.unique() == unique &&
      same->fields == index->fields) {
    CloseAllButFirst();
    same->dirty = true;
    same->version = 1;
    return true;
  }

  // Any index of this file name goes first: the file is made anew.
  std::erase_if(indexes_, [&](const std::unique_ptr<Index>& open) {
    if (open->file_name != index->file_name) return false;
    if (open->file) open->file->Close();
    return true;
  });
  const std::string& file_name = index->file_name;
  index->file = text::OpenFileOnOperatorAnswer(
      operator_, [&](text::Status* status) { return fs_.Create(file_name, status); },
      [&](const text::Status& status) { return CreateError(file_name, status.os_error()); });
  if (!index->file) return false;
  index->entries = KeyIndex::BuildFromBlock(std::string(key_text), static_cast<uint16_t>(width),
                                            unique, KeysOfAllRecords(table, *index));
  index->version = 1;
  index->dirty = true;
  index->as_built = true;
  Close();
  indexes_.push_back(std::move(index));
  return true;
}

std::unique_ptr<KeySort> OpenIndexes::SortedKeys(TableFile& table, const Index& index,
                                                 bool unique) const {
  auto sort = std::make_unique<KeySort>(static_cast<uint16_t>(index.KeyWidth()), unique, &fs_,
                                        index.file_name, sort_memory_);
  std::string key;
  key.reserve(index.KeyWidth());
  for (uint32_t recno = 1; recno <= table.count(); ++recno) {
    key.clear();
    index.AppendKeyOf(table.Row(recno), &key);
    sort->Add(key);
  }
  // A scratch file that failed is on record with the file system, under
  // the index's name, for the end of the run.
  sort->Finish();
  return sort;
}

bool OpenIndexes::Walk(TableFile& table, std::string_view name, std::string_view key_text,
                       bool unique, const std::function<void(const TreeEntry&)>& visit) {
  Index index;
  index.file_name = text::WithExtension(name, ".ntx");
  if (!KeyFields(table, key_text, &index.fields)) return false;
  std::unique_ptr<KeySort> sort = SortedKeys(table, index, unique);
  for (TreeEntry entry = sort->Next(); entry.recno != 0; entry = sort->Next()) visit(entry);
  return true;
}

bool OpenIndexes::WriteNew(TableFile& table, std::string_view name, std::string_view key_text,
                           bool unique, const std::function<void(const TreeEntry&)>& visit) {
  Index index;
  index.file_name = text::WithExtension(name, ".ntx");
  if (!KeyFields(table, key_text, &index.fields)) return false;
  const uint32_t width = index.KeyWidth();
  if (width < ntx::kMinKeyWidth || width > ntx::kMaxKeyWidth) {
    operator_.Ask(ArgumentError("key width of " + std::string(key_text)));
    return false;
  }
  // As for Create: any index of this file name goes first, unwritten, as
  // the file is made anew; the others are written and closed.
  std::erase_if(indexes_, [&](const std::unique_ptr<Index>& open) {
    if (open->file_name != index.file_name) return false;
    if (open->file) open->file->Close();
    return true;
  });
  const std::string& file_name = index.file_name;
  index.file = text::OpenFileOnOperatorAnswer(
      operator_, [&](text::Status* status) { return fs_.Create(file_name, status); },
      [&](const text::Status& status) { return CreateError(file_name, status.os_error()); });
  if (!index.file) return false;
  Close();

  std::unique_ptr<KeySort> sorted = SortedKeys(table, index, unique);
  KeySort& sort = *sorted;
  text::Status status = WriteIndexFile(
      *index.file, {std::string(key_text), static_cast<uint16_t>(width), unique, 1}, sort.entries(),
      [&sort] { return sort.Next(); }, offset_limit_);
  index.file->Close();
  if (status.code() == text::Status::Code::kInvalidArgument) {
    operator_.Ask(TooLargeError(file_name, status.what()));
    return false;
  }
  if (visit) {
    sort.Rewind();
    for (TreeEntry entry = sort.Next(); entry.recno != 0; entry = sort.Next()) visit(entry);
  }
  return true;
}

bool OpenIndexes::IsOpen(std::string_view name) const {
  const std::string file_name = text::WithExtension(name, ".ntx");
  for (const auto& index : indexes_) {
    if (index->file_name == file_name) return true;
  }
  return false;
}

bool OpenIndexes::Add(TableFile& table, std::string_view name) {
  auto index = std::make_unique<Index>();
  index->file_name = text::WithExtension(name, ".ntx");
  const std::string& file_name = index->file_name;
  index->file = text::OpenFileOnOperatorAnswer(
      operator_, [&](text::Status* status) { return fs_.OpenReadWrite(file_name, status); },
      [&](const text::Status& status) { return OpenError(file_name, status.os_error()); });
  if (!index->file) return false;
  uint16_t version = 0;
  text::Status status = KeyIndex::Read(*index->file, &index->entries, &version);
  if (!status.ok()) {
    operator_.Ask(Corruption(file_name));
    return false;
  }
  if (!KeyFields(table, index->entries.key_text(), &index->fields)) return false;
  if (index->KeyWidth() != index->entries.key_width()) {
    operator_.Ask(Corruption(file_name));
    return false;
  }
  // Written back only if the table changes it; the next write counts on.
  index->version = static_cast<uint16_t>(version + 1);
  indexes_.push_back(std::move(index));
  return indexes_.size() == 1;
}

uint32_t OpenIndexes::Seek(std::string_view text) const {
  const KeyIndex* entries = order();
  if (!entries) return 0;
  auto it = entries->Seek(text);
  return it == entries->end() ? 0 : it->recno;
}

void OpenIndexes::Close() {
  for (auto& index : indexes_) index->WriteAndClose(operator_, offset_limit_);
  indexes_.clear();
}

}  // namespace patdb::table
