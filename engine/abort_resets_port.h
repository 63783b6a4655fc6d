#pragma once
// What an abort resets beyond the mode stack, in state that other modules keep: the rubber band
// that an unwound command may have left on, and the command level that global commands and the
// macro machine raise. The modules that own
// them install the implementation; until then (and in tests) a silent default or a fake stands in.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TAbortResetsPort {
 public:
  static constexpr std::string_view kImplementer = "engine";  // a seam kept for tests: the service is its own folder's
  virtual ~TAbortResetsPort() = default;
  // The cursor rubber band off: its kind word, its two on/off bytes and the echo byte with them.
  virtual void ResetCursorEcho() = 0;
  // The command-level word back to 0.
  virtual void ResetCommandLevel() = 0;
};

template <>
TAbortResetsPort& DefaultPort<TAbortResetsPort>();
inline TAbortResetsPort& AbortResetsPort() { return Port<TAbortResetsPort>(); }
// nullptr restores the silent default.
inline void InstallAbortResetsPort(TAbortResetsPort* port) { InstallPort(port); }

}  // namespace kv
