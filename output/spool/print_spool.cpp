/*
 * Queues print files and sends them to their ports one at a time on a worker thread.
 * RegisterSpoolFile names and queues a file, the caller writes it, and SpoolFileComplete marks it
 * ready and starts the next job if none is running. The thread sends the file in blocks, deletes
 * it and posts SpoolThreadTerminated to the main thread, which starts the next job. The queue and
 * the busy flag live in the context and are not touched by the worker, so they need no lock.
 */
#include "output/spool/print_spool.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"
#include "platform/desktop/main_thread_calls.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {

constexpr int kPathSwapKeyword = 61;
constexpr int kBlockKeywords[3] = {134, 135, 136};  // PLOT1BLOCKS .. PLOT3BLOCKS
constexpr int kBlockBytes = 128;
constexpr int kMaxBlocks = 64;
constexpr int kProgramNameText = 1000;

// busy holds from the start of a job until its end is handled on the main thread, not just until
// the thread stops. The thread object is kept after that so Aborted can still be asked.
struct TSpoolState {
  std::deque<AList> queue;
  bool busy = false;
  int counter = 1;
  std::unique_ptr<TPrinterThread> thread;  // the last thread started
  ~TSpoolState() {
    // A context thrown away while a job is sent: the job ends first, so that it reads nothing gone.
    if (thread) {
      thread->Terminate();
      thread->Wait();
    }
  }
};

TSpoolState& SpoolState() { return Ctx().State<TSpoolState>(); }

// The block count of the port from the device configuration: 2 when missing or unreadable,
// else clamped to 1..64.
int SpoolBlockCount(int port) {
  // Ports outside 0..2 use the nearest keyword, so port 5 reads PLOT3BLOCKS.
  const int keyword = kBlockKeywords[std::clamp(port, 0, 2)];
  std::int16_t value = 0;
  if (ReadConfigInt(ConfigKeyword(keyword).View(), value) != 0) return 2;
  return std::clamp<int>(value, 1, kMaxBlocks);
}

}  // namespace

TPrinterThread::TPrinterThread(int port, std::string fileName, std::string jobName, int blocks)
    : port_(static_cast<std::int16_t>(port)),
      fileName_(std::move(fileName)),
      jobName_(std::move(jobName)),
      blocks_(std::clamp(blocks, 1, kMaxBlocks)) {}

// Destroying a std::thread that is still joinable ends the program, so the join comes first.
TPrinterThread::~TPrinterThread() { Wait(); }

// The thread works on this object, which must stay at its address until Wait returns.
void TPrinterThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TPrinterThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TPrinterThread::Execute() {
  platform::TPrintLibrary& library = platform::PrintLibrary();
  const int status = library.pr_open(port_, jobName_);
  const platform::THandle file =
      platform::OpenFile(fileName_, platform::kAccessRead, 0, platform::TDisposition::kOpenExisting);
  // A failed opening drops only this job: aborted_ is not set here, so the queue goes on
  // afterwards.
  if (status != 0 || file == platform::kInvalidHandle) {
    library.pr_abort();
  } else {
    const std::int64_t blockSize = static_cast<std::int64_t>(blocks_) * kBlockBytes;
    std::vector<std::uint8_t> buffer(blockSize);
    for (;;) {
      std::int64_t got = platform::ReadFile(file, buffer.data(), blockSize);
      if (got < 0) got = 0;
      // Sent before the end is tested: with 2 blocks (256 bytes) a file of 512 bytes goes out as
      // 256, 256 and a last call with 0 bytes. A read error counts as 0 bytes and ends the job the
      // same way.
      library.pr_sendC(buffer.data(), static_cast<std::int32_t>(got), static_cast<std::uint8_t>(port_));
      if (terminated_) {
        library.pr_abort();
        aborted_ = true;
        break;
      }
      if (got < blockSize) break;
    }
  }
  if (file != platform::kInvalidHandle) platform::CloseFile(file);
  library.pr_close();
  platform::DeleteFile(fileName_);
  // Posted, not called, because the handler joins this thread and a thread cannot join itself.
  platform::PostToMainThread([] { SpoolThreadTerminated(); });
}

