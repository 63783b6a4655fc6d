#pragma once
// What the foundation asks of the command engine: its ports, each naming its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What long operations of every subsystem (database walks, undo, the integrity check) ask of the
// input: whether the user wants to stop, whether a key was pressed, and one key. The event gate of
// the command engine installs its implementation; until then (and in tests) a silent default
// answers: no break, no key.
// CheckBreak answers: go on, skip the rest of the current item (End), stop (Del or a cursor key).
inline constexpr int kBreakNone = 0;
inline constexpr int kBreakSkip = 1;
inline constexpr int kBreakStop = -1;

class TBreakPort {
 public:
  static constexpr std::string_view kImplementer = "engine";
  virtual ~TBreakPort() = default;
  // Looks at the keys typed meanwhile, queueing them for later: kBreakNone, kBreakSkip or
  // kBreakStop.
  virtual int CheckBreak() = 0;
  // How many polls a long walk may let pass between two calls of CheckBreak: one (every poll asks)
  // unless the implementation paces itself in time, so that a walk of small steps need not pay a
  // call (and a clock read) for each of them.
  virtual int PollStride() { return 1; }
  // A key was pressed (it is consumed) or one is waiting in the key buffer.
  virtual bool KeyPressed() = 0;
  // Waits for one key and returns its code; 0 when none can come.
  virtual std::int16_t ReadKey() = 0;
};

template <>
TBreakPort& DefaultPort<TBreakPort>();
inline TBreakPort& BreakPort() { return Port<TBreakPort>(); }
// nullptr restores the silent default.
inline void InstallBreakPort(TBreakPort* port) { InstallPort(port); }

}  // namespace kv
