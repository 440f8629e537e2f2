// The cost of --any-layout: the reading of a page's text into its records
// by the default reading and by the reading for any layout, over the same
// pages.  The pages are the saved pages of ../shared/pages when they are
// there (real pages of every layout, 5 to 250 KB), else the small layout
// fixtures of tests/layout.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "intake/normalise.h"
#include "layout/any_layout.h"
#include "parse/read_page.h"

namespace {

using namespace patdb;

const std::vector<std::string>& PageTexts() {
  static const std::vector<std::string> texts = [] {
    const std::filesystem::path here = std::filesystem::path(__FILE__).parent_path();
    std::filesystem::path folder = here / "../../shared/pages";
    if (!std::filesystem::is_directory(folder)) folder = here / "../tests/layout/fixtures";
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".htm") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      all.push_back(intake::ConvertedText(bytes.str()));
    }
    return all;
  }();
  return texts;
}

template <typename Read>
void ReadAll(benchmark::State& state, Read read) {
  const std::vector<std::string>& texts = PageTexts();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      parse::PageRecords records = read(text, "n1");
      benchmark::DoNotOptimize(records);
      bytes += static_cast<int64_t>(text.size());
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["pages"] = static_cast<double>(texts.size());
}

void BM_DefaultReading(benchmark::State& state) {
  ReadAll(state,
          [](const std::string& text, std::string_view key) { return parse::ReadPage(text, key); });
}
BENCHMARK(BM_DefaultReading);

void BM_AnyLayoutReading(benchmark::State& state) {
  ReadAll(state, [](const std::string& text, std::string_view key) {
    return layout::ReadAnyLayout(text, key);
  });
}
BENCHMARK(BM_AnyLayoutReading);

}  // namespace
