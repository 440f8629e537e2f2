#include "intake/normalise.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "text/strings.h"

namespace patdb::intake {

namespace {

// Buffers up to this size are kept from page to page; those of a bigger
// page go when it is done with them.
constexpr size_t kKept = size_t{4} << 20;

// Runs of CRs and blanks go out in pieces of this size at most.
constexpr size_t kRepeatChunk = 4096;

void EmitRepeated(char byte, uint64_t count, const LineEndConverter::Sink& sink) {
  static const std::string kBlanks(kRepeatChunk, ' ');
  static const std::string kCrs(kRepeatChunk, '\r');
  const std::string& chunk = byte == ' ' ? kBlanks : kCrs;
  while (count > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, kRepeatChunk));
    sink(std::string_view(chunk.data(), n));
    count -= n;
  }
}

// Appends a run of count bytes to out.  A run too long for that goes to
// the sink on its own, in bounded pieces, behind what out holds so far.
void AppendRun(std::string& out, const LineEndConverter::Sink& sink, char byte, uint64_t count) {
  if (count == 0) return;
  if (count <= kRepeatChunk) {
    out.append(static_cast<size_t>(count), byte);
    return;
  }
  if (!out.empty()) sink(out);
  out.clear();
  EmitRepeated(byte, count, sink);
}

// The blanks at the end of a span that ends its piece: they may be the
// page's last bytes.
size_t TrailingBlanks(std::string_view span) {
  size_t last = span.find_last_not_of(' ');
  return last == std::string_view::npos ? span.size() : span.size() - last - 1;
}

