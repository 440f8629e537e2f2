// Readable, diffable renderings of the files a run leaves behind.
//
// This reader is deliberately independent of the product's table store: it
// parses the bytes itself, so a fault in src/table cannot hide in both the
// writer and the reader. Besides rendering values it checks the byte layout
// and reports every deviation as a "# problem: ..." line, which makes a
// layout fault show up as a difference against an expected dump.
//
// Formats (one line each, "\n" line ends):
//   table  # version 0x83 / # records N / # header_length H / # record_length R
//          # field NAME TYPE WIDTH DEC   (per descriptor)
//          # problem: ...                (only when something is wrong)
//          record K [deleted]
//            NAME: "text" | number | blank | memo "text"
//   index  # key_text "..." / # key_width W / # max_keys M / # unique 0|1
//          # problem: ...
//          "key" -> recno                (traversal order)
//   text   # length N
//          "bytes"
// Strings are escaped: 0x20-0x7E as they are except backslash and double
// quote (written \\ and \"), every other byte as \xHH (upper-case hex).
#pragma once

#include <string>
#include <string_view>

namespace patdb::testing {

// Escapes bytes for the dumps (no surrounding quotes).
std::string EscapeBytes(std::string_view bytes);

// Reverses EscapeBytes; malformed escapes are kept as they stand.
std::string UnescapeBytes(std::string_view escaped);

// A .dbf table with, for version 0x83, the .dbt memo file beside it.
std::string DumpTable(const std::string& dbf_path);

// An .ntx index file: header values and entries in traversal order.
std::string DumpIndex(const std::string& ntx_path);

// Any file as one escaped string with its length.
std::string DumpText(const std::string& path);

// The bytes of a run's note (patdb-run.txt) with the time of its run
// shown as "<UTC time>" when it has the form the note writes
// ("2027-01-02T13:45:00Z"), so that the notes of two runs compare equal.
std::string WithoutRunTime(std::string bytes);

// Every file of a folder in byte order of the names, each introduced by
// "=== name": .dbf as tables, .ntx as indexes, everything else as text
// (the run's note without its time).
// The .htm pages (inputs) are left out, and so is a .dbt whose .dbf is
// present, since the table dump already shows and checks its memos.
std::string DumpFolder(const std::string& dir);

}  // namespace patdb::testing
