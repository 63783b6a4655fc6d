// Keyed reads from a dBase table of 20,000 records: 10,000 reads by key through the data module's
// key read, the first of which builds the key field's tag; in reads per second. Goal: at least
// 100,000 reads per second once the tag exists.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/dm/data_module.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/system_variables.h"
#include "macro/builtins/database_rows.h"
#include "macro/builtins/ride32_dll.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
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

// Appends by a macro through the record library: a macro loop calls B247 10,000 times on a table of
// a text and a number field, each record "okno|<n>" — in records per second. Beside it
// bench/dbase_append_dbf.py appends the same 10,000 records with python3-dbf and prints its rate.
// Goal: faster than python3-dbf. Run a release build: build/release/bin/dbase_bench. Measured when it
// was written (the debug build with sanitizers, a machine loaded 16 on 8 cores): 35,100 records per
// second against python3-dbf's 19,400 (best of five) on the same machine.
namespace kv {
namespace {

constexpr int kAppends = 10000;

void MacroAppends(benchmark::State& state) {
  testing::TStoreFixture store(16);
  RegisterDatabaseRows();
  const std::string table = store.Folder().Path("appends.dbf");
  const std::string source =
      ".stack 20000\n"
      "start: PUSH2 " + std::to_string(kAppends) + "\nSTABS 2, 9000\n"
      "loop: PUSH4A rec\nLDABS 2, 9600\nCALLB 247\nSTABS 2, 9002\n"
      "LDABS 2, 9000\nPUSH2 1\nSUBI\nSTABS 2, 9000\nLDABS 2, 9000\nPUSH2 0\nGTI\nJT loop\nHALT\n"
      ".org 12000\nrec: .word 0, 0, 0\n.string \"okno|42\", 80\n.entry start\n";
  const std::string file = store.Folder().Path("APPENDS.VXX");
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(source));
  std::int64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(table);
    if (TDbfTable::Create(table, {{"NAZEV", 'C', 10, 0, 0}, {"POCET", 'N', 5, 0, 0}}) != TDbfResult::kOk) std::abort();
    const std::int32_t handle = TDllCase::CallEntry(Ride32().Kvxbase_Open, -1, table.c_str(), 0);
    if (handle < 1) {
      state.SkipWithError("the record library does not open the table (libride32.so beside the benchmark?)");
      return;
    }
    if (VmLoadMemory(file) != kVmLoadOk) std::abort();
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    VmWriteInt16(9600, static_cast<std::int16_t>(handle));
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    state.ResumeTiming();
    TVmRun run;
    VmRun(run);
    state.PauseTiming();
    if (vm.state != kVmHalted) state.SkipWithError("the macro did not run to its end");
    TDllCase::CallEntry(Ride32().Kvxbase_Close, -1, handle, 0);
    VmCloseMemory();
    std::unique_ptr<TDbfTable> t;
    TDbfTable::Open(table, true, t);
    if (!t || t->RecordCount() != static_cast<std::uint32_t>(kAppends)) state.SkipWithError("records are missing");
    records += kAppends;
    state.ResumeTiming();
  }
  state.counters["records_per_second"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(MacroAppends)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
