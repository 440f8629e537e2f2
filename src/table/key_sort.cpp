#include "table/key_sort.h"

#include <algorithm>
#include <cstring>

#include "table/little_endian.h"

namespace patdb::table {

namespace {

// The key's first eight bytes from `from` on as a number in their order
// (zero bytes past its end).
uint64_t PrefixAt(const char* key, size_t width, size_t from) {
  unsigned char bytes[8] = {};
  if (width > from) std::memcpy(bytes, key + from, std::min<size_t>(width - from, sizeof bytes));
  uint64_t prefix = 0;
  for (unsigned char byte : bytes) prefix = (prefix << 8) | byte;
  return prefix;
}

// A run holds entries of the key and then its record number (4 bytes).
constexpr size_t kRecnoBytes = 4;
// Each run is read through a buffer of about this size.
constexpr size_t kCursorBytes = size_t{128} << 10;
// Writes to the scratch file go out in pieces of about this size.
constexpr size_t kWriteBytes = size_t{1} << 20;

}  // namespace

std::vector<uint32_t> SortKeyBlock(const char* base, size_t width, size_t count) {
  // The keys are sorted as small numbers, their first sixteen bytes and
  // their places, and read in the block only where the sixteen bytes are
  // equal: moving whole keys about, and reaching keys all over memory,
  // took most of a build, and keys of one patent, or of places whose names
  // begin alike, share their first eight bytes.  Equal leading bytes are
  // not compared again.  Equal keys stay in the order of their places.
  struct Sortable {
    uint64_t prefix;
    uint64_t second;
    uint32_t place;
  };
  std::vector<Sortable> order;
  order.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char* key = base + i * width;
    order.push_back({PrefixAt(key, width, 0), PrefixAt(key, width, 8), static_cast<uint32_t>(i)});
  }
  const size_t skip = std::min<size_t>(width, 2 * sizeof(uint64_t));
  std::sort(order.begin(), order.end(), [&](const Sortable& a, const Sortable& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.second != b.second) return a.second < b.second;
    const int c = std::memcmp(base + size_t{a.place} * width + skip,
                              base + size_t{b.place} * width + skip, width - skip);
    return c != 0 ? c < 0 : a.place < b.place;
  });
  std::vector<uint32_t> places;
  places.reserve(count);
  for (const Sortable& item : order) places.push_back(item.place);
  return places;
}

// One run of the scratch file, read entry by entry through a buffer.
class KeySort::Cursor {
 public:
  Cursor(files::File& file, Run run, size_t entry_bytes)
      : file_(file), run_(run), entry_bytes_(entry_bytes) {
    // No more than the run holds: a run may be a few entries.
    const uint64_t entries = (run.end - run.begin) / entry_bytes_;
    buffer_.resize(static_cast<size_t>(std::clamp<uint64_t>(kCursorBytes / entry_bytes_, 1,
                                                            std::max<uint64_t>(entries, 1))) *
                   entry_bytes_);
  }

  void Rewind() {
    at_ = run_.begin;
    filled_ = used_ = 0;
  }

  // Moves to the next entry; false at the end of the run or when it
  // cannot be read.
  bool Advance(text::Status* status) {
    used_ += current_ ? entry_bytes_ : 0;
    current_ = nullptr;
    if (used_ >= filled_) {
      const uint64_t left = run_.end - at_;
      if (left == 0) return false;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer_.size()));
      if (file_.ReadAt(at_, buffer_.data(), want) != want) {
        if (status->ok()) {
          *status = file_.status().ok() ? text::Status::IoError("read error", EIO) : file_.status();
        }
        return false;
      }
      at_ += want;
      filled_ = want;
      used_ = 0;
    }
    current_ = buffer_.data() + used_;
    return true;
  }

  std::string_view key(size_t width) const { return {current_, width}; }
  uint32_t recno(size_t width) const { return le::Get32(current_ + width); }

 private:
  files::File& file_;
  Run run_;
  size_t entry_bytes_;
  std::string buffer_;
  uint64_t at_ = 0;
  size_t filled_ = 0;
  size_t used_ = 0;
  const char* current_ = nullptr;
};

KeySort::KeySort(uint16_t width, bool unique, files::FileSystem* scratch, std::string shown_as,
                 size_t memory)
    : width_(width),
      unique_(unique),
      scratch_fs_(scratch),
      shown_as_(std::move(shown_as)),
      memory_(memory) {}

KeySort::~KeySort() {
  cursors_.clear();
  if (scratch_) scratch_->Close();
}

bool KeySort::Later::operator()(size_t a, size_t b) const {
  const size_t width = sort->width_;
  const int c = std::memcmp(sort->cursors_[a]->key(width).data(),
                            sort->cursors_[b]->key(width).data(), width);
  return c != 0 ? c > 0 : a > b;
}

size_t KeySort::KeysPerPiece() const {
  // The keys themselves, then their sorting's 24 bytes each and its
  // result's 4.
  return std::max<size_t>(1, memory_ / (size_t{width_} + 28));
}

