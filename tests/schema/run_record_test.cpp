#include "schema/run_record.h"

#include <gtest/gtest.h>

#include <string>

namespace patdb::schema {
namespace {

TEST(RunRecord, ReadsWhatItWrites) {
  RunRecord record;
  record.reading = "any-layout";
  record.version = "0.1.0";
  record.time = "2027-01-02T13:45:00Z";
  record.pages = 12;
  record.charsets[3] = Charset::kUtf8;
  record.charsets[12] = Charset::kUtf8;
  const std::optional<RunRecord> back = ParseRunRecord(FormatRunRecord(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->reading, "any-layout");
  EXPECT_EQ(back->version, "0.1.0");
  EXPECT_EQ(back->time, "2027-01-02T13:45:00Z");
  EXPECT_EQ(back->pages, 12);
  EXPECT_EQ(back->CharsetOf(3), Charset::kUtf8);
  EXPECT_EQ(back->CharsetOf(4), Charset::kLatin1);
  EXPECT_EQ(back->charsets.size(), 2u);
}

// A note that is not one, or is damaged, is refused whole, so that the
// export falls back to latin-1 rather than trusting part of it; lines a
// later version may add are passed over.
TEST(RunRecord, RefusesWhatIsNotANote) {
  const std::string head = "patdb-run\t1\n";
  struct Case {
    std::string bytes;
    bool sound;
  } cases[] = {
      {head + "reading\tdefault\npages\t3\n", true},
      {head + "later\tline\nreading\tdefault\n", true},
      {head + "charset\t2\tlatin-1\n", true},
      {"", false},
      {"patdb-run\t2\n", false},
      {"pages\t3\n", false},
      {head + "pages\t3", false},  // cut short
      {head + "pages\t-3\n", false},
      {head + "pages\t3x\n", false},
      {head + "reading\tother\n", false},
      {head + "charset\tx\tutf-8\n", false},
      {head + "charset\t2\tebcdic\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRunRecord(c.bytes).has_value(), c.sound) << c.bytes;
  }
}

}  // namespace
}  // namespace patdb::schema
