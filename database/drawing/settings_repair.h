#pragma once
// After a drawing is loaded its settings and view state are mended before use: the repair supplies
// what an older drawing lacks, and the validation clamps every numbered parameter into its range.
// Corrections go to the trace log only ("<number>" and the text of message 6677, 6546 or 6547, or
// "<number> : " and message 6549); loading never fails on them. A new drawing's settings pass
// both unchanged.
#include <cstdint>
#include <vector>

#include "geometry/vectors.h"

namespace kv {

// The largest magnitude of a real setting: 4e8 metres in drawing units.
inline constexpr float kSettingLimit = static_cast<float>(1000.0 / 0.79375 * 4e8);

// Supplies what an older drawing lacks (the drawing's settings and view state; selection set 10,
// and every named set 0..7 without a name, are emptied).
void RepairDrawingSettings();
// Clamp every numbered parameter of the drawing's settings (1..287) and view state (301..493).
void ValidateDrawingSettings();
void ValidateViewState();

// A numbered 16-bit parameter with its range, as the validation holds it: in the drawing's
// settings or in the view state, at its byte offset; the bound of the zoom-step parameters is
// the current zoom-step count. A parameter of several words gives one entry per word. A choice
// (the hole editing's sub-command) names no way at all outside its range and loads as min.
struct TRangedSetting {
  std::int16_t number;
  bool viewState;
  std::int16_t at;
  std::int16_t min, max;
  bool choice = false;
};
std::vector<TRangedSetting> RangedSettings();

// Above max becomes max (message 6546), below min becomes min (6547).
void ClampSettingShort(std::int16_t& value, std::int16_t min, std::int16_t max, int number);
// A byte other than 0 and 1 becomes 1 (6677).
void ClampSettingFlag(std::uint8_t& value, int number);
// Not a sane single: 0 (" : " and 6549); a magnitude of at most 1e-6: 0 without a report; above max
// max (6546), below min min (6547).
void ClampSettingFloat(float& value, int number, float max, float min);
// ClampSettingFloat on x, y and z under one number.
void ClampSettingPoint(TVec3& point, int number, float max, float min);
// The real check without reports, within +-kSettingLimit.
void ClampCoordinateValue(float& value);

}  // namespace kv
