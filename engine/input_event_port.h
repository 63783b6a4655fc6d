#pragma once
// What the engine asks of the input layer: one input event for a mode that waits for one, and a
// single key for the wait before a fatal stop. The input layer installs its implementation when it
// starts; until then (and in tests) a stand-in that serves the key buffer, or a fake, answers.
#include <cstdint>

namespace kv {

// The record a mode names with the parameter pointer before it returns kModeReadEvent; the engine
// has it filled and calls the mode again with kModeEvent.
inline constexpr std::uint8_t kInputEventKey = 0;
inline constexpr std::uint8_t kInputEventPoint = 1;

struct TInputEvent {
  std::uint8_t kind = kInputEventKey;  // kInputEventKey or kInputEventPoint
  std::int16_t key = 0;                // the program key code of a key; 0 for a point
  float point[3] = {};                 // the snapped cursor point in drawing units, filled for keys too
  std::uint16_t button = 0;            // button word of the last pointer event
  // Set by the mode before it waits: 1 keys are wanted (Enter is key 13), 0 points are wanted
  // (Enter gives a point at the cursor). Keys and points are delivered either way.
  std::uint8_t wanted = 0;
};

// Ctrl+C: read by any waiting mode, it sends the engine back to the root menu.
inline constexpr std::int16_t kResetKey = 3;

class TInputEventPort {
 public:
  virtual ~TInputEventPort() = default;
  // Waits for the next key or point and fills `event`. False when no event can come any more (a
  // headless run whose keys are used up): the engine then stops its loop with the mode still
  // waiting, and the next run of the loop reads for it again.
  virtual bool ReadInputEvent(TInputEvent& event) = 0;
  // Waits for one key and returns its code.
  virtual std::int16_t ReadKey() = 0;
};

TInputEventPort& InputEventPort();
// nullptr restores the stand-in, which serves the key buffer and has nothing once it is empty.
void InstallInputEventPort(TInputEventPort* port);

}  // namespace kv
