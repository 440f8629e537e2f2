// The settings of one run that more than one unit reads.  The console
// owns the echo settings; this holds what the table store reads too.
#pragma once

namespace patdb::text {

struct Settings {
  // Index creation keeps only the first record of each key (the console's
  // unique switch, Console::kUniqueSwitch).
  bool unique = false;
};

}  // namespace patdb::text
