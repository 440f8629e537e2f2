#include "run/stop_signals.h"

namespace patdb::run {

namespace {

// The one value a signal handler may set; it has to be global.
volatile std::sig_atomic_t stop_request = 0;

extern "C" void RequestStop(int signal_number) {
  stop_request = signal_number;
  std::signal(signal_number, SIG_DFL);
}

}  // namespace

const volatile std::sig_atomic_t* InstallStopSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  return &stop_request;
}

}  // namespace patdb::run
