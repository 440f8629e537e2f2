// A fuzz target: one whole run over a folder holding one page of
// arbitrary bytes.  Intake, line import, every block of the page loop and
// the reports see the bytes; a crash, a hang, a sanitizer report or a
// leak is a finding.  The page's text is then read by --any-layout's
// reading too, which the commit step and the reports share with the
// default one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "files/file_system.h"
#include "layout/any_layout.h"
#include "run/run.h"
#include "run/run_state.h"

namespace {

// One scratch folder for the whole fuzzing session; each run replaces the
// files of the one before.
const std::string& ScratchFolder() {
  static const std::string folder = [] {
    // In memory when the machine offers it: a run creates some twenty files.
    std::string pattern =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/patdb-fuzz-XXXXXX" : "/tmp/patdb-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    if (::chdir(pattern.c_str()) != 0) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchFolder();
  {
    std::ofstream page("r1.htm", std::ios::binary | std::ios::trunc);
    page.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ::unlink("r2.txt");  // only this input is parsed
  auto fs = patdb::text::NewPosixFileSystem();
  std::ostringstream out, errors;
  std::istringstream answers;
  patdb::run::RunState state(*fs, out, errors, answers, /*interactive=*/false);
  int status = patdb::run::MAIN(state, errors);
  // Page text can only raise a data width error, which the unattended run
  // takes as Default: every run must complete.
  if (status != 0) {
    std::fprintf(stderr, "run ended with status %d:\n%s\n", status, errors.str().c_str());
    std::abort();
  }
  std::ifstream text_file("r1.txt", std::ios::binary);
  std::stringstream text;
  text << text_file.rdbuf();
  patdb::parse::PageRecords records = patdb::layout::ReadAnyLayout(text.str(), "n1");
  if (records.key != "n1") std::abort();
  return 0;
}
