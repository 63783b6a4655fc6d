#pragma once
// The platform's door for the program's start: the desktop's services behind the layer's calls.
// While it lives, the file dialogs show over the main window (none unattended, where the headless
// dialog answers every one with a cancel), the icon bars' "exec" and "playsound" reach the
// desktop's file handlers and the sound output, and opened and saved-as drawings reach the
// desktop's recent documents. Its end puts the headless defaults back.
#include <memory>

class QWidget;

namespace kv::platform {

class TPlatformServices {
 public:
  TPlatformServices(QWidget* owner, bool forms);
  ~TPlatformServices();
  TPlatformServices(const TPlatformServices&) = delete;
  TPlatformServices& operator=(const TPlatformServices&) = delete;

 private:
  struct TParts;
  std::unique_ptr<TParts> parts_;
};

}  // namespace kv::platform
