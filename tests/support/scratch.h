// Test helpers: a scratch folder that becomes the working directory, an
// operator that answers without a terminal, and the tables of the parsing
// phase ready in their work areas.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/work_areas.h"
#include "text/operator.h"
#include "text/settings.h"
#include "text/text_files.h"

namespace patdb::test_support {

// A fresh folder under the test temp dir, made the working directory for
// the object's life; removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes bytes to a file of the working directory.
void WriteFile(const std::string& name, std::string_view bytes);
// The bytes of a file ("" when missing).
std::string ReadFile(const std::string& name);

// Answers every question with Default where it is offered and Quit
// (throwing QuitRun) otherwise, and keeps every error it was shown.
class RecordingOperator final : public text::Operator {
 public:
  text::Choice Ask(const text::RunError& error) override;
  std::vector<text::RunError> errors;
  // Answer Retry this many times first, where it is offered.
  int retries = 0;
};

// The lines joined with CR LF, as a page's text file holds them.
std::string JoinLines(const std::vector<std::string>& lines);

// The work areas with the seven tables of the parsing phase in a scratch
// folder, as table set-up leaves them.
class ParsingTables {
 public:
  ParsingTables();
  ~ParsingTables();

  // Reads the page of these lines (joined with CR LF) and commits its
  // records under the page key, as the page loop does.
  void CommitLines(const std::vector<std::string>& lines, const std::string& page_key = "n1");

  // Every record of the table in an area: field name -> value with
  // trailing blanks removed (numbers as their stored text trimmed).
  std::vector<std::map<std::string, std::string>> Records(int area);

  std::unique_ptr<text::FileSystem> fs;
  text::Settings settings;
  RecordingOperator op;
  std::unique_ptr<text::TextFiles> files;
  std::unique_ptr<table::WorkAreas> areas;

 private:
  ScratchDir dir_;
};

}  // namespace patdb::test_support
