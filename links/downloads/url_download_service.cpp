/*
 * Starts downloads for two ports and keeps each thread object alive until its end has been
 * reported. Both services go through one function, which checks the address, hands the thread to a
 * shared list and starts it. When the transfer ends, a handler on the main thread either reports
 * an unusable file or calls the caller's done. The thread is taken off the list by a further
 * queued call.
 */
#include "links/downloads/url_download_service.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/file_dos.h"
#include "foundation/ports/shell.h"
#include "links/downloads/fetched_file_check.h"
#include "links/downloads/inet_download_thread.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/desktop/main_thread_calls.h"

namespace kv {

namespace {
namespace url_download_service {

constexpr std::string_view kDownloadCaption = "Kavrel";

// Threads under way, touched on the main thread only.
std::vector<std::unique_ptr<TamInetDownloadThread>>& RunningDownloads() {
  static std::vector<std::unique_ptr<TamInetDownloadThread>> running;
  return running;
}

bool StartCheckedDownload(std::string_view url, std::string_view target, std::function<void()> done) {
  auto thread = std::make_unique<TamInetDownloadThread>();
  // The new thread object is dropped here, so a refused address never leads to done being called.
  if (!thread->SetSource(url)) return false;
  thread->TargetFileName = OemNameToSystem(target);
  thread->OnTerminate = [done = std::move(done)](TamInetDownloadThread& ended) {
    // The users test whether the file exists; one that is there but is no store of its kind is
    // not theirs to open.
    const std::string& file = ended.TargetFileName;
    // Only a transfer that succeeded is checked. After a failed one done still runs, and the
    // caller finds either no file or the old one. An unusable file stays on disk; just the call to
    // done is withheld.
    if (ended.ErrorText.empty() && platform::FileExists(file) && !FetchedFileUsable(file, file)) {
      MessageBoxPort().ShowMessageBox(
          platform::Utf8ToAnsi("Stažený soubor \"" + ended.Source() + "\" není platný výkres ani symbol."),
          kDownloadCaption, kMbOk | kMbIconError);
    } else if (done) {
      done();
    }
    // Freed once this handler has returned.
    TamInetDownloadThread* gone = &ended;
    // Erasing the entry now would destroy the thread object, and this handler with it, while the
    // handler is still running.
    platform::PostToMainThread([gone] {
      auto& running = RunningDownloads();
      running.erase(std::remove_if(running.begin(), running.end(), [gone](const auto& t) { return t.get() == gone; }),
                    running.end());
    });
  };
  // Listed before it starts, so the list already owns the thread when its end is reported.
  RunningDownloads().push_back(std::move(thread));
  RunningDownloads().back()->Resume();
  return true;
}

}  // namespace url_download_service
}  // namespace

bool TLinkUrlDownload::StartDownload(std::string_view url, std::string_view target, std::function<void()> done) {
  return url_download_service::StartCheckedDownload(url, target, std::move(done));
}

bool TLinkCatalogueDownload::StartDownload(std::string_view url, std::string_view target,
                                           std::function<void()> done) {
  return url_download_service::StartCheckedDownload(url, target, std::move(done));
}

TLinkUrlDownload& LinkUrlDownload() {
  static TLinkUrlDownload service;
  return service;
}

TLinkCatalogueDownload& LinkCatalogueDownload() {
  static TLinkCatalogueDownload service;
  return service;
}

}  // namespace kv
