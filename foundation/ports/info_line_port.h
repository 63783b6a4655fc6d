#pragma once
// What the foundation asks of the main window's info line: whether it exists yet, and the icon
// shown beside its text. The shell installs its implementation when the main window exists;
// until then (and in tests) a default without an info line or a fake stands in. The info line's
// text goes through foundation/status_port.h.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// Icon kinds of the info line.
inline constexpr int kInfoIconInfo = 0;
inline constexpr int kInfoIconWarning = 1;
inline constexpr int kInfoIconError = 2;
inline constexpr int kInfoIconBusy = 3;  // the shell's own while a drawing is saved in the background

class TInfoLinePort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TInfoLinePort() = default;
  virtual bool HasInfoLine() = 0;
  virtual void SetInfoIcon(int kind) = 0;
};

template <>
TInfoLinePort& DefaultPort<TInfoLinePort>();
inline TInfoLinePort& InfoLinePort() { return Port<TInfoLinePort>(); }
// nullptr restores the default, which has no info line.
inline void InstallInfoLinePort(TInfoLinePort* port) { InstallPort(port); }

}  // namespace kv
