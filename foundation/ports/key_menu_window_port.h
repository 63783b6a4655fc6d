#pragma once
// What the function-key menu (foundation/key_menu.h) asks of its window: to be repainted. The
// window reads the menu state (KeyMenuState), draws the keys marked dirty as the update switch
// allows, and then calls MarkKeyMenuPainted. The shell installs its implementation when the tool
// window exists; until then (and in tests) a silent default or a fake stands in.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TKeyMenuWindowPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TKeyMenuWindowPort() = default;
  virtual void RepaintKeyMenu() = 0;
};

template <>
TKeyMenuWindowPort& DefaultPort<TKeyMenuWindowPort>();
inline TKeyMenuWindowPort& KeyMenuWindowPort() { return Port<TKeyMenuWindowPort>(); }
// nullptr restores the silent default.
inline void InstallKeyMenuWindowPort(TKeyMenuWindowPort* port) { InstallPort(port); }

}  // namespace kv
