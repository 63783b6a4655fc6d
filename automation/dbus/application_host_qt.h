#pragma once
// The application object's window members served by the program's main window: its placement and
// state, its tool windows through their View items, its icon bars through the items of the "Ikony"
// submenu, and its close, which is queued so that the client's call is answered first.
#include <memory>

#include "automation/objects/application_host.h"

namespace kv {

class TDlgKavrel32Main;

// Installs the host over the window for as long as the returned object lives.
class TMainWindowHostInstall {
 public:
  explicit TMainWindowHostInstall(TDlgKavrel32Main& window);
  ~TMainWindowHostInstall();
  TMainWindowHostInstall(const TMainWindowHostInstall&) = delete;
  TMainWindowHostInstall& operator=(const TMainWindowHostInstall&) = delete;
  TApplicationHost& Host() { return *host_; }

 private:
  std::unique_ptr<TApplicationHost> host_;
  TApplicationHost* before_ = nullptr;
};

}  // namespace kv
