#include "links/downloads/url_download_service.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/file_dos.h"
#include "links/downloads/inet_download_thread.h"
#include "platform/main_thread_calls.h"

namespace kv {

namespace {

// Threads under way, touched on the main thread only.
std::vector<std::unique_ptr<TamInetDownloadThread>>& RunningDownloads() {
  static std::vector<std::unique_ptr<TamInetDownloadThread>> running;
  return running;
}

}  // namespace

bool TLinkUrlDownload::StartDownload(std::string_view url, std::string_view target, std::function<void()> done) {
  auto thread = std::make_unique<TamInetDownloadThread>();
  if (!thread->SetSource(url)) return false;
  thread->TargetFileName = OemNameToSystem(target);
  thread->OnTerminate = [done = std::move(done)](TamInetDownloadThread& ended) {
    if (done) done();
    // Freed once this handler has returned.
    TamInetDownloadThread* gone = &ended;
    platform::PostToMainThread([gone] {
      auto& running = RunningDownloads();
      running.erase(std::remove_if(running.begin(), running.end(), [gone](const auto& t) { return t.get() == gone; }),
                    running.end());
    });
  };
  RunningDownloads().push_back(std::move(thread));
  RunningDownloads().back()->Resume();
  return true;
}

TLinkUrlDownload& LinkUrlDownload() {
  static TLinkUrlDownload service;
  return service;
}

}  // namespace kv
