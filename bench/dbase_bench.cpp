// Keyed reads from a dBase table of 20,000 records: 10,000 reads by key through the data module's
// key read, the first of which builds the key field's tag; in reads per second. Goal: at least
// 100,000 reads per second once the tag exists.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/dm/data_module.h"
#include "platform/dbase/dbf_table.h"

namespace {

using namespace kv;
using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

constexpr int kRecords = 20000;
constexpr int kReads = 10000;

std::string MakeTable() {
  static std::string path;
  if (!path.empty()) return path;
  std::string folder = "/tmp/kv_dbase_bench_XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  path = folder + "/keys.dbf";
  if (TDbfTable::Create(path, {{"KLIC", 'C', 10, 0, 0}, {"HODNOTA", 'N', 8, 0, 0}}) != TDbfResult::kOk) std::abort();
  std::unique_ptr<TDbfTable> t;
  TDbfTable::Open(path, false, t);
  for (int i = 0; i < kRecords; ++i) {
    std::uint32_t n = 0;
    t->Append(n);
    t->WriteField(n, 0, "K" + std::to_string(i));
    t->WriteField(n, 1, std::to_string(i));
  }
  return path;
}

void KeyedReads(benchmark::State& state) {
  const std::string path = MakeTable();
  std::string text;
  for (auto _ : state) {
    std::unique_ptr<TDbfTable> t;
    TDbfTable::Open(path, true, t);
    for (int i = 0; i < kReads; ++i) {
      std::int32_t r = dblib::dbReadFieldByKey(t.get(), "KLIC", "K" + std::to_string((i * 7919) % kRecords), text,
                                               "HODNOTA");
      if (r < 0) state.SkipWithError("a key was not found");
    }
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(KeyedReads)->Unit(benchmark::kMillisecond);

}  // namespace
