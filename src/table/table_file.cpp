#include "table/table_file.h"

#include <algorithm>
#include <cstring>

#include "table/dbf_format.h"
#include "table/little_endian.h"
#include "table/row_maker.h"
#include "text/ascii.h"
#include "text/file_names.h"

namespace patdb::table {

namespace {

using le::Get16;
using le::Get32;
using le::Put16;
using le::Put32;
using text::WithExtension;

// Held rows are written out once they would fill this many bytes.
constexpr uint64_t kFlushBytes = 1 << 20;
// The most bytes of a table's file held in memory at a time.  The phases
// after the page loop read their tables in record order, and 8 MB served
// them as fast as 32 MB (200,000 pages: 17-19 s against 20-22 s, 55 MB
// less).
constexpr size_t kCacheBytes = 8 << 20;

// Cuts at the last dot, so "a.b.dbf" gives "a.b.dbt"; a name without a dot just gets the extension
// added.
std::string MemoName(const std::string& table_name) {
  size_t dot = table_name.find_last_of('.');
  return table_name.substr(0, dot) + ".dbt";
}

// A field's descriptor: its name NUL-filled, its type letter, and its
// width and decimals (a character field's width over both bytes).
void PutDescriptor(const FieldDef& field, uint8_t* descriptor) {
  // Only the name's own bytes are copied, so the NUL filling depends on the caller passing a
  // zeroed descriptor.
  std::memcpy(descriptor, field.name.data(), std::min(field.name.size(), dbf::kMaxNameLength));
  descriptor[dbf::kTypeOffset] = static_cast<uint8_t>(field.type);
  // A character width of 300 is stored as 44 in the width byte and 1 in the decimals byte, since 1
  // * 256 + 44 = 300.
  if (field.type == dbf::kTypeCharacter) {
    descriptor[dbf::kWidthOffset] = static_cast<uint8_t>(field.width & 0xFF);
    descriptor[dbf::kDecimalsOffset] = static_cast<uint8_t>(field.width >> 8);
  } else {
    descriptor[dbf::kWidthOffset] = static_cast<uint8_t>(field.width);
    descriptor[dbf::kDecimalsOffset] = static_cast<uint8_t>(field.decimals);
  }
}

// The reverse of PutDescriptor. The name's length is bounded because a name that fills its slot
// has no NUL behind it. The field's offset is not set here; the TableFile constructor works it out
// from the widths.
FieldDef GetDescriptor(const uint8_t* descriptor) {
  FieldDef field;
  const char* name = reinterpret_cast<const char*>(descriptor);
  field.name.assign(name, strnlen(name, dbf::kNameSize));
  field.type = static_cast<char>(descriptor[dbf::kTypeOffset]);
  if (field.type == dbf::kTypeCharacter) {
    field.width =
        dbf::CharacterWidth(descriptor[dbf::kWidthOffset], descriptor[dbf::kDecimalsOffset]);
  } else {
    field.width = descriptor[dbf::kWidthOffset];
    field.decimals = descriptor[dbf::kDecimalsOffset];
  }
  return field;
}

// Puts back the blanks that a stored row leaves out before it searches, so the needle "AB " is
// found in a field of width 5 stored as "AB". An empty needle matches nothing.
bool FieldHolds(std::string_view row, const FieldDef& field, std::string_view needle) {
  std::string value;
  if (row.size() > field.offset) value = std::string(row.substr(field.offset, field.width));
  value.resize(field.width, ' ');
  return !needle.empty() && value.find(needle) != std::string::npos;
}

}  // namespace

// Byte 0 of a record is the deletion flag, so the first field starts at offset 1. Widths of 10 and
// 5 give the offsets 1 and 11 and a record length of 16.
TableFile::TableFile(std::string name, std::vector<FieldDef> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {
  record_length_ = 1;
  bool memo = false;
  for (FieldDef& field : fields_) {
    field.offset = record_length_;
    record_length_ += field.width;
    memo = memo || field.type == dbf::kTypeMemo;
  }
  version_ = memo ? dbf::kVersionWithMemo : dbf::kVersionPlain;
  header_length_ = static_cast<uint32_t>(dbf::HeaderLength(fields_.size()));
}

// The status of this Close is lost; a caller that must know whether the last writes succeeded
// calls Close itself first.
TableFile::~TableFile() { Close(); }

text::Status TableFile::Create(text::FileSystem& fs, std::string_view name,
                               std::vector<FieldDef> fields, std::unique_ptr<TableFile>* out,
                               std::string* failed_name) {
  std::unique_ptr<TableFile> table(new TableFile(WithExtension(name, ".dbf"), std::move(fields)));
  table->date_ = fs.Today();
  text::Status status;
  table->dbf_ = fs.Create(table->name_, &status);
  if (!table->dbf_) {
    *failed_name = table->name_;
    return status;
  }
  // The header with count 0, the descriptors, their end, and the end of data.
  std::vector<uint8_t> bytes(table->header_length_ + 1, 0);
  for (size_t i = 0; i < table->fields_.size(); ++i) {
    PutDescriptor(table->fields_[i], bytes.data() + dbf::kHeaderSize + i * dbf::kDescriptorSize);
  }
  size_t end = dbf::kHeaderSize + table->fields_.size() * dbf::kDescriptorSize;
  bytes[end] = dbf::kDescriptorEnd;
  bytes[end + 1] = dbf::kDescriptorEndFill;
  bytes[table->header_length_] = dbf::kEndOfData;
  table->dbf_->WriteAt(0, bytes.data(), bytes.size());
  table->header_dirty_ = true;  // the header proper is written by WriteHeader
  // With a count of 0 this puts the end mark right behind the descriptors and cuts the file there.
  status = table->WriteHeader();
  if (!status.ok()) {
    *failed_name = table->name_;
    return status;
  }
  table->header_dirty_ = false;

  if (table->version_ == dbf::kVersionWithMemo) {
    std::string memo_name = MemoName(table->name_);
    table->dbt_ = fs.Create(memo_name, &status);
    if (!table->dbt_) {
      *failed_name = memo_name;
      return status;
    }
    // A fresh memo file is its header alone, so an old memo file of the
    // same name is emptied too.
    table->next_memo_block_ = 1;
    status = table->WriteMemoHeader();
    if (!status.ok()) {
      *failed_name = memo_name;
      return status;
    }
  }
  *out = std::move(table);
  return text::Status::Ok();
}

text::Status TableFile::Open(text::FileSystem& fs, std::string_view name,
                             std::unique_ptr<TableFile>* out, std::string* failed_name) {
  // Set before anything can fail, so the early returns below already name the .dbf; only a failure
  // to open the memo file changes it.
  std::string file_name = WithExtension(name, ".dbf");
  *failed_name = file_name;
  text::Status status;
  std::unique_ptr<text::File> dbf = fs.OpenReadWrite(file_name, &status);
  if (!dbf) return status;
  uint8_t header[dbf::kHeaderSize];
  if (dbf->ReadAt(0, header, sizeof header) != sizeof header) {
    return text::Status::Corruption("corruption");
  }
  uint8_t version = header[dbf::kVersionOffset];
  if (version != dbf::kVersionPlain && version != dbf::kVersionWithMemo) {
    return text::Status::Corruption("corruption");
  }
  uint32_t header_length = Get16(header + dbf::kHeaderLengthOffset);
  uint32_t record_length = Get16(header + dbf::kRecordLengthOffset);
  // A record length of 0 would divide by zero where the count is worked out below.
  if (header_length < dbf::HeaderLength(0) || record_length == 0) {
    return text::Status::Corruption("corruption");
  }
  std::vector<uint8_t> descriptors(header_length - dbf::kHeaderSize);
  if (dbf->ReadAt(dbf::kHeaderSize, descriptors.data(), descriptors.size()) != descriptors.size()) {
    return text::Status::Corruption("corruption");
  }
  std::vector<FieldDef> fields;
  // Stops at the end mark, or where less than a whole descriptor is left.
  for (size_t at = 0;
       at + dbf::kDescriptorSize <= descriptors.size() && descriptors[at] != dbf::kDescriptorEnd;
       at += dbf::kDescriptorSize) {
    fields.push_back(GetDescriptor(descriptors.data() + at));
  }
  std::unique_ptr<TableFile> table(new TableFile(file_name, std::move(fields)));
  // The constructor added up the descriptors' widths. If the sum differs from the header's record
  // length, the field offsets would not fit the records in the file.
  if (table->record_length_ != record_length) return text::Status::Corruption("corruption");
  table->version_ = version;
  // The file's own header length replaces the computed one, because it may be longer than the
  // descriptors need and every record's position is counted from it.
  table->header_length_ = header_length;
  table->dbf_ = std::move(dbf);
  table->date_ = fs.Today();
  // The end mark drops out in the integer division: with a header of 98 bytes and records of 16, a
  // file of 147 bytes gives 49 / 16 = 3 records.
  uint64_t length = table->dbf_->Size();
  // The count comes from the file length, which equals the header's count
  // in every table this store writes.
  table->count_ =
      length > header_length ? static_cast<uint32_t>((length - header_length) / record_length) : 0;
  table->disk_count_ = table->count_;
  if (version == dbf::kVersionWithMemo) {
    std::string memo_name = MemoName(file_name);
    table->dbt_ = fs.OpenReadWrite(memo_name, &status);
    if (!table->dbt_) {
      *failed_name = memo_name;
      return status;
    }
    uint8_t memo_header[4] = {0, 0, 0, 0};
    table->dbt_->ReadAt(dbf::kMemoNextFreeOffset, memo_header, 4);
    // Never 0, because block 0 holds the memo header and a block number of 0 stands for no memo.
    table->next_memo_block_ = std::max<uint32_t>(1, Get32(memo_header));
  }
  *out = std::move(table);
  return text::Status::Ok();
}

const FieldDef* TableFile::Field(std::string_view name) const { return FindField(fields_, name); }

// Made on first use, when Open has already put the file's header length in place; a table whose
// records all stay in held_ may never need one.
RecordCache& TableFile::cache() {
  if (!cache_) {
    cache_ = std::make_unique<RecordCache>(record_length_, header_length_, kCacheBytes);
  }
  return *cache_;
}

// Record numbers start at 1 and held rows at 0: with 100 records in the file, record 101 is held
// row 0. The number must lie between 1 and count_; it is not checked here.
std::string_view TableFile::Row(uint32_t recno) {
  if (held(recno)) return held_.Row(recno - disk_count_ - 1);
  return cache().Get(*dbf_, recno, disk_count_);
}

void TableFile::WriteRow(uint32_t recno, std::string_view bytes) {
  if (held(recno)) {
    held_.Replace(recno - disk_count_ - 1, bytes);
    return;
  }
  char* record = cache().GetForChange(*dbf_, recno, disk_count_);
  // A cached record has its full length, so the blanks must be written out, or the end of the old
  // record would show behind a shorter new one.
  size_t n = std::min<size_t>(bytes.size(), record_length_);
  std::memcpy(record, bytes.data(), n);
  std::memset(record + n, ' ', record_length_ - n);
}

void TableFile::AppendRow(std::string_view bytes) {
  // The size is counted with the blanks, as FlushRows will write it. With records of 1,000 bytes,
  // 1,049 held rows reach the limit of 1,048,576, so the next append writes them out first.
  if (!hold_in_memory_ && held_.padded_bytes(record_length_) >= kFlushBytes) FlushRows();
  size_t keep = bytes.find_last_not_of(' ');
  // A row of blanks alone still keeps its first byte, because the deletion flag of a held row is
  // read and set in place.
  held_.Append(bytes.substr(0, keep == std::string_view::npos ? 1 : keep + 1));
  ++count_;
  header_dirty_ = true;
}

void TableFile::AppendLine(std::string_view bytes) {
  if (!hold_in_memory_ && held_.padded_bytes(record_length_) >= kFlushBytes) FlushRows();
  // One byte less than the record length, since the flag takes the first.
  held_.AppendWithFlag(dbf::kLiveFlag, bytes.substr(0, record_length_ - 1));
  ++count_;
  header_dirty_ = true;
}

// The record keeps its number, is still counted and can still be found by FindFirstContaining
// until Pack removes it.
void TableFile::SetDeleted(uint32_t recno) {
  if (held(recno)) {
    held_.SetFlag(recno - disk_count_ - 1, dbf::kDeletedFlag);
    return;
  }
  cache().GetForChange(*dbf_, recno, disk_count_)[0] = dbf::kDeletedFlag;
}

void TableFile::Pack() {
  if (disk_count_ > 0) {
    // Bring the records of the file into memory, ahead of the held ones.
    RowStore all;
    // Reading through Row picks up changes that are so far only in the cache. disk_count_ and
    // held_ must stay as they are until both loops are done, since Row depends on them.
    for (uint32_t recno = 1; recno <= disk_count_; ++recno) all.Append(Row(recno));
    for (size_t i = 0; i < held_.size(); ++i) all.Append(held_.Row(i));
    held_ = std::move(all);
    disk_count_ = 0;
    // The file's records are laid out anew from the held ones on closing.
    if (cache_) cache_->Discard();
  }
  held_.RemoveFlagged(dbf::kDeletedFlag);
  // Fewer records need a new count and an earlier end of file, both of which WriteHeader sets on
  // closing.
  if (count_ != held_.size()) header_dirty_ = true;
  count_ = static_cast<uint32_t>(held_.size());
}

uint32_t TableFile::FindFirstContaining(uint32_t from, const FieldDef& field,
                                        std::string_view needle) {
  if (needle.empty()) return 0;
  uint32_t recno = std::max<uint32_t>(from, 1);
  // Records in the file are tested one by one; the loop ends at the first held record, where the
  // faster search can take over.
  for (; recno <= count_ && !held(recno); ++recno) {
    if (FieldHolds(Row(recno), field, needle)) return recno;
  }
  if (recno > count_) return 0;
  size_t first = recno - disk_count_ - 1;
  if (needle.back() == ' ') {
    // The implied blanks may complete such a needle: test row by row.
    for (size_t i = first; i < held_.size(); ++i) {
      if (FieldHolds(held_.Row(i), field, needle))
        return static_cast<uint32_t>(i + disk_count_ + 1);
    }
    return 0;
  }
  // A needle that ends in a nonblank can only match within the stored bytes, so leaving out the
  // implied blanks loses no record.
  int64_t hit = held_.FindFirstContaining(first, field.offset, field.width, needle);
  // Held row 4 with 100 records in the file is record 105.
  return hit < 0 ? 0 : static_cast<uint32_t>(hit + disk_count_ + 1);
}

text::Status TableFile::WriteMemo(std::string_view text, uint32_t* block) {
  *block = 0;
  if (text.empty() || !dbt_) return text::Status::Ok();
  const uint32_t at = next_memo_block_;
  const uint64_t blocks = (text.size() + dbf::kMemoBlockSize) / dbf::kMemoBlockSize;
  // The header holds the next free block in 4 bytes: a memo past that
  // would wrap it round, and the next memo would overwrite the first.
  if (at + blocks > memo_block_limit_) {
    return text::Status::InvalidArgument(
        "a memo of " + std::to_string(text.size()) + " bytes at block " + std::to_string(at) +
        " would take the memo file past " + std::to_string(memo_block_limit_) +
        " blocks, the most its 4-byte block numbers count");
  }
  // Memos are written one behind the other: they go out together.  The
  // bytes between a memo's end marks and the next block are zero, as in
  // a file written memo by memo.
  next_memo_block_ += static_cast<uint32_t>(blocks);
  memo_dirty_ = true;
  *block = at;
  static const char kEnd[2] = {static_cast<char>(dbf::kMemoEnd), static_cast<char>(dbf::kMemoEnd)};
  if (text.size() >= kFlushBytes) {
    // A long memo goes out as it is, not copied into the batch first.
    text::Status status = FlushMemos();
    const uint64_t offset = static_cast<uint64_t>(at) * dbf::kMemoBlockSize;
    bool complete = dbt_->WriteAt(offset, text.data(), text.size()) == text.size() &&
                    dbt_->WriteAt(offset + text.size(), kEnd, 2) == 2;
    return !status.ok() ? status : complete ? text::Status::Ok() : dbt_->status();
  }
  if (memo_pending_.empty()) memo_pending_first_ = at;
  memo_pending_.resize(static_cast<size_t>(at - memo_pending_first_) * dbf::kMemoBlockSize, '\0');
  memo_pending_.append(text);
  memo_pending_.append(kEnd, 2);
  if (memo_pending_.size() >= kFlushBytes) return FlushMemos();
  return text::Status::Ok();
}

text::Status TableFile::FlushMemos() {
  if (memo_pending_.empty() || !dbt_) return text::Status::Ok();
  size_t written = dbt_->WriteAt(static_cast<uint64_t>(memo_pending_first_) * dbf::kMemoBlockSize,
                                 memo_pending_.data(), memo_pending_.size());
  bool complete = written == memo_pending_.size();
  memo_pending_.clear();
  return complete ? text::Status::Ok() : dbt_->status();
}

std::string TableFile::ReadMemo(uint32_t block) {
  std::string out;
  if (!dbt_ || block == 0) return out;
  // The memo may still be waiting in the batch, so it has to reach the file before it can be read
  // there.
  FlushMemos();
  uint64_t offset = static_cast<uint64_t>(block) * dbf::kMemoBlockSize;
  char chunk[dbf::kMemoBlockSize];
  for (;;) {
    size_t n = dbt_->ReadAt(offset, chunk, sizeof chunk);
    if (n == 0) return out;
    // Only the n bytes just read are searched, as the rest of chunk may be left from the block
    // before. Without an end mark, the memo runs to the end of the file.
    const char* end = static_cast<const char*>(std::memchr(chunk, dbf::kMemoEnd, n));
    if (end) {
      out.append(chunk, end - chunk);
      return out;
    }
    out.append(chunk, n);
    offset += n;
  }
}

void TableFile::FlushRows() {
  if (!dbf_) return;
  // The last cached block may end where the new records begin.
  if (cache_) cache_->Clear(*dbf_);
  if (held_.empty()) return;
  std::string batch;
  // Widened to 64 bits before multiplying, so the offset of a large table does not wrap.
  uint64_t offset = header_length_ + static_cast<uint64_t>(disk_count_) * record_length_;
  for (size_t i = 0; i < held_.size(); ++i) {
    std::string_view row = held_.Row(i);
    // Each row is cut or filled to exactly the record length; any other size would shift all
    // records behind it.
    batch.append(row.substr(0, record_length_));
    batch.append(record_length_ - std::min<size_t>(row.size(), record_length_), ' ');
    if (batch.size() >= kFlushBytes || i + 1 == held_.size()) {
      dbf_->WriteAt(offset, batch.data(), batch.size());
      offset += batch.size();
      batch.clear();
    }
  }
  // Raising disk_count_ and emptying held_ belong together: the records keep their numbers, but
  // held() now sends them to the cache.
  disk_count_ += static_cast<uint32_t>(held_.size());
  held_.Clear();
}

text::Status TableFile::WriteHeader() {
  // The year goes into one byte counted from 1900, so 2024 is stored as 124.
  uint8_t header[dbf::kHeaderSize] = {};
  header[dbf::kVersionOffset] = version_;
  // The date of the file system's clock, so that a test can fix it.
  header[dbf::kDateOffset] = static_cast<uint8_t>(date_.year - 1900);
  header[dbf::kDateOffset + 1] = static_cast<uint8_t>(date_.month);
  header[dbf::kDateOffset + 2] = static_cast<uint8_t>(date_.day);
  Put32(header + dbf::kCountOffset, count_);
  Put16(header + dbf::kHeaderLengthOffset, header_length_);
  Put16(header + dbf::kRecordLengthOffset, record_length_);
  dbf_->WriteAt(0, header, sizeof header);
  // The end of data right behind the last record, and nothing after it.
  uint64_t end = header_length_ + static_cast<uint64_t>(count_) * record_length_;
  char eod = static_cast<char>(dbf::kEndOfData);
  dbf_->WriteAt(end, &eod, 1);
  // After Pack the file may still hold old records: when 10 became 7, this cuts it one byte behind
  // the seventh.
  dbf_->Truncate(end + 1);
  return dbf_->status();
}

// Fills the whole of block 0, which is why the first memo goes to block 1.
text::Status TableFile::WriteMemoHeader() {
  uint8_t memo_header[dbf::kMemoBlockSize] = {};
  Put32(memo_header + dbf::kMemoNextFreeOffset, next_memo_block_);
  Put32(memo_header + dbf::kMemoBlockSizeOffset, dbf::kMemoBlockSize);
  std::memcpy(memo_header + dbf::kMemoSignatureOffset, dbf::kMemoSignature,
              sizeof dbf::kMemoSignature);
  dbt_->WriteAt(0, memo_header, sizeof memo_header);
  memo_dirty_ = false;
  return dbt_->status();
}

// A second call returns Ok at once, because dbf_ is reset at the end; the destructor relies on
// this after an explicit Close. Later steps still run after an error, and the first error found is
// the one returned.
text::Status TableFile::Close() {
  if (!dbf_) return text::Status::Ok();
  FlushRows();
  if (header_dirty_) WriteHeader();
  text::Status status = dbf_->status();
  if (dbt_) {
    FlushMemos();
    if (memo_dirty_) WriteMemoHeader();
    text::Status memo_status = dbt_->Close();
    if (status.ok()) status = memo_status;
    dbt_.reset();
  }
  text::Status close_status = dbf_->Close();
  if (status.ok()) status = close_status;
  dbf_.reset();
  return status;
}

}  // namespace patdb::table
