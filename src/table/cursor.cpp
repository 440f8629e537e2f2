/*
 * Moves a position through a table by record number or along a key index, and sets the flags that
 * each move leaves. Skip repeats Step and settles the flags afterwards, since Step changes none of
 * them.
 */
#include "table/cursor.h"

namespace patdb::table {

void Cursor::Reset() { *this = Cursor(); }

void Cursor::GoTo(uint32_t recno) {
  recno_ = recno;
  bof_ = eof_ = found_ = false;
  has_next_ = false;
}

void Cursor::MarkFound() {
  found_ = true;
  bof_ = eof_ = false;
}

void Cursor::GoPastEnd(uint32_t count, bool bof) {
  recno_ = count + 1;
  eof_ = true;
  bof_ = bof;
  found_ = false;
  has_next_ = false;
}

void Cursor::GoTop(const RecordOrder& order) {
  if (order.index) {
    if (order.index->size() > 0) {
      GoTo(order.index->begin()->recno);
      return;
    }
  } else if (order.count > 0) {
    GoTo(1);
    return;
  }
  GoPastEnd(order.count, /*bof=*/true);
}

void Cursor::Skip(int64_t n, const RecordOrder& order) {
  found_ = false;
  if (n > 0) {
    // From record 4 of 5, a skip of 3 goes to 5, then to 6, and ends there with eof set.
    for (int64_t i = 0; i < n && !past_end(order.count); ++i) Step(true, order);
    bof_ = false;
    eof_ = past_end(order.count);
    return;
  }
  if (n == 0) {
    // A move of zero leaves bof and a pending ContinueAt target as they were.
    eof_ = past_end(order.count);
    return;
  }
  bool stopped = false;
  for (int64_t i = 0; i < -n && !stopped; ++i) stopped = !Step(false, order);
  if (stopped) {
    // Stopped at the first record (or the table is empty).
    GoTop(order);
    // GoTop clears bof when it finds a record, so the flag has to be set after it.
    bof_ = true;
  } else {
    bof_ = false;
  }
  // Even in an empty table a backward move leaves eof false.
  eof_ = false;
}

void Cursor::ContinueAt(uint32_t next_recno) {
  has_next_ = true;
  next_recno_ = next_recno;
}

bool Cursor::Step(bool forward, const RecordOrder& order) {
  const uint32_t end = order.count + 1;
  const bool at_end = past_end(order.count);
  if (!order.index) {
    if (forward) {
      if (!at_end) ++recno_;
      return true;
    }
    if (recno_ <= 1) return false;
    --recno_;
    return true;
  }
  const KeyIndex& keys = *order.index;
  if (forward) {
    if (at_end) return true;
    // The target from ContinueAt serves one forward step; a backward step, GoTo or GoPastEnd drops
    // it unused.
    if (has_next_) {
      has_next_ = false;
      recno_ = next_recno_ == 0 ? end : next_recno_;
      return true;
    }
    auto it = keys.Find(recno_);
    // A record without an entry has no successor, so a forward step from it goes past the end.
    if (it != keys.end()) ++it;
    recno_ = it == keys.end() ? end : it->recno;
    return true;
  }
  has_next_ = false;
  auto it = at_end ? keys.end() : keys.Find(recno_);
  // A record without an entry has no place to step back from.
  if (it == keys.begin() || (it == keys.end() && !at_end)) return false;
  --it;
  recno_ = it->recno;
  return true;
}

}  // namespace patdb::table
