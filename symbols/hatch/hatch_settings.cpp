#include "symbols/hatch/hatch_settings.h"

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"

namespace kv {

// The settings are kept as the drawing brought them: a scale or style out of range is mended where
// the user gives a new one, so that a drawing read and written again stays byte for byte the same.

std::string HatchPatternName() {
  std::string name = DrawingSettings().String(settings_at::kHatchPattern, kHatchPatternNameMax).Str();
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

void SetHatchPatternName(std::string_view name) {
  DrawingSettings().SetString(settings_at::kHatchPattern, kHatchPatternNameMax, name);
}

std::int16_t HatchStyle() { return DrawingSettings().Short(settings_at::kHatchStyle); }
void SetHatchStyle(std::int16_t style) { DrawingSettings().SetShort(settings_at::kHatchStyle, style); }

float HatchScale() { return DrawingSettings().Real(settings_at::kHatchScale); }
void SetHatchScale(float scale) { DrawingSettings().SetReal(settings_at::kHatchScale, scale); }

float HatchAngle() { return DrawingSettings().Real(settings_at::kHatchAngle); }
void SetHatchAngle(float angle) { DrawingSettings().SetReal(settings_at::kHatchAngle, angle); }

TVec3 HatchOrigin() { return DrawingSettings().Point(settings_at::kHatchOrigin); }
void SetHatchOrigin(const TVec3& origin) { DrawingSettings().SetPoint(settings_at::kHatchOrigin, origin); }

bool HatchOutlineHidden() { return ViewState().Flag(view_at::kHatchOutlineHidden); }
void SetHatchOutlineHidden(bool hidden) { ViewState().SetFlag(view_at::kHatchOutlineHidden, hidden); }

}  // namespace kv
