#include "places/gazetteer_data.h"

// The build names the file (PATDB_GAZETTEER_FILE, a string literal) and
// makes this source depend on it.  The bytes go into the read-only data
// of the program, between two symbols of their own.
__asm__(
    ".pushsection .rodata\n"
    ".balign 16\n"
    ".globl patdb_gazetteer_begin\n"
    ".hidden patdb_gazetteer_begin\n"
    ".globl patdb_gazetteer_end\n"
    ".hidden patdb_gazetteer_end\n"
    "patdb_gazetteer_begin:\n"
    ".incbin \"" PATDB_GAZETTEER_FILE
    "\"\n"
    "patdb_gazetteer_end:\n"
    ".byte 0\n"
    ".popsection\n");

extern "C" const char patdb_gazetteer_begin[];
extern "C" const char patdb_gazetteer_end[];

namespace patdb::places {

std::string_view EmbeddedGazetteer() {
  return {patdb_gazetteer_begin, static_cast<size_t>(patdb_gazetteer_end - patdb_gazetteer_begin)};
}

}  // namespace patdb::places
