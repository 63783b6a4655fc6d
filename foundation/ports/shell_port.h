#pragma once
// What the foundation asks of the application shell: the text console window, which is saved and
// hidden while an outside program runs.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TShellPort() = default;
  virtual void ShowCrtWindow(bool bringToFront) = 0;
  virtual void HideCrtWindow() = 0;
  virtual void PushCrtScreen() = 0;
  virtual void PopCrtScreen() = 0;
  virtual void SaveCrtState() = 0;
  virtual void RestoreCrtState() = 0;
};

template <>
TShellPort& DefaultPort<TShellPort>();
inline TShellPort& ShellPort() { return Port<TShellPort>(); }
inline void InstallShellPort(TShellPort* port) { InstallPort(port); }

}  // namespace kv
