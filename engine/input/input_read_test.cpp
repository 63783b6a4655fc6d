#include "engine/input/input_read.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/testing/event_layer_fakes.h"
#include "foundation/core/system_variables.h"
#include "platform/desktop/event_source_headless.h"

namespace kv {
namespace {

namespace pf = platform;

// A click at window pixel (123, 103), counted from the top of the 480-pixel window, is the drawing
// point (12.3, 37.7) of the fake layout; the current layer's 5-unit snap grid takes it to (10, 40).
struct ReadInput : ::testing::Test {
  ReadInput() {
    gate.AttachSource(&source);
    gate.SetClientHeight(480);
    EXPECT_TRUE(StartEventLayer(&gate));
    TLayerRecord layer = d.Layer(d.layers[0]);
    layer.snapgrid = true;
    layer.snapdivs = TVec3{5, 5, 0};
    WriteLayer(layer);
    Sys().gridOn = 1;
  }
  ~ReadInput() override { StopEventLayer(); }
  testing::TDrawingFixture d{1};
  testing::FakeLayout layout;
  testing::FakeCursor cursor;
  pf::THeadlessEventSource source;
  TEventGate gate;
};

TEST_F(ReadInput, AClickGivesTheSnappedPointAndAKeyItsCode) {
  source.Move(0, 123, 103).Then().Press(pf::kButtonLeft, 0, 123, 103).Then().Release(pf::kButtonLeft, 0, 123, 103).Then().Stroke(
      pf::kVkReturn, 0, 13);
  TInputEvent event;
  event.wanted = 1;
  ASSERT_TRUE(ReadInputEvent(event, TCursorSettings{}));
  EXPECT_EQ(event.kind, kInputEventPoint);
  EXPECT_EQ(event.key, 0);
  EXPECT_FLOAT_EQ(event.point[0], 10);
  EXPECT_FLOAT_EQ(event.point[1], 40);
  EXPECT_EQ(event.button, 1);
  ASSERT_TRUE(ReadInputEvent(event, TCursorSettings{}));
  EXPECT_EQ(event.kind, kInputEventKey);
  EXPECT_EQ(event.key, 13);
  const TInputEvent before = event;
  EXPECT_FALSE(ReadInputEvent(event, TCursorSettings{}));  // the source is closed: nothing more
  EXPECT_EQ(event.key, before.key);
}

// Where the raw point comes from: the pointer, the digitizer's calibration, or nowhere new while a
// pick captures the point. The pointer is at (10, 20) in the drawing, the raw point was (1, 2);
// the digitizer's puck at (110, 205) is (10, 5) from T1, which the matrix doubles and adds to P1.
struct RawPointCase {
  const char* name;
  bool tablet;
  float calibration;
  int button;  // platform button of the click; -1 a key
  float x, y;
};
void PrintTo(const RawPointCase& c, std::ostream* os) { *os << c.name; }

class RawPoint : public ReadInput, public ::testing::WithParamInterface<RawPointCase> {};

TEST_P(RawPoint, ComesFromItsSource) {
  const RawPointCase& c = GetParam();
  Sys().gridOn = 0;
  Sys().rawPoint[0] = 1;
  Sys().rawPoint[1] = 2;
  Sys().tabletMode = c.tablet ? 1 : 0;
  Sys().calibrationRunning = c.calibration;
  const float matrix[4] = {2, 0, 0, 2};
  std::copy(matrix, matrix + 4, Sys().tabletMatrix);
  Sys().tabletDrawingPoint[0] = 1000;
  Sys().tabletDrawingPoint[1] = 2000;
  Sys().tabletReference[0] = 100;
  Sys().tabletReference[1] = 200;
  Sys().tabletPosition[0] = 110;
  Sys().tabletPosition[1] = 205;
  source.Move(0, 100, 280).Then();
  if (c.button < 0) source.Stroke('X', 0, 'x');
  else source.Press(c.button, 0, 100, 280).Then().Release(c.button, 0, 100, 280);
  TInputEvent event;
  event.wanted = 1;
  ASSERT_TRUE(ReadInputEvent(event, TCursorSettings{}));
  EXPECT_FLOAT_EQ(event.point[0], c.x);
  EXPECT_FLOAT_EQ(event.point[1], c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawPoint,
    ::testing::Values(RawPointCase{"pointer", false, 0, pf::kButtonLeft, 10, 20},
                      RawPointCase{"pointer_pick_during_calibration_keeps_it", false, 1, pf::kButtonLeft, 1, 2},
                      RawPointCase{"middle_button_during_calibration", false, 1, pf::kButtonMiddle, 10, 20},
                      RawPointCase{"tablet_key_from_the_puck", true, 0, -1, 1020, 2010},
                      RawPointCase{"tablet_pick_keeps_it", true, 0, pf::kButtonLeft, 1, 2}),
    [](const ::testing::TestParamInfo<RawPointCase>& p) { return std::string(p.param.name); });

TEST_F(ReadInput, TheTextCursorTakesTheFontOfTheSettings) {
  testing::FakeVectorFonts fonts;
  fonts.fonts["roman"] = 3;
  DrawingSettings().SetString(settings_at::kTextFont, kSettingsFontNameMax, "ROMAN");
  Sys().textCursor = 1;
  source.Stroke('X', 0, 'x');
  TInputEvent event;
  event.wanted = 1;
  ASSERT_TRUE(ReadInputEvent(event, TCursorSettings{}));
  EXPECT_EQ(Sys().textCursorFont, 3);
}

}  // namespace
}  // namespace kv
