// The index costs of the page loop: every page appends one record to `ti`
// and the open index takes its key («n1», «n2», ...), one at a time; at the
// end the index is written to its file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "table/key_index.h"
#include "text/file_system.h"

namespace {

using patdb::table::KeyIndex;

std::string PageKey(int64_t page) {
  std::string key = "n" + std::to_string(page);
  key.resize(10, ' ');
  return key;
}

KeyIndex IndexOfPages(int64_t pages) {
  KeyIndex index("nr", 10, false);
  for (int64_t k = 1; k <= pages; ++k) index.Insert(PageKey(k), static_cast<uint32_t>(k));
  return index;
}

void BM_InsertPageKeys(benchmark::State& state) {
  const int64_t pages = state.range(0);
  std::vector<std::string> keys;
  for (int64_t k = 1; k <= pages; ++k) keys.push_back(PageKey(k));
  for (auto _ : state) {
    KeyIndex index("nr", 10, false);
    for (int64_t k = 1; k <= pages; ++k) {
      index.Insert(keys[static_cast<size_t>(k - 1)], static_cast<uint32_t>(k));
    }
    benchmark::DoNotOptimize(index.size());
  }
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_InsertPageKeys)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_WriteIndexFile(benchmark::State& state) {
  const KeyIndex index = IndexOfPages(state.range(0));
  auto files = patdb::text::NewPosixFileSystem();
  const std::string name = "/tmp/key_index_bench_" + std::to_string(::getpid()) + ".ntx";
  for (auto _ : state) {
    patdb::text::Status status;
    auto file = files->Create(name, &status);
    if (!file) {
      state.SkipWithError(status.ToString().c_str());
      break;
    }
    status = index.Write(*file, 1);
    file->Close();
    if (!status.ok()) {
      state.SkipWithError(status.ToString().c_str());
      break;
    }
  }
  files->Remove(name);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteIndexFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
