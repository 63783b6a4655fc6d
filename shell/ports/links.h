#pragma once
// What the main window asks of the program links: the items they add to its menus. Each item has a
// menu path and acts only while the event gate waits for input; whether it shows at all is asked
// once, when the window is made (the O2C export only when its module can write O2C files).
#include <array>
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

void ListShellLinkPorts(TPortList& list);

}  // namespace kv
