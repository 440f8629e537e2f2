#include "parse/read_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "intake/normalise.h"
#include "support/scratch.h"

namespace patdb::parse {
namespace {

// The example pages as their copies r<k>.txt hold them.
std::vector<std::string> ExamplePageTexts() {
  std::vector<std::string> texts;
  const std::filesystem::path folder = PATDB_SOURCE_DIR "/examples/pages";
  for (int k = 1; std::filesystem::exists(folder / ("r" + std::to_string(k) + ".htm")); ++k) {
    intake::LineEndConverter convert;
    std::string text;
    convert.Feed(test_support::ReadFile((folder / ("r" + std::to_string(k) + ".htm")).string()),
                 text);
    convert.Finish(text);
    texts.push_back(std::move(text));
  }
  return texts;
}

// Reading a page touches nothing shared: the pages read on several
// threads at once give the records one thread gives, page by page.
TEST(ReadPageTest, ThreadsReadThePagesOneThreadReads) {
  const std::vector<std::string> texts = ExamplePageTexts();
  ASSERT_FALSE(texts.empty());
  std::vector<PageRecords> expected;
  for (size_t i = 0; i < texts.size(); ++i) {
    expected.push_back(ReadPage(texts[i], "n" + std::to_string(i + 1)));
  }
  ASSERT_FALSE(expected[0].ti.patnr.empty());
  constexpr int kThreads = 8;
  std::vector<std::vector<PageRecords>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
          // Each thread starts at another page.
          size_t page = (i + static_cast<size_t>(t)) % texts.size();
          PageRecords records = ReadPage(texts[page], "n" + std::to_string(page + 1));
          if (round == 0) got[t].push_back(std::move(records));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < texts.size(); ++i) {
      size_t page = (i + static_cast<size_t>(t)) % texts.size();
      EXPECT_TRUE(got[t][i] == expected[page]) << "thread " << t << " page " << page + 1;
    }
  }
}

}  // namespace
}  // namespace patdb::parse
