#pragma once
// What the engine asks of the main window's context icon bar: show the icon set that goes with the
// running command. The shell installs its implementation when the main window exists; until then
// (and in tests) a silent default that has no icon bar, or a fake, stands in.
#include <cstdint>
#include <string_view>
#include "foundation/core/port.h"

namespace kv {

class TIconBarPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TIconBarPort() = default;
  // Shows the icon set named in record `record` (counted from 1) of the icon-menu file `fileName`
  // (OEM, in the path table's form). False when the context icon bar is off or the file cannot be
  // read; the bar then stays as it is.
  virtual bool SwitchIconMenu(std::string_view fileName, std::int16_t record, int flag) = 0;
};

template <>
TIconBarPort& DefaultPort<TIconBarPort>();
inline TIconBarPort& IconBarPort() { return Port<TIconBarPort>(); }
// nullptr restores the silent default.
inline void InstallIconBarPort(TIconBarPort* port) { InstallPort(port); }

}  // namespace kv
