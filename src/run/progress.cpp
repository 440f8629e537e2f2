/*
 * Draws a throttled status line on a terminal and wipes it before other output gets through. Phase
 * and Step record counts and redraw when the last drawing is old enough; bytes sent through
 * messages() call Clear first. Both paths share shown_ without a lock, so calls must not overlap.
 */
#include "run/progress.h"

#include <cstdio>

namespace patdb::run {

namespace {

// Back to the start of the line, and the line erased.
constexpr std::string_view kErase = "\r\x1b[K";
constexpr auto kRedraw = std::chrono::milliseconds(100);  // ten times a second at most

void Put(std::streambuf* terminal, std::string_view bytes) {
  terminal->sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Passes every byte on to the terminal, clearing the line first.
class ProgressLine::Messages final : public std::streambuf {
 public:
  explicit Messages(ProgressLine& line) : line_(line) {}

 protected:
  // An eof argument carries no byte, so it reports success and leaves the line standing.
  int_type overflow(int_type byte) override {
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    line_.Clear();
    return line_.terminal_->sputc(traits_type::to_char_type(byte));
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    if (count > 0) line_.Clear();
    return line_.terminal_->sputn(bytes, count);
  }
  int sync() override { return line_.terminal_->pubsync(); }

 private:
  ProgressLine& line_;
};

ProgressLine::ProgressLine(std::streambuf* terminal, bool enabled, Clock clock)
    : terminal_(terminal),
      enabled_(enabled),
      clock_(std::move(clock)),
      messages_(std::make_unique<Messages>(*this)) {}

ProgressLine::~ProgressLine() { Clear(); }

std::streambuf* ProgressLine::messages() { return messages_.get(); }

// The redraw limit spans phases: one starting 40 ms after the last drawing stays unseen until a
// later Step.
void ProgressLine::Phase(std::string_view name, int64_t total) {
  if (!enabled_) return;
  phase_ = name;
  total_ = total;
  done_ = 0;
  started_ = clock_();
  if (!ever_drawn_ || started_ - drawn_ >= kRedraw) Draw(started_);
}

void ProgressLine::Step(int64_t done) {
  if (!enabled_) return;
  done_ = done;
  const auto now = clock_();
  if (!ever_drawn_ || now - drawn_ >= kRedraw) Draw(now);
}

// When disabled, shown_ never becomes true, so nothing is erased. drawn_ is kept, so a message
// does not hasten the next redraw.
void ProgressLine::Clear() {
  if (!shown_) return;
  Put(terminal_, kErase);
  terminal_->pubsync();
  shown_ = false;
}

void ProgressLine::Draw(std::chrono::steady_clock::time_point now) {
  std::string line = "patdb: " + phase_;
  if (done_ > 0 || total_ > 0) {
    line += ", " + std::to_string(done_);
    // A total below the count is left out: 12 done of 10 shows "12 pages".
    if (total_ >= done_ && total_ > 0) line += " of " + std::to_string(total_);
    line += " pages";
    // The rate averages over the whole phase: 50 pages in 2 seconds give 25 pages/s.
    const double seconds = std::chrono::duration<double>(now - started_).count();
    if (seconds > 0 && done_ > 0) {
      char rate[32];
      std::snprintf(rate, sizeof rate, ", %.0f pages/s", static_cast<double>(done_) / seconds);
      line += rate;
    }
  }
  Put(terminal_, kErase);
  Put(terminal_, line);
  terminal_->pubsync();
  shown_ = true;
  ever_drawn_ = true;
  drawn_ = now;
}

}  // namespace patdb::run
