/*
 * Formats angles with the unit, zero direction and clockwise flag of the open drawing, and gives
 * access to these three settings. The formatting functions collect them through
 * CurrentAngleSettings on each call, so a change by a setter shows in the next text without any
 * refresh.
 */
#include "database/drawing/drawing_angles.h"

#include "database/drawing/drawing_state.h"
#include "foundation/text/text_builders.h"

namespace kv {

TAngleSettings CurrentAngleSettings() {
  const TDrawingSettings& settings = DrawingSettings();
  TAngleSettings s;
  s.unit = settings.Short(angle_settings_at::kAngleUnit);
  s.zeroDirection = settings.Real(angle_settings_at::kZeroDirection);
  s.clockwise = settings.Flag(angle_settings_at::kClockwise);
  return s;
}

void FormatAngle(TShortString& text, bool isAngle, bool withUnit, double value) {
  FormatAngleAs(text, isAngle, withUnit, value, CurrentAngleSettings());
}

// The text is built in full and only then cut on appending: "Uhel " with a capacity of 8 has room
// for three characters, so 45d-0' leaves "Uhel 45d".
void AppendAngle(TShortString& dst, int max, bool relative, double x) {
  TShortString text;
  FormatAngle(text, relative, true, x);
  AppendText(dst, max, text.View());
}

std::int16_t DrawingAngleUnit() { return DrawingSettings().Short(angle_settings_at::kAngleUnit); }
void SetDrawingAngleUnit(std::int16_t unit) { DrawingSettings().SetShort(angle_settings_at::kAngleUnit, unit); }
float DrawingZeroDirection() { return DrawingSettings().Real(angle_settings_at::kZeroDirection); }
void SetDrawingZeroDirection(float radians) { DrawingSettings().SetReal(angle_settings_at::kZeroDirection, radians); }
bool DrawingClockwise() { return DrawingSettings().Flag(angle_settings_at::kClockwise); }
void SetDrawingClockwise(bool on) { DrawingSettings().SetFlag(angle_settings_at::kClockwise, on); }

}  // namespace kv
