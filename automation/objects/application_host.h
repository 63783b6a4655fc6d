#pragma once
// What the application object asks of the main window: its placement, state and enabled state,
// its tool windows by their View items, its icon bars by the captions of the "Ikony" items, and its
// close. The program's main window serves it (automation/dbus/application_host_qt.cpp); tests put a
// recording twin in its place. Without a window (a headless run) nothing is shown or changed and
// reads answer a normal window of size 0.
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct TMainWindowBox {
  std::int16_t top = 0, left = 0, height = 0, width = 0;
};

// Window states as clients number them.
inline constexpr std::int16_t kWindowNormal = 1;
inline constexpr std::int16_t kWindowMinimised = 2;
inline constexpr std::int16_t kWindowMaximised = 3;

class TApplicationHost {
 public:
  virtual ~TApplicationHost() = default;
  virtual void Restore() {}
  virtual void Minimise() {}
  virtual void BringToFront() {}
  virtual std::int16_t WindowState() { return kWindowNormal; }
  virtual void SetWindowState(std::int16_t) {}
  virtual TMainWindowBox WindowBox() { return {}; }
  virtual void SetWindowBox(const TMainWindowBox&) {}
  virtual std::int32_t WindowHandle() { return 0; }
  virtual void SetWindowEnabled(bool) {}
  // Asks the window to close: its close query decides, after this call has returned.
  virtual void CloseWindow() {}

  // Tool windows by component name ("KVDBContextIcons"): the View item's click (visibility and
  // check mark flip together), the window's visibility, and both set at once.
  virtual void ClickToolWindowItem(const std::string&) {}
  virtual bool ToolWindowVisible(const std::string&) { return false; }
  virtual void SetToolWindowVisible(const std::string&, bool) {}

  // The items of the icon-bar submenu in menu order: their captions (OEM) and check marks; a click
  // flips the check and shows or hides the bar.
  virtual std::vector<std::string> IconBarCaptions() { return {}; }
  virtual bool IconBarChecked(int) { return false; }
  virtual void ClickIconBarItem(int) {}
};

// The host in use; a quiet one until one is installed. Installing answers the one it replaced
// (nullptr puts the quiet one back).
TApplicationHost& ApplicationHost();
TApplicationHost* InstallApplicationHost(TApplicationHost* host);

// The tool windows clients number 1 to 7 by their component names; empty for another number.
std::string ToolWindowName(std::int16_t which);

}  // namespace kv
