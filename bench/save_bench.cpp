// Saving drawings of 1 and 16 MiB: the pause the main thread takes for a background save (the
// store flushed after one edit and the work file copied to its snapshot), and the commit the save
// thread runs (the snapshot written beside the in-use file, read back, the backup linked, renamed
// over the in-use name, every piece written through to the disk).
// And the file manager's copy of a 16 MiB drawing (a new file written through and renamed over the
// target), timed beside coreutils' cp of the same file followed by sync ("cp_sync_ms"); the goal is
// to be faster.
// Run a release build: build/release/bin/save_bench
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "files/drawing_file_names.h"
#include "files/file_manager.h"
#include "files/save_thread.h"
#include "foundation/files/file_dos.h"
#include "platform/testing/temp_folder.h"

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


void BM_FileManagerCopy(benchmark::State& state) {
  testing::TTempFolder folder{"kv_copy_bench"};
  const std::string source = folder.Path("A.VX6");
  const std::string target = folder.Path("B.VX6");
  {
    std::ofstream out(source, std::ios::binary);
    std::string block(4096, '\0');
    for (int i = 0; i < 4096; ++i) {
      block[0] = static_cast<char>(i);
      out << block;
    }
  }
  for (auto _ : state) {
    if (CopyFileWithCheck(source, target) != 0) {
      state.SkipWithError("the copy failed");
      return;
    }
  }
  // The same file copied by cp and written to the disk by sync, as often as the copy above ran.
  const std::string command = "cp " + source + " " + folder.Path("C.VX6") + " && sync";
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < state.iterations(); ++i)
    if (std::system(command.c_str()) != 0) return;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["cp_sync_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FileManagerCopy)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace kv
