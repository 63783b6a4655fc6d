#include "engine/input/input_read.h"

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/annotation.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/input/key_buffer.h"
#include "engine/ports/display.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

constexpr std::int16_t kTabletPickButton = 1;
constexpr std::int16_t kDrawingWindowArea = 1;

// The wait has mapped the pointer into the drawing. A digitizer's points come from its own
// calibration instead. The pick button keeps the point while a calibration captures a touch, and
// in tablet mode while no digitizer runs (a mouse click is no touch); a running digitizer's pick
// is the puck's touch, mapped like its other buttons, else every pick would land on the point
// before it.
void TakeRawPoint(TSystemVariables& sys, const float (&before)[3], std::int16_t button) {
  const bool capturing = sys.tabletMode == 0 && sys.calibrationRunning != 0;
  const bool mouseInTabletMode = sys.tabletMode != 0 && !DigitizerStatePort().DigitizerActive();
  const bool keep = button == kTabletPickButton && (capturing || mouseInTabletMode);
  if (keep) {
    for (int i = 0; i < 3; ++i) sys.rawPoint[i] = before[i];
    return;
  }
  if (sys.tabletMode == 0) return;
  const double dx = double(sys.tabletPosition[0]) - sys.tabletReference[0];
  const double dy = double(sys.tabletPosition[1]) - sys.tabletReference[1];
  const float* a = sys.tabletMatrix;
  sys.rawPoint[0] = static_cast<float>(dx * a[0] + dy * a[1] + sys.tabletDrawingPoint[0]);
  sys.rawPoint[1] = static_cast<float>(dx * a[2] + dy * a[3] + sys.tabletDrawingPoint[1]);
}

class TLayerInput final : public TInputEventPort {
 public:
  bool ReadInputEvent(TInputEvent& event) override { return kv::ReadInputEvent(event, CursorPreferences()); }
  std::int16_t ReadKey() override {
    if (KeyWaiting()) return TakeKey();
    const TEventLayer* layer = EventLayer();
    return layer != nullptr && layer->gate != nullptr ? layer->gate->ReadKey() : std::int16_t{0};
  }
};

}  // namespace

bool ReadInputEvent(TInputEvent& event, const TCursorSettings& settings) {
  TSystemVariables& sys = Sys();
  // The pointer is taken into the drawing window's view, whatever area the mode drew in.
  const std::int16_t area = ScreenLayoutPort().SelectScreenArea(kDrawingWindowArea);
  sys.cursorPoint[2] = 0;
  sys.echoPoint[2] = 0;
  if (sys.textCursor != 0) {
    TShortString font = TextStyleSettings(DrawingSettings(), 0).font;
    sys.textCursorFont = VectorFontPort().FindVectorFont(font);
  }
  PrepareCursorSnap(settings);
  float before[3];
  for (int i = 0; i < 3; ++i) before[i] = sys.rawPoint[i];
  std::int16_t key = 0, x = 0, y = 0, button = 0;
  const std::int16_t kind = WaitForInputEvent(event.wanted, key, x, y, button);
  if (kind == kWaitNoEvent) {
    ScreenLayoutPort().SelectScreenArea(area);
    return false;
  }
  const bool isKey = kind == kWaitKey;
  event.kind = isKey ? kInputEventKey : kInputEventPoint;
  event.key = isKey ? key : std::int16_t{0};
  TakeRawPoint(sys, before, button);
  // The point the mode gets is snapped.
  SnapCursorPoint();
  for (int i = 0; i < 3; ++i) event.point[i] = sys.cursorPoint[i];
  event.button = static_cast<std::uint16_t>(button);
  ScreenLayoutPort().SelectScreenArea(area);
  return true;
}

TInputEventPort& LayerInputPort() {
  static TLayerInput input;
  return input;
}

}  // namespace kv
