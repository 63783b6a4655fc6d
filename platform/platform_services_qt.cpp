/*
 * Makes the desktop's services, owns them in TParts and hands plain pointers to the layer's
 * install calls. The destructor's body replaces those pointers with null before parts_ frees the
 * objects, so the layer is not left pointing at a freed service. The HTTP fetch differs: ownership
 * passes through SetHttpFetch, and the fetch it replaced is kept for the end.
 */
#include "platform/platform_services.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/desktop/clipboard.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/network/http_fetch.h"
#include "platform/pictures/picture_files.h"
#include "platform/desktop/main_thread_calls.h"
#include "platform/devices/print_library.h"
#include "platform/desktop/recent_documents.h"
#include "platform/system/run_file.h"
#include "platform/devices/sound.h"

namespace kv::platform {

struct TPlatformServices::TParts {
  std::unique_ptr<TFileDialog> fileDialog;
  std::unique_ptr<TFileRunner> fileRunner = MakeQtFileRunner();
  std::unique_ptr<TSoundPlayer> soundPlayer = MakeQtSoundPlayer();
  std::unique_ptr<TRecentDocuments> recentDocuments = MakeXbelRecentDocuments();
  std::unique_ptr<TPrintLibrary> printLibrary = MakeQtPrintLibrary();
  std::unique_ptr<TClipboard> clipboard = MakeQtClipboard();
  std::unique_ptr<TPictureReader> pictureReader = MakeQtPictureReader();
  // Holds the fetch that was in force before the constructor ran, until the destructor returns it.
  std::unique_ptr<THttpFetch> replacedFetch;
};

TPlatformServices::TPlatformServices(QWidget* owner, bool forms) : parts_(std::make_unique<TParts>()) {
  // Without forms fileDialog stays null and the dialog already installed is left in place.
  if (forms) {
    parts_->fileDialog = MakeQtFileDialog(owner);
    InstallFileDialog(parts_->fileDialog.get());
  }
  InstallFileRunner(parts_->fileRunner.get());
  InstallSoundPlayer(parts_->soundPlayer.get());
  InstallRecentDocuments(parts_->recentDocuments.get());
  InstallPrintLibrary(parts_->printLibrary.get());
  InstallClipboard(parts_->clipboard.get());
  InstallPictureReader(parts_->pictureReader.get());
  parts_->replacedFetch = SetHttpFetch(MakeQtHttpFetch());
  // A worker's call runs when the event loop next comes round, on the application's thread.
  SetMainThreadWake([] {
    // With no application object there is no event loop to post to, so the wake does nothing.
    if (QCoreApplication* application = QCoreApplication::instance())
      QMetaObject::invokeMethod(application, [] { RunMainThreadCalls(); }, Qt::QueuedConnection);
  });
}

TPlatformServices::~TPlatformServices() {
  InstallFileDialog(nullptr);
  InstallFileRunner(nullptr);
  InstallSoundPlayer(nullptr);
  InstallRecentDocuments(nullptr);
  InstallPrintLibrary(nullptr);
  InstallClipboard(nullptr);
  InstallPictureReader(nullptr);
  SetHttpFetch(std::move(parts_->replacedFetch));
  SetMainThreadWake(nullptr);
}

}  // namespace kv::platform