// The first `byte` from `from` on, or end.
const char* FindByte(const char* from, const char* end, char byte) {
  const void* hit = from < end ? std::memchr(from, byte, static_cast<size_t>(end - from)) : nullptr;
  return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

// After LF -> CR LF, a run of k CRs in front of an LF has become k + 1 CRs;
// CR CR -> CR then halves every run of CRs, rounding up (pairs collapse
// from the left and an odd last CR stays).  Runs are separated by other
// bytes, so each run can be settled on its own as soon as the byte behind
// it is known:
//   k CRs, then LF             ->  ceil((k + 1) / 2) CRs, then LF
//   k CRs, then another byte   ->  ceil(k / 2) CRs, then that byte
//   k CRs at the end of page   ->  ceil(k / 2) CRs
// Blanks are settled the same way: they stay unless nothing but blanks
// follows them to the end of the page.
void LineEndConverter::Feed(std::string_view piece, const Sink& sink) {
  // The converted piece is gathered here and handed on once; only a run
  // held back from earlier pieces that is too long for that goes out on
  // its own, in bounded pieces.
  std::string& out = scratch_;
  out.clear();
  // Blanks held back are not the page's last bytes once anything follows.
  auto settle_blanks = [&] {
    AppendRun(out, sink, ' ', pending_blanks_);
    pending_blanks_ = 0;
  };
  const char* p = piece.data();
  const char* const end = p + piece.size();
  // The next CR and the next LF, each found once: the scan is linear.
  const char* next_cr = FindByte(p, end, '\r');
  const char* next_lf = FindByte(p, end, '\n');
  while (p < end) {
    const char* special = std::min(next_cr, next_lf);
    if (special > p) {
      // Ordinary bytes go out as they are, except blanks that reach the
      // end of the piece: those may end the page.
      std::string_view span(p, static_cast<size_t>(special - p));
      const size_t held = special == end ? TrailingBlanks(span) : 0;
      if (held < span.size()) settle_blanks();  // something follows them
      // A run of CRs before another byte: ceil(k / 2) CRs.
      AppendRun(out, sink, '\r', (pending_crs_ + 1) / 2);
      pending_crs_ = 0;
      out.append(span.substr(0, span.size() - held));
      pending_blanks_ += held;
      p = special;
    } else if (*p == '\r') {
      settle_blanks();
      const char* q = p;
      while (q < end && *q == '\r') ++q;
      pending_crs_ += static_cast<uint64_t>(q - p);
      p = q;
      next_cr = FindByte(p, end, '\r');
    } else {
      // A run of CRs before an LF: ceil((k + 1) / 2) CRs, then the LF.
      settle_blanks();
      AppendRun(out, sink, '\r', (pending_crs_ + 2) / 2);
      pending_crs_ = 0;
      out.push_back('\n');
      ++p;
      next_lf = FindByte(p, end, '\n');
    }
  }
  if (!out.empty()) sink(out);
  out.clear();
}

std::string ConvertedText(std::string_view page) {
  std::string text;
  LineEndConverter converter;
  converter.Feed(page, text);
  converter.Finish(text);
  return text;
}

void LineEndConverter::Finish(const Sink& sink) {
  EmitRepeated('\r', (pending_crs_ + 1) / 2, sink);
  pending_crs_ = 0;
  pending_blanks_ = 0;  // the blanks at the very end of the page are dropped
}

void LineEndConverter::Feed(std::string_view piece, std::string& out) {
  Feed(piece, [&out](std::string_view bytes) { out.append(bytes); });
}

void LineEndConverter::Finish(std::string& out) {
  Finish([&out](std::string_view bytes) { out.append(bytes); });
}

std::string PageName(int64_t page) {
  return "r" + text::LTRIM(text::TRIM(text::STR(page))) + ".htm";
}
std::string CopyName(int64_t page) {
  return "r" + text::LTRIM(text::TRIM(text::STR(page))) + ".txt";
}

void PageCopy::Convert(text::FileSystem& fs, int64_t page) {
  page_ = page;
  text_.clear();
  text::Status status;
  std::unique_ptr<text::File> file = fs.OpenRead(PageName(page_), &status);
  if (!file) return;  // a page that cannot be opened reads as empty
  // Read up to the first short read into one buffer of the page's size
  // (grown only if the page grows meanwhile); then converted at once: the
  // result does not depend on how the page is cut.  A read that fills
  // what was asked for may have more behind it; one that comes back short
  // is the end.
  constexpr size_t kProbe = size_t{64} << 10;
  raw_.resize(std::max(raw_.size(), static_cast<size_t>(file->Size()) + kProbe));
  size_t size = 0;
  for (;;) {
    if (raw_.size() == size) raw_.resize(2 * raw_.size());
    const size_t want = raw_.size() - size;
    const size_t read = file->Read(raw_.data() + size, want);
    size += read;
    if (read < want) break;
  }
  file->Close();
  LineEndConverter converter;
  text_.reserve(size + size / 16);
  converter.Feed(std::string_view(raw_.data(), size), text_);
  converter.Finish(text_);
  // A big page's bytes go at once, before its text is parsed.
  if (raw_.capacity() > kKept) std::string().swap(raw_);
}

text::Status PageCopy::Write(text::FileSystem& fs) const {
  const std::string name = CopyName(page_);
  fs.Remove(name);
  text::Status status;
  std::unique_ptr<text::File> copy = fs.Create(name, &status);
  if (!copy) return status;
  // One write: after a short one (a full disk) the copy holds a clean
  // beginning of the page and no gap.
  if (!text_.empty() && copy->Write(text_.data(), text_.size()) != text_.size()) {
    status = copy->status();
    if (status.ok()) status = text::Status::IoError("write error");
  }
  text::Status closed = copy->Close();
  return status.ok() ? closed : status;
}

void PageCopy::Release() {
  // Buffers of ordinary pages are kept for the next page; those of a
  // big one go, so that memory follows the pages in flight.  (The read
  // buffer keeps its length too, so that it is not filled with zeros
  // again for every page.)
  text_.clear();
  for (std::string* buffer : {&raw_, &text_}) {
    if (buffer->capacity() > kKept) std::string().swap(*buffer);
  }
}

}  // namespace patdb::intake
