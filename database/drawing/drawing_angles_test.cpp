/*
 * Checks that AppendAngle follows the angle settings of the drawing and respects the capacity. One
 * angle of 45 degrees is formatted under changing settings, which are written straight into the
 * settings block.
 */
#include "database/drawing/drawing_angles.h"

#include <gtest/gtest.h>
#include <numbers>
#include <string>

#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/test_values.h"

namespace kv {
namespace {

using testing::kPi;

// The unit, the zero direction and the clockwise flag come from the drawing settings.
TEST(DrawingAngles, SettingsComeFromTheDrawing) {
  testing::FreshContext fresh;
  Hooks().messageText = [](int n) { return n == 1318 ? std::string("100") : "{" + std::to_string(n) + "}"; };
  TDrawingSettings& s = DrawingSettings();
  const struct {
    std::int16_t unit;
    float zero;
    bool clockwise;
    bool relative;
    const char* text;
  } cases[] = {
      {3, 0, false, false, "45.000d"},
      {3, float(kPi / 2), false, false, "315.000d"},
      {3, 0, true, false, "315.000d"},
      {3, float(kPi / 2), true, true, "45.000d"},
      {0, 0, false, false, "45d-0'"},
  };
  for (const auto& c : cases) {
    s.SetShort(angle_settings_at::kAngleUnit, c.unit);
    s.SetReal(angle_settings_at::kZeroDirection, c.zero);
    s.SetFlag(angle_settings_at::kClockwise, c.clockwise);
    TShortString text = "Uhel ";
    AppendAngle(text, 255, c.relative, kPi / 4);
    EXPECT_EQ(text, "Uhel " + std::string(c.text)) << c.unit << " " << c.zero << " " << c.clockwise;
  }
  TShortString text = "Uhel ";
  // Unit 0 is still set from the last case.
  AppendAngle(text, 8, false, kPi / 4);
  EXPECT_EQ(text, "Uhel 45d");
}

}  // namespace
}  // namespace kv
