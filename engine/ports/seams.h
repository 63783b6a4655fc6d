#pragma once
// The command engine's seams: services of engine/ itself and of the foundation below it behind a
// port, kept so that tests can stand in. Each port names its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"
#include "foundation/modes/mode_registry.h"

namespace kv {

// What an abort resets beyond the mode stack, in state that other modules keep: the rubber band
// that an unwound command may have left on, and the command level that global commands and the
// macro machine raise. The modules that own
// them install the implementation; until then (and in tests) a silent default or a fake stands in.
class TAbortResetsPort {
 public:
  static constexpr std::string_view kImplementer = "engine";  // a seam for tests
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

// What the engine asks of the input layer: one input event for a mode that waits for one, and a
// single key for the wait before a fatal stop. The input layer installs its implementation when it
// starts; until then (and in tests) a stand-in that serves the key buffer, or a fake, answers.
// Ctrl+C: read by any waiting mode, it sends the engine back to the root menu.
inline constexpr std::int16_t kResetKey = 3;

class TInputEventPort {
 public:
  static constexpr std::string_view kImplementer = "engine";  // a seam for tests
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

// What the engine asks of the function-key menu: to disable its keys when a command cannot be
// started for want of room on the mode stack. The default is the menu itself
// (foundation/key_menu.h); the engine's tests install a recording fake.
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

// What a click asks of the digitizer's input: whether a digitizer is active, for tablet mode. The
// digitizer's input (a later unit of the engine) installs it; the default has none.
class TDigitizerStatePort {
 public:
  static constexpr std::string_view kImplementer = "engine";
  virtual ~TDigitizerStatePort() = default;
  virtual bool DigitizerActive() = 0;
};
template <>
TDigitizerStatePort& DefaultPort<TDigitizerStatePort>();
inline TDigitizerStatePort& DigitizerStatePort() { return Port<TDigitizerStatePort>(); }
inline void InstallDigitizerStatePort(TDigitizerStatePort* port) { InstallPort(port); }

}  // namespace kv
