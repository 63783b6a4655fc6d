#pragma once
// What the engine asks of the input layer: one input event for a mode that waits for one, and a
// single key for the wait before a fatal stop. The input layer installs its implementation when it
// starts; until then (and in tests) a stand-in that serves the key buffer, or a fake, answers.
#include <cstdint>
#include <string_view>

#include "foundation/modes/mode_registry.h"
#include "foundation/core/port.h"

namespace kv {

// Ctrl+C: read by any waiting mode, it sends the engine back to the root menu.
inline constexpr std::int16_t kResetKey = 3;

class TInputEventPort {
 public:
  static constexpr std::string_view kImplementer = "engine";  // a seam kept for tests: the service is its own folder's
  virtual ~TInputEventPort() = default;
  // Waits for the next key or point and fills `event`. False when no event can come any more (a
  // headless run whose keys are used up): the engine then stops its loop with the mode still
  // waiting, and the next run of the loop reads for it again.
  virtual bool ReadInputEvent(TInputEvent& event) = 0;
  // Waits for one key and returns its code.
  virtual std::int16_t ReadKey() = 0;
};

template <>
TInputEventPort& DefaultPort<TInputEventPort>();
inline TInputEventPort& InputEventPort() { return Port<TInputEventPort>(); }
// nullptr restores the stand-in, which serves the key buffer and has nothing once it is empty.
inline void InstallInputEventPort(TInputEventPort* port) { InstallPort(port); }

}  // namespace kv
