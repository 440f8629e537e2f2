// The position of a work area and its flags: which record is current, and
// bof, eof and found as the last move or search left them.
//
// A position is a record number from 1 to the record count, or the
// position past the end (count + 1).  Moves follow an order: the
// controlling index's when there is one, else record numbers.  Only the
// methods below change the position or a flag, each as the move or search
// it stands for demands:
//   bof    after a backward move stopped at the first record, and past the
//          end of an empty table;
//   eof    at the position past the end;
//   found  the result of the last search; every other move clears it.
#pragma once

#include <cstdint>

#include "table/key_index.h"

namespace patdb::table {

// The order moves follow over a table of `count` records: by index, or by
// record number when index is nullptr.
struct RecordOrder {
  const KeyIndex* index;
  uint32_t count;
};

class Cursor {
 public:
  uint32_t recno() const { return recno_; }
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  bool found() const { return found_; }
  bool past_end(uint32_t count) const { return recno_ > count; }

  // No table: record 1 with both ends' flags, as an empty area reports.
  void Reset();
  // At a record picked directly (appended, imported, a search's candidate):
  // at neither end, nothing found.
  void GoTo(uint32_t recno);
  // The current record is what a search looked for.
  void MarkFound();
  // At the position past the end of a table of count records, nothing
  // found; bof as the caller's move leaves it.
  void GoPastEnd(uint32_t count, bool bof);
  // At the first record in the order, or past the end (bof too) when
  // there is none.
  void GoTop(const RecordOrder& order);
  // n records forward (n > 0) or back (n < 0).  Forward stops past the
  // end; back stops at the first record with bof.  Nothing found after.
  void Skip(int64_t n, const RecordOrder& order);
  // One record forward, flags untouched: the step of a traversal.
  void StepForward(const RecordOrder& order) { Step(/*forward=*/true, order); }
  // The current record's key moved in the controlling index: the next
  // forward move goes to next_recno (0: past the end) instead.
  void ContinueAt(uint32_t next_recno);

 private:
  // One record forward or back; false when a backward move found no
  // record before the current one.
  bool Step(bool forward, const RecordOrder& order);

  uint32_t recno_ = 1;
  bool bof_ = true;
  bool eof_ = true;
  bool found_ = false;
  bool has_next_ = false;  // next_recno_ overrides the order's next record
  uint32_t next_recno_ = 0;
};

}  // namespace patdb::table
