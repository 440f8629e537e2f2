#include "text/retry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace patdb::text {
namespace {

// Gives the scripted answers in turn, then Default, whatever the error
// allows: a careless operator, so that the helper's own rules show.
class AnsweringOperator final : public Operator {
 public:
  explicit AnsweringOperator(std::vector<Choice> answers) : answers_(std::move(answers)) {}
  Choice Ask(const RunError& error) override {
    asked.push_back(error);
    return asked.size() <= answers_.size() ? answers_[asked.size() - 1] : Choice::kDefault;
  }
  std::vector<RunError> asked;

 private:
  std::vector<Choice> answers_;
};

RunError Described(const Status& status, bool can_retry) {
  RunError error;
  error.subsystem = "TEST";
  error.operand = status.what();
  error.os_error = status.os_error();
  error.can_retry = can_retry;
  error.can_default = true;
  return error;
}

TEST(RetryOnOperatorAnswer, TriesAgainOnlyOnRetryToAnErrorThatOffersIt) {
  struct Case {
    const char* what;
    bool can_retry;
    std::vector<Choice> answers;
    int failures;  // before the attempt succeeds
    bool succeeded;
    int attempts;
  };
  const Case cases[] = {
      {"no failure, no question", true, {}, 0, true, 1},
      {"two retries, then success", true, {Choice::kRetry, Choice::kRetry}, 2, true, 3},
      {"default gives up", true, {Choice::kRetry, Choice::kDefault}, 5, false, 2},
      // An operator answering Retry where it is not offered must not make
      // the attempt loop for ever.
      {"retry not offered", false, {Choice::kRetry, Choice::kRetry}, 5, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnsweringOperator op(c.answers);
    int attempts = 0;
    bool ok = RetryOnOperatorAnswer(
        op,
        [&] {
          ++attempts;
          return attempts > c.failures ? Status::Ok() : Status::IoError("open error", EACCES);
        },
        [&](const Status& status) { return Described(status, c.can_retry); });
    EXPECT_EQ(ok, c.succeeded);
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(op.asked.size(), static_cast<size_t>(c.attempts - (c.succeeded ? 1 : 0)));
    for (const RunError& asked : op.asked) EXPECT_EQ(asked.os_error, EACCES);
  }
}

TEST(OpenFileOnOperatorAnswer, AMissingFileWithoutAReasonIsStillAFailure) {
  AnsweringOperator op({Choice::kRetry});
  int attempts = 0;
  std::unique_ptr<File> file = OpenFileOnOperatorAnswer(
      op,
      [&](Status*) {
        ++attempts;
        return std::unique_ptr<File>();  // no file, and no status set
      },
      [&](const Status& status) {
        EXPECT_FALSE(status.ok());
        return Described(status, true);
      });
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(attempts, 2);  // the first failure was retried, the second let go
  EXPECT_EQ(op.asked.size(), 2u);
}

}  // namespace
}  // namespace patdb::text
