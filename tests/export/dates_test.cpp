// Page dates in ISO form: the forms the pages write, and what is no date.
#include "export/dates.h"

#include <gtest/gtest.h>

namespace patdb::exporter {
namespace {

TEST(IsoDates, ThePagesFormsAndWhatIsNoDate) {
  const std::pair<const char*, const char*> cases[] = {
      {"December 10, 1963", "1963-12-10"},
      {"  May 5, 2001 ", "2001-05-05"},
      {"Aug 13, 2009", "2009-08-13"},
      {"Sept. 3, 1999", "1999-09-03"},
      {"sep 30 2000", "2000-09-30"},
      {"February 29, 2000", "2000-02-29"},
      {"2013-01-01", "2013-01-01"},
      // A month and a year alone, as cited documents are dated.
      {"December 1963", "1963-12"},
      {"Aug., 1997", "1997-08"},
      // No date: a day the month lacks, a year 1900 that is no leap year,
      // text the parser left around a date, a year alone, nothing.
      {"February 29, 1900", nullptr},
      {"April 31, 2001", nullptr},
      {"2013-02-30", nullptr},
      {"<b>March 10, 2015<", nullptr},
      {"Ma 5, 2001", nullptr},
      {"May 123, 2001", nullptr},
      {"May 5, 201", nullptr},
      {"October 2001/TD>", nullptr},
      {"1984", nullptr},
      {"", nullptr},
  };
  for (const auto& [text, iso] : cases) {
    std::optional<std::string> got = IsoDate(text);
    if (iso) {
      EXPECT_EQ(got, std::optional<std::string>(iso)) << text;
    } else {
      EXPECT_EQ(got, std::nullopt) << text;
    }
  }
}

}  // namespace
}  // namespace patdb::exporter
