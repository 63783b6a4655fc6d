// The Paradox engine on a table of 30,000 records (a 20-character key in an order the index has to
// sort, a name, a number and a date): the sort index rebuilt, 10,000 keyed reads as the macro's
// table built-ins make them (each finds the key and reads a field, the table kept from the read
// before while its files are unchanged), and every record read in sequence with all its values. Goals: a rebuild within 0.5 s, a keyed
// read within 20 us. Side by side bench/paradox_pxlib_read.c reads the same table's records with
// pxlib; our sequential read must beat it. Run a release build: build/release/bin/paradox_bench.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "catalogue/paradox/keyed_access.h"
#include "catalogue/paradox/sort_index.h"
#include "foundation/testing/fresh_context.h"
#include "platform/paradox/paradox_file.h"
#include "platform/testing/paradox_tables.h"

extern "C" long PxlibReadAllRecords(const char* path);

namespace {

using namespace kv;
using namespace kv::platform::paradox;

constexpr int kRecords = 30000;
constexpr int kReads = 10000;

std::string Key(int i) {
  std::string key = "P" + std::to_string(100000 + (i * 7919) % kRecords);
  key.resize(20, ' ');
  return key;
}

// The table's name without extension, written once per run.
const std::string& Table() {
  static std::string base;
  if (!base.empty()) return base;
  static testing::FreshContext context;
  std::string folder = "/tmp/kv_paradox_bench_XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  std::atexit([] { std::filesystem::remove_all(std::filesystem::path(base).parent_path()); });
  base = folder + "/PARCELY";
  testing::WriteParadoxTable(base + ".DB", kParadoxVersion35,
                             {{"KLIC", kParadoxAlpha, 20}, {"NAZEV", kParadoxAlpha, 24},
                              {"PLOCHA", kParadoxNumber, 8}, {"DATUM", kParadoxDate, 4}});
  TParadoxFile f;
  f.name = base + ".DB";
  if (OpenParadoxTable(f) != 0) std::abort();
  for (int i = 0; i < kRecords; ++i) {
    TParadoxRecordPos pos;
    if (AppendParadoxRecord(f, pos) != TParadoxResult::kOk) std::abort();
    TParadoxField c;
    FirstParadoxField(f, c);
    WriteParadoxValue(f, pos, c, Key(i));
    NextParadoxField(f, c);
    WriteParadoxValue(f, pos, c, "Parcela " + std::to_string(i));
    NextParadoxField(f, c);
    WriteParadoxValue(f, pos, c, std::to_string(i) + ".25");
    NextParadoxField(f, c);
    WriteParadoxValue(f, pos, c, std::to_string(1 + i % 28) + "." + std::to_string(1 + i % 12) + ".2005");
  }
  CloseParadoxTable(f);
  return base;
}

void IndexRebuild(benchmark::State& state) {
  TParadoxTable t;
  SetParadoxFileNames(t, Table());
  bool built = false;
  if (OpenParadoxWithIndex(t, "", 255, built) != kParadoxDone) state.SkipWithError("the table did not open");
  for (auto _ : state) {
    if (!RebuildIndex(t)) state.SkipWithError("the rebuild failed");
  }
  CloseParadoxWithIndex(t);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(IndexRebuild)->Unit(benchmark::kMillisecond);

void KeyedReads(benchmark::State& state) {
  const std::string& base = Table();
  // The table and index just written (or rebuilt by the benchmark before) are read afresh on every
  // read until they have rested for the timestamp grain: time the reads of a table at rest.
  std::string value;
  static const bool rested = [&] {
    std::int16_t record = 0;
    ReadParadoxFieldByKey(base, "", value, "PLOCHA", Key(0), record);  // builds the index if missing
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    return true;
  }();
  benchmark::DoNotOptimize(rested);
  for (auto _ : state) {
    for (int i = 0; i < kReads; ++i) {
      std::int16_t record = 0;
      // Reached one field back: "PLOCHA" reads the name.
      if (ReadParadoxFieldByKey(base, "", value, "PLOCHA", Key((i * 3) % kRecords), record) != kParadoxDone) {
        state.SkipWithError("a key was not found");
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(KeyedReads)->Unit(benchmark::kMillisecond);

void SequentialRead(benchmark::State& state) {
  const std::string& base = Table();
  for (auto _ : state) {
    TParadoxFile f;
    f.name = base + ".DB";
    if (OpenParadoxTable(f, true) != 0) state.SkipWithError("the table did not open");
    TParadoxRecordPos pos;
    int n = 0;
    for (bool more = FirstParadoxRecord(f, pos); more; more = NextParadoxRecord(f, pos), ++n) {
      TParadoxField c;
      bool field = FirstParadoxField(f, c);
      for (int i = 0; field && i < f.fieldCount; ++i, field = NextParadoxField(f, c)) {
        TParadoxRecordPos at = pos;
        benchmark::DoNotOptimize(ReadParadoxValue(f, at, c, 255));
      }
    }
    CloseParadoxTable(f);
    if (n != kRecords) state.SkipWithError("records missing");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond);

void PxlibSequentialRead(benchmark::State& state) {
  const std::string path = Table() + ".DB";
  for (auto _ : state) {
    if (PxlibReadAllRecords(path.c_str()) != kRecords) state.SkipWithError("pxlib did not read the table");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(PxlibSequentialRead)->Unit(benchmark::kMillisecond);

}  // namespace
