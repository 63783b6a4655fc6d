#pragma once
// What the main window asks of the program links: the items they add to its menus. Each item has a
// menu path and acts only while the event gate waits for input; whether it shows at all is asked
// once, when the window is made (the O2C export only when its module can write O2C files).
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

struct TLinkMenuItem {
  std::string_view item;                    // the action's object name
  std::array<std::string_view, 3> path{};   // menu, submenu or the caption, caption (or empty)
};

class TLinkMenuPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TLinkMenuPort() = default;
  virtual std::span<const TLinkMenuItem> LinkMenuItems() = 0;
  virtual bool LinkMenuItemShown(std::string_view item) = 0;
  virtual void RunLinkMenuItem(std::string_view item) = 0;
};

// The default has no items.
template <>
TLinkMenuPort& DefaultPort<TLinkMenuPort>();
inline TLinkMenuPort& LinkMenuPort() { return Port<TLinkMenuPort>(); }

// What the shell and the texts tell the handwriting-recognition process: the start with the main
// window, which windows take input, the command line's text input, minimise and restore, text
// entry and the application's activation; and its "shown" answers, which the main window's item
// and the switch follow. The default has no process: nothing is started or sent.
class TRecognizerPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TRecognizerPort() = default;
  // Starts the process when it is installed; false when the link is not in use.
  virtual bool StartRecognition(std::int64_t mainWindow) = 0;
  virtual void StopRecognition() = 0;
  // Code 1: the command line's text input starts (0) or ends (1).
  virtual void CommandLineInput(bool ended) = 0;
  // Code 4: hide (the main window was minimised) or show again.
  virtual void HideRecognition(bool hide) = 0;
  // Code 5: text entry in the drawing starts or ends.
  virtual void TextEntry(bool started) = 0;
  // Code 6: the application was activated or deactivated.
  virtual void ApplicationActive(bool active) = 0;
  virtual void SetShownListener(std::function<void(bool)> listener) = 0;
};

template <>
TRecognizerPort& DefaultPort<TRecognizerPort>();
inline TRecognizerPort& RecognizerPort() { return Port<TRecognizerPort>(); }

void ListShellLinkPorts(TPortList& list);

}  // namespace kv
