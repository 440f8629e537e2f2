#include "report/finishing_copy.h"

#include <cstdint>
#include <string>

#include "text/strings.h"

namespace patdb::report {

namespace {

constexpr int64_t kBlock = 512;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

// Only the leading line end is dropped.  Looking for line ends among the
// first bytes and trimming blanks there would also eat a blank that ends
// a short first line («X TX, US») or the line end of an empty first line
// (a patent without a number), and the list would no longer match its
// table line for line.
void FinishingCopy(text::TextFiles& files, std::string_view source, std::string_view target) {
  // Open the source; the target is made anew.
  int infile = files.FOPEN(source);
  files.FERASE(target);
  int outfile = files.FCREATE(target);

  // Head: the first two bytes, dropped when they are the leading line end.
  std::string buffer = text::SPACE(kLineEnd.size());
  int64_t bytes_read = files.FREAD(infile, buffer, static_cast<int64_t>(kLineEnd.size()));
  bool leading_line_end = bytes_read == static_cast<int64_t>(kLineEnd.size()) && buffer == kLineEnd;
  if (!leading_line_end && bytes_read > 0) files.FWRITE(outfile, buffer, bytes_read);

  // Body: every further byte as it is, block by block, until a short block.
  if (bytes_read == static_cast<int64_t>(kLineEnd.size())) {
    do {
      buffer = text::SPACE(kBlock);
      bytes_read = files.FREAD(infile, buffer, kBlock);
      if (bytes_read > 0) files.FWRITE(outfile, buffer, bytes_read);
    } while (bytes_read == kBlock);
  }

  files.FCLOSE(infile);
  files.FCLOSE(outfile);
}

}  // namespace patdb::report
