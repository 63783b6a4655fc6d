#pragma once
// What the command engine asks of the macro language: its ports, each naming its implementer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"
#include "foundation/modes/mode_registry.h"

namespace kv {

// What the engine asks of the macro subsystem: the macro run modes and interactive built-ins have
// numbers of their own (2000 to 2999 and from 4000 up), which the macro machine answers with its own
// dispatcher. The macro subsystem installs its implementation at start-up; until then (and in tests)
// a default that knows none of them, or a fake, stands in.
class TMacroModePort {
 public:
  static constexpr std::string_view kImplementer = "macro";
  virtual ~TMacroModePort() = default;
  // Calls macro mode `mode` with the act and the engine's current state record and io block and
  // returns its result. For a number it does not run it sets `unknown` (and its result is not
  // used). On kModeSizeQuery it stores the size of the mode's state record in `sizeAnswer`.
  virtual std::int16_t MacroModeDispatcher(std::int16_t mode, TModeAct act, void* state, void* io, bool& unknown,
                                           std::size_t& sizeAnswer) = 0;
};

template <>
TMacroModePort& DefaultPort<TMacroModePort>();
inline TMacroModePort& MacroModePort() { return Port<TMacroModePort>(); }
// nullptr restores the default, which knows no macro mode.
inline void InstallMacroModePort(TMacroModePort* port) { InstallPort(port); }

}  // namespace kv