int RegisterSpoolFile(int port, std::string& fileName) {
  TSpoolState& state = SpoolState();
  std::string folder = ReadConfigPath(ConfigKeyword(kPathSwapKeyword).View());
  // Without a configured folder the spool files go to the temporary folder, never beside the program.
  if (folder.empty()) folder = GetPath(kPathSlotTemp);
  // The name is appended as it is, so the folder must end with its separator.
  fileName = folder + "print" + std::to_string(state.counter) + ".tmp";
  ++state.counter;
  AList entry;
  entry.port = port;
  entry.fileName = fileName;
  entry.jobName = LoadResourceText(kProgramNameText) + " - " + Sys().drawingName.Str() + ".VX6";
  state.queue.push_back(std::move(entry));
  // A running job skips the port test. The entry is queued before the test, so after a non-zero
  // answer it stays until AbandonSpoolFile removes it.
  if (state.busy) return 0;
  return platform::PrintLibrary().pr_open(port, "TestPorts");
}

platform::THandle CreateSpoolFile(std::string_view fileName) {
  return platform::OpenFile(fileName, platform::kAccessRead | platform::kAccessWrite, 0,
                            platform::TDisposition::kCreateNew);
}

void SpoolFileComplete() {
  TSpoolState& state = SpoolState();
  // Marks the newest entry, so a file must be completed before the next one is registered.
  if (!state.queue.empty()) state.queue.back().ready = 1;
  StartNextSpoolJob();
}

void AbandonSpoolFile(std::string_view fileName) {
  TSpoolState& state = SpoolState();
  const auto found = std::find_if(state.queue.rbegin(), state.queue.rend(),
                                  [&](const AList& entry) { return entry.fileName == fileName; });
  if (found == state.queue.rend()) return;
  state.queue.erase(std::next(found).base());
  platform::DeleteFile(fileName);
  // Removing an unfinished front entry can free a ready one behind it.
  StartNextSpoolJob();
}

void StartNextSpoolJob() {
  TSpoolState& state = SpoolState();
  if (state.busy || state.queue.empty() || !state.queue.front().ready) return;
  state.busy = true;
  const AList entry = std::move(state.queue.front());
  state.queue.pop_front();
  // The last thread's end was handled before busy fell: collecting it here waits for nothing.
  if (state.thread) state.thread->Wait();
  state.thread = std::make_unique<TPrinterThread>(entry.port, entry.fileName, entry.jobName, SpoolBlockCount(entry.port));
  state.thread->Start();
}

void SpoolThreadTerminated() {
  TSpoolState& state = SpoolState();
  if (!state.busy) return;
  if (state.thread) state.thread->Wait();
  state.busy = false;
  // With nothing waiting and the sent file deleted, the names can start again at print1.tmp.
  if (state.queue.empty()) {
    state.counter = 1;
  } else if (state.thread && state.thread->Aborted()) {
    for (const AList& entry : state.queue) platform::DeleteFile(entry.fileName);
    state.queue.clear();
  } else {
    StartNextSpoolJob();
  }
}

void SpoolWriteNothing() {}

bool SpoolBusy() { return SpoolState().busy; }
int SpoolCounter() { return SpoolState().counter; }
// Leaves out the job being sent, which left the queue when it started.
std::size_t SpoolQueueLength() { return SpoolState().queue.size(); }

void StopPrinting() {
  TSpoolState& state = SpoolState();
  if (!state.busy || !state.thread) return;
  state.thread->Terminate();
  state.thread->Wait();
  // The thread's last act queued its end for the main thread: handle it now.
  platform::RunMainThreadCalls();
}

}  // namespace kv
