// Saving drawings of 1 and 16 MiB: the pause the main thread takes for a background save (the
// store flushed after one edit and the work file copied to its snapshot), and the commit the save
// thread runs (the snapshot written beside the in-use file, read back, the backup linked, renamed
// over the in-use name, every piece written through to the disk).
// Run a release build: build/release/bin/save_bench
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "files/drawing_file_names.h"
#include "files/save_thread.h"
#include "foundation/files/file_dos.h"

namespace kv {
namespace {

// Fills the drawing store until it holds `blocks` blocks.
bool GrowStore(TRecordStore& store, int blocks) {
  TEntityAddress address;
  std::uint8_t* pointer = nullptr;
  while (store.BlockCount < blocks) {
    if (!AllocRecordSlot(store, address, pointer)) return false;
    pointer[4] = static_cast<std::uint8_t>(store.BlockCount);
  }
  return FlushRecordStores();
}

// One edit: a page of the store dirty again.
void EditStore(TRecordStore& store) {
  TEntityAddress address;
  std::uint8_t* pointer = nullptr;
  if (AllocRecordSlot(store, address, pointer)) FreeRecordSlot(store, address);
}

void BM_SnapshotPause(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0)) * 256;
  testing::TStoreFixture f;
  if (!GrowStore(f.Store(), blocks)) {
    state.SkipWithError("the store cannot grow");
    return;
  }
  const std::string snapshot = OemNameToSystem(SnapshotFileNameFor(f.FileName()));
  for (auto _ : state) {
    EditStore(f.Store());
    benchmark::DoNotOptimize(SnapshotWorkFile());
    state.PauseTiming();
    std::filesystem::remove(snapshot);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blocks) * kBlockSize);
}
BENCHMARK(BM_SnapshotPause)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_Commit(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0)) * 256;
  testing::TStoreFixture f;
  if (!GrowStore(f.Store(), blocks)) {
    state.SkipWithError("the store cannot grow");
    return;
  }
  const std::string snapshot = f.Folder().Path("plan.TMP");
  std::filesystem::copy_file(f.FileName(), snapshot);
  std::filesystem::copy_file(f.FileName(), f.Folder().Path("plan.vx$"));
  TSaveWrite write;
  write.target = f.Folder().Path("plan.vx$");
  write.backup = f.Folder().Path("plan.BAK");
  write.backupStage = f.Folder().Path("plan.~AK");
  for (auto _ : state) {
    if (WriteFileSafelyFrom(snapshot, write).code != 0) {
      state.SkipWithError("the commit failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blocks) * kBlockSize);
}
BENCHMARK(BM_Commit)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
