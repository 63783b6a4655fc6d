#include "platform/platform_services.h"

#include "platform/file_dialog.h"
#include "platform/recent_documents.h"
#include "platform/run_file.h"
#include "platform/sound.h"

namespace kv::platform {

struct TPlatformServices::TParts {
  std::unique_ptr<TFileDialog> fileDialog;
  std::unique_ptr<TFileRunner> fileRunner = MakeQtFileRunner();
  std::unique_ptr<TSoundPlayer> soundPlayer = MakeQtSoundPlayer();
  std::unique_ptr<TRecentDocuments> recentDocuments = MakeXbelRecentDocuments();
};

TPlatformServices::TPlatformServices(QWidget* owner, bool forms) : parts_(std::make_unique<TParts>()) {
  if (forms) {
    parts_->fileDialog = MakeQtFileDialog(owner);
    InstallFileDialog(parts_->fileDialog.get());
  }
  InstallFileRunner(parts_->fileRunner.get());
  InstallSoundPlayer(parts_->soundPlayer.get());
  InstallRecentDocuments(parts_->recentDocuments.get());
}

TPlatformServices::~TPlatformServices() {
  InstallFileDialog(nullptr);
  InstallFileRunner(nullptr);
  InstallSoundPlayer(nullptr);
  InstallRecentDocuments(nullptr);
}

}  // namespace kv::platform
