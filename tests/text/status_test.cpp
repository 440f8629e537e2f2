#include "text/status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace patdb::text {
namespace {

TEST(Status, CodeDecidesNotTheMessage) {
  // The message may say anything; only the code tells callers what failed.
  EXPECT_TRUE(Status::Corruption("write error").IsCorruption());
  EXPECT_FALSE(Status::IoError("corruption").IsCorruption());
  EXPECT_EQ(Status::Error("open error", ENOENT).code(), Status::Code::kIoError);
  EXPECT_TRUE(Status::NotFound("open error", ENOENT).IsNotFound());
  // A failure can never be made to look like success.
  EXPECT_FALSE(Status::Error(Status::Code::kOk, "odd").ok());
  EXPECT_TRUE(Status::Ok().ok());
  EXPECT_EQ(Status().code(), Status::Code::kOk);
}

TEST(Status, FromOsErrorCodesTheErrorNumber) {
  const struct {
    int os_error;
    Status::Code code;
  } cases[] = {
      {ENOENT, Status::Code::kNotFound},
      {EEXIST, Status::Code::kAlreadyExists},
      {ENOSPC, Status::Code::kIoError},
      {0, Status::Code::kIoError},  // a failure all the same
  };
  for (const auto& c : cases) {
    const Status status = Status::FromOsError("open error", c.os_error);
    EXPECT_EQ(status.code(), c.code) << c.os_error;
    EXPECT_EQ(status.os_error(), c.os_error);
    EXPECT_EQ(status.what(), "open error");
  }
}

TEST(Status, ToStringAddsTheSystemTextOnlyWhenThereIsOne) {
  EXPECT_EQ(Status::Corruption("corruption").ToString(), "corruption");
  EXPECT_EQ(Status::IoError("write error", ENOSPC).ToString().rfind("write error (", 0), 0u);
  EXPECT_EQ(Status::Ok().ToString(), "ok");
}

}  // namespace
}  // namespace patdb::text
