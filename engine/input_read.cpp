#include "engine/input_read.h"

#include "engine/event_layer.h"
#include "foundation/core/system_variables.h"

namespace kv {

bool ReadInputEvent(TInputEvent& event, const TCursorSettings& settings) {
  TSystemVariables& sys = Sys();
  sys.cursorPoint[2] = 0;
  sys.echoPoint[2] = 0;
  PrepareCursorSnap(settings);
  std::int16_t key = 0, x = 0, y = 0, button = 0;
  const std::int16_t kind = WaitForInputEvent(event.wanted, key, x, y, button);
  if (kind == kWaitNoEvent) return false;
  const bool isKey = kind == kWaitKey;
  event.kind = isKey ? kInputEventKey : kInputEventPoint;
  event.key = isKey ? key : std::int16_t{0};
  // The wait has taken the pointer into the drawing; the point the mode gets is snapped.
  SnapCursorPoint();
  for (int i = 0; i < 3; ++i) event.point[i] = sys.cursorPoint[i];
  event.button = static_cast<std::uint16_t>(button);
  return true;
}

}  // namespace kv
