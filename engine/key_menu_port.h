#pragma once
// What the engine asks of the function-key menu: to disable its keys when a command cannot be
// started for want of room on the mode stack. The default is the menu itself
// (foundation/key_menu.h); the engine's tests install a recording fake.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// Key-menu mode 0: every labelled key disabled.
inline constexpr int kKeyMenuDisabled = 0;

class TKeyMenuPort {
 public:
  static constexpr std::string_view kImplementer = "foundation";
  virtual ~TKeyMenuPort() = default;
  virtual void SetKeyMenuMode(int mode) = 0;
};

template <>
TKeyMenuPort& DefaultPort<TKeyMenuPort>();
inline TKeyMenuPort& KeyMenuPort() { return Port<TKeyMenuPort>(); }
// nullptr restores the silent default.
inline void InstallKeyMenuPort(TKeyMenuPort* port) { InstallPort(port); }

}  // namespace kv
