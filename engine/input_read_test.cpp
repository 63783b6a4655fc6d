#include "engine/input_read.h"

#include <gtest/gtest.h>

#include "database/layers/layers.h"
#include "database/testing/drawing_fixture.h"
#include "engine/event_gate.h"
#include "engine/event_layer.h"
#include "engine/testing/event_layer_fakes.h"
#include "foundation/core/system_variables.h"
#include "platform/event_source_headless.h"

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

}  // namespace
}  // namespace kv