void KeySort::Add(std::string_view key) {
  const size_t piece_bytes = KeysPerPiece() * width_;
  if (scratch_fs_ && piece_.size() + width_ > piece_.capacity()) {
    // Growing as a string does, a piece would take up to twice its
    // bytes; it stops at them, and keeps them for the next piece.
    piece_.reserve(std::min(std::max(2 * piece_.capacity(), size_t{4096}), piece_bytes));
  }
  piece_.append(key.substr(0, width_));
  piece_.append(width_ - std::min<size_t>(key.size(), width_), ' ');
  ++added_;
  if (scratch_fs_ && piece_.size() >= piece_bytes) SpillPiece();
}

void KeySort::SpillPiece() {
  if (!scratch_) {
    text::Status status;
    scratch_ = scratch_fs_->CreateScratch(shown_as_, &status);
    if (!scratch_) {
      // Nowhere to put the runs: the keys stay in memory, which only costs
      // memory.
      scratch_fs_ = nullptr;
      return;
    }
  }
  const size_t width = width_;
  const size_t count = piece_.size() / width;
  const std::vector<uint32_t> order = SortKeyBlock(piece_.data(), width, count);
  const Run run{scratch_end_, scratch_end_};
  std::string out;
  out.reserve(kWriteBytes + width + kRecnoBytes);
  std::string_view previous;
  auto flush = [&] {
    if (out.empty()) return;
    if (status_.ok() && scratch_->WriteAt(scratch_end_, out.data(), out.size()) != out.size()) {
      status_ = scratch_->status().ok() ? text::Status::IoError("write error", ENOSPC)
                                        : scratch_->status();
    }
    scratch_end_ += out.size();
    out.clear();
  };
  for (uint32_t place : order) {
    const std::string_view key(piece_.data() + size_t{place} * width, width);
    // Within a piece the first of equal keys is the lowest record.
    if (unique_ && !previous.empty() && key == previous) continue;
    previous = key;
    out.append(key);
    char recno[kRecnoBytes];
    le::Put32(recno, piece_first_ + place);
    out.append(recno, kRecnoBytes);
    if (out.size() >= kWriteBytes) flush();
  }
  flush();
  runs_.push_back({run.begin, scratch_end_});
  piece_first_ += static_cast<uint32_t>(count);
  piece_.clear();
}

text::Status KeySort::Finish() {
  if (!runs_.empty() && !piece_.empty()) SpillPiece();
  if (runs_.empty()) {
    order_ = SortKeyBlock(piece_.data(), width_, piece_.size() / width_);
  } else {
    std::string().swap(piece_);  // every key is in the runs now
    for (const Run& run : runs_) {
      cursors_.push_back(std::make_unique<Cursor>(*scratch_, run, width_ + kRecnoBytes));
    }
  }
  Rewind();
  if (!unique_) {
    entries_ = added_;
  } else {
    size_t entries = 0;
    while (Next().recno != 0) ++entries;
    entries_ = entries;
    Rewind();
  }
  return status_;
}

void KeySort::Rewind() {
  at_ = 0;
  has_last_ = false;
  heap_.clear();
  for (size_t i = 0; i < cursors_.size(); ++i) {
    cursors_[i]->Rewind();
    if (cursors_[i]->Advance(&status_)) heap_.push_back(i);
  }
  std::make_heap(heap_.begin(), heap_.end(), Later{this});
}

bool KeySort::NextOfAll(std::string_view* key, uint32_t* recno) {
  const size_t width = width_;
  if (cursors_.empty()) {
    if (at_ >= order_.size()) return false;
    const uint32_t place = order_[at_++];
    *key = std::string_view(piece_.data() + size_t{place} * width, width);
    *recno = piece_first_ + place;
    return true;
  }
  if (!status_.ok() || heap_.empty()) return false;
  // The run whose entry comes first went to the heap's end; the entry is
  // copied out, as moving the run on may reload its buffer.
  std::pop_heap(heap_.begin(), heap_.end(), Later{this});
  Cursor& cursor = *cursors_[heap_.back()];
  current_.assign(cursor.key(width));
  *recno = cursor.recno(width);
  *key = current_;
  if (cursor.Advance(&status_)) {
    std::push_heap(heap_.begin(), heap_.end(), Later{this});
  } else {
    heap_.pop_back();
  }
  return true;
}

TreeEntry KeySort::Next() {
  std::string_view key;
  uint32_t recno = 0;
  while (NextOfAll(&key, &recno)) {
    if (!unique_) return {key, recno};
    // Across runs, an earlier run holds the lower records, and the merge
    // gives it the first of equal keys.
    if (has_last_ && key == last_key_) continue;
    last_key_.assign(key);
    has_last_ = true;
    return {last_key_, recno};
  }
  return {{}, 0};
}

}  // namespace patdb::table
