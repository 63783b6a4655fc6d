#pragma once
// The print spool: plots for the print library's ports are written into spool files while the
// drawing is plotted, queued here, and sent one after the other by a printer thread, so that the
// user goes on working meanwhile. Each sent file is deleted.
//
// The queue, SpoolBusy and SpoolCounter belong to the main thread: registration, completion and
// abandoning come from the plot stream, and the thread's end comes back to the main thread
// through platform/main_thread_calls. The thread reads only its own fields and its spool file,
// and the termination request is the one signal it gets while it runs.
//
// A job goes: registered (not ready) → written → complete (ready) → sent by the thread → its
// file deleted. A job whose begin failed after its registration is abandoned: its entry and file
// go, so that it never holds up the jobs behind it.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/files/files.h"

namespace kv {

struct AList {
  std::int32_t port = 0;  // print-library port 0 to 2
  std::string fileName;
  std::string jobName;
  std::uint8_t ready = 0;
};

class TPrinterThread {
 public:
  TPrinterThread(int port, std::string fileName, std::string jobName, int blocks);
  ~TPrinterThread();
  TPrinterThread(const TPrinterThread&) = delete;
  TPrinterThread& operator=(const TPrinterThread&) = delete;

  void Start();
  void Terminate() { terminated_ = true; }
  // Waits for the thread's end (no-op once collected).
  void Wait();
  bool Aborted() const { return aborted_; }

 private:
  void Execute();

  std::int16_t port_;
  std::string fileName_;
  std::string jobName_;
  int blocks_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> aborted_{false};
  std::thread thread_;
};

// Names the next spool file (the folder of PATHSWP + "print<n>.tmp") into fileName, appends its
// entry and answers the port test: 0 while a thread sends, else pr_open(port, "TestPorts").
int RegisterSpoolFile(int port, std::string& fileName);
// Creates a registered spool file as a new file (never an existing name, never through a link);
// kInvalidHandle when it cannot.
platform::THandle CreateSpoolFile(std::string_view fileName);
// The last entry is written: it becomes ready and the next job starts when it can.
void SpoolFileComplete();
// A registered job that will never be written: its entry goes and its file is deleted.
void AbandonSpoolFile(std::string_view fileName);
void StartNextSpoolJob();
// A thread has ended (run on the main thread).
void SpoolThreadTerminated();
// Output for a print-library port is not written directly.
void SpoolWriteNothing();

bool SpoolBusy();
int SpoolCounter();
std::size_t SpoolQueueLength();
// The close question's yes: the running job is aborted and every queued file deleted; returns
// once the thread has ended and its end was handled.
void StopPrinting();

}  // namespace kv
