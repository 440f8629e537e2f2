// The index costs of the page loop: every page appends one record to `ti`
// and the open index takes its key («n1», «n2», ...), one at a time; at the
// end the index is written to its file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/file_system.h"
#include "table/key_index.h"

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

// The reports build indexes over whole tables at once: the places of the
// inventors (city, state and country, 37 bytes), about four a page, many
// of them the same.
std::vector<std::string> PlaceKeys(int64_t places) {
  std::vector<std::string> keys;
  uint64_t x = 88172645463325252u;
  for (int64_t k = 0; k < places; ++k) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // One of 5,000 names of 5 to 12 letters.
    uint64_t name = x % 5000;
    std::string key;
    for (uint64_t n = 5 + name % 8, y = name * 2654435761u + 1; n > 0;
         --n, y = y * 6364136223846793005u + 1) {
      key += static_cast<char>('A' + (y >> 33) % 26);
    }
    key.resize(33, ' ');
    key += (x >> 20) % 3 == 0 ? "  DE" : "CAUS";
    keys.push_back(key);
  }
  return keys;
}

void BM_BuildPlaceIndex(benchmark::State& state) {
  const int64_t places = state.range(0);
  const std::vector<std::string> keys = PlaceKeys(places);
  for (auto _ : state) {
    KeyIndex index = KeyIndex::Build("city + state + country", 37, false, keys);
    benchmark::DoNotOptimize(index.size());
  }
  state.SetItemsProcessed(state.iterations() * places);
}
BENCHMARK(BM_BuildPlaceIndex)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// The place statistics look every inventor's place up in the index of
// places: a seek a key, in no particular order.
void BM_SeekPlaces(benchmark::State& state) {
  const int64_t places = state.range(0);
  const std::vector<std::string> keys = PlaceKeys(places);
  const KeyIndex index = KeyIndex::Build("city + state + country", 37, false, keys);
  for (auto _ : state) {
    size_t found = 0;
    for (size_t i = 0; i < keys.size(); i += 7)
      found += index.Seek(keys[(i * 7919) % keys.size()]) != index.end();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * (places / 7));
}
BENCHMARK(BM_SeekPlaces)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
