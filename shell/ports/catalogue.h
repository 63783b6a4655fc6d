#pragma once
// What the main window asks of the component catalogue: its hidden menu's browser and editor items.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TComponentBrowserMenuPort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TComponentBrowserMenuPort() = default;
  // The item's tag: 1 windows, 2 doors, 3 window jambs, 4 door jambs, 5 walls. The browser is
  // shown modally for looking and upkeep; what it chooses is not taken into the drawing.
  virtual void OpenComponentBrowser(int tag) = 0;
  // The parametric symbol editor of windows (1) and doors (2) on the catalogue's working folder.
  virtual void EditWindowDoorSymbol(int kind) = 0;
  // The 2D component editor's edit cycle of a kind (0 window, 1 door, 2 jamb, 3 wall) on the
  // catalogue's working folder.
  virtual void RunComponentEditor(int kind) = 0;
};

// The default shows nothing.
template <>
TComponentBrowserMenuPort& DefaultPort<TComponentBrowserMenuPort>();
inline TComponentBrowserMenuPort& ComponentBrowserMenuPort() { return Port<TComponentBrowserMenuPort>(); }
inline void InstallComponentBrowserMenuPort(TComponentBrowserMenuPort* port) { InstallPort(port); }

void ListShellCataloguePorts(TPortList& list);

}  // namespace kv
