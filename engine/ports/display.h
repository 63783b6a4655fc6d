#pragma once
// What the command engine asks of the display: its ports, each naming its implementer.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the gate asks of the redraw: a cursor key during CheckBreak interrupts a display-list replay
// that is under way. The display installs it; the default does nothing.
class TReplayBreakPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TReplayBreakPort() = default;
  virtual void CursorKeyDuringReplay() = 0;
};
template <>
TReplayBreakPort& DefaultPort<TReplayBreakPort>();
inline TReplayBreakPort& ReplayBreakPort() { return Port<TReplayBreakPort>(); }
inline void InstallReplayBreakPort(TReplayBreakPort* port) { InstallPort(port); }

}  // namespace kv
