// The settings of one run that more than one unit reads.  The console
// owns the echo settings; this holds what the table store reads too.
#pragma once

namespace patdb::text {

struct Settings {
  // Setting 10: index creation keeps only the first record of each key.
  bool unique = false;
};

}  // namespace patdb::text
