// What the benchmarks share: a scratch folder to run in, and an operator
// that answers every run-time error with Default.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "text/operator.h"

namespace patdb::bench {

// A fresh folder under the temp dir, the working directory while it lives.
class ScratchFolder {
 public:
  ScratchFolder() : path_(std::filesystem::temp_directory_path() / "patdb-bench-XXXXXX") {
    ok_ = ::mkdtemp(path_.data()) != nullptr;
    if (ok_) std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    if (!ok_) return;
    std::filesystem::current_path("/");
    std::filesystem::remove_all(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

class QuietOperator final : public text::Operator {
 public:
  text::Choice Ask(const text::RunError&) override { return text::Choice::kDefault; }
};

}  // namespace patdb::bench
