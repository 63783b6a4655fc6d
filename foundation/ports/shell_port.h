#pragma once
// What the foundation asks of the application shell: the text console window, which is saved and
// hidden while an outside program runs.
namespace kv {

class TShellPort {
 public:
  virtual ~TShellPort() = default;
  virtual void ShowCrtWindow(bool bringToFront) = 0;
  virtual void HideCrtWindow() = 0;
  virtual void PushCrtScreen() = 0;
  virtual void PopCrtScreen() = 0;
  virtual void SaveCrtState() = 0;
  virtual void RestoreCrtState() = 0;
};

TShellPort& ShellPort();
void InstallShellPort(TShellPort* port);

}  // namespace kv
