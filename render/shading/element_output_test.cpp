/*
 * Checks the 3D element output from the outside: a sink standing in for the driver notes each
 * record code it accepts and can refuse a chosen one. The fixture puts two skew boxes in a
 * drawing, sets an isometric view and installs the sink. The tests then compare the code sequence
 * of the model, of the window placement and of the close, first through direct calls and then
 * through the menu of mode 1097. The sink is reached through a global pointer, so it must be set
 * before a record is sent.
 */
#include "render/shading/element_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "render/render_services.h"
#include "foundation/modes/function_keys.h"
#include "render/shading/element_output_mode.h"
#include "render/shading/lev3_binding.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {

// A record sink of the test's own: the codes it took, and the code it refuses (0 none).
struct TRecordSink {
  std::vector<std::int16_t> codes;
  std::int16_t refuse = 0;
  // The first byte of the first polygon record, which the test expects to be the point count; 0
  // means that no polygon has arrived yet.
  std::uint8_t firstPolygonPoints = 0;
};
TRecordSink* gRecordSink = nullptr;
void SinkInit(lev3::THandshake*) {}
void SinkCommand(lev3::TCommand* block) { block->result = 0; }
std::int32_t SinkRecord(std::int16_t code, const void* data, std::uint32_t) {
  // A refused code is not noted, so the list ends with the last record accepted before it.
  if (code == gRecordSink->refuse) return -1;
  if (code == lev3rec::kPolygon && gRecordSink->firstPolygonPoints == 0)
    gRecordSink->firstPolygonPoints = static_cast<const std::uint8_t*>(data)[0];
  gRecordSink->codes.push_back(code);
  return 0;
}

class ElementOutput : public ::testing::Test {
 protected:
  ElementOutput() : h(320, 240) {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    UpdateViewWindow();
    InstallRenderServices();
    gRecordSink = &sink;
    InstallLev3Entries(TLev3Entries{SinkInit, SinkCommand, SinkRecord});
    // Two boxes of side 100, at x 0 to 100 and 300 to 400, so the per-entity group of records has
    // to appear twice.
    for (float x : {0.0f, 300.0f}) {
      TEntityRecord box;
      box.type = TEntityType::skewbox;
      box.spnt1 = {x, 0, 0};
      box.spnt2 = {x + 100, 0, 0};
      box.spnt3 = {x, 100, 0};
      box.spnt4 = {x, 0, 100};
      EXPECT_TRUE(AddEntity(box, DrawingState().style, DrawingSettings().CurrentLayer()));
    }
    SetIsometricView();
    InitEntityFilter(filter);
    SetFilterScope(filter, kFilterScopeVisibleLayers);
  }
  // The sink is a member and dies with the fixture, so the global must not keep pointing at it.
  ~ElementOutput() override { gRecordSink = nullptr; }
  testing::TDisplayHarness h;
  TRecordSink sink;
  TEntityFilter filter;
};

TEST_F(ElementOutput, TheViewGoesOutAsRecordsEntityByEntity) {
  EXPECT_TRUE(Lev3RecordSinkAvailable());
  ASSERT_EQ(RunLev3Output(filter), 0);
  // A box gives six polygon records, framed by a 6 before and an 8 after them.
  const std::vector<std::int16_t> faces(6, lev3rec::kPolygon);
  std::vector<std::int16_t> expected{1, 2, 5, 41, 13};
  for (int box = 0; box < 2; ++box) {
    expected.push_back(6);
    expected.insert(expected.end(), faces.begin(), faces.end());
    expected.push_back(8);
  }
  EXPECT_EQ(sink.codes, expected);
  EXPECT_EQ(sink.firstPolygonPoints, 4);
  // Emptied so that the next comparison holds just the records of placing and closing the window.
  sink.codes.clear();
  TLev3OutputState state;
  EXPECT_EQ(Lev3PlaceWindow(state), 0);
  EXPECT_TRUE(Lev3CloseWindow(state));
  EXPECT_EQ(sink.codes, (std::vector<std::int16_t>{3, 2, 41, 15, 10, 11, 9}));
}

TEST_F(ElementOutput, ARefusedRecordEndsTheOutputWithItsStep) {
  // Each refused code gives its own result up to 13; the three codes of the entity loop share
  // result 1.
  const struct {
    std::int16_t refused;
    std::int16_t result;
  } cases[] = {{1, 7}, {2, 6}, {5, 5}, {41, 4}, {13, 2}, {6, 1}, {7, 1}, {8, 1}};
  for (const auto& c : cases) {
    // A fresh sink per case drops the codes and the refusal left by the case before.
    sink = TRecordSink{};
    sink.refuse = c.refused;
    EXPECT_EQ(RunLev3Output(filter), c.result) << c.refused;
  }
  // Without a sink (our driver has none) the first record fails.
  InstallLev3Entries(TLev3Entries{SinkInit, SinkCommand, nullptr});
  EXPECT_FALSE(Lev3RecordSinkAvailable());
  EXPECT_EQ(RunLev3Output(filter), 7);
}


// Mode 1097: F1 only in a perspective; there the model, the placement and the close record go in
// order; a refused record shows 5804 and the menu comes back.
TEST_F(ElementOutput, TheMenuSendsTheEyeViewAndReportsARefusal) {
  RegisterRenderModes();
  // Keys are queued before the run: F1 asks for the output, Shift F10 then leaves the menu, so
  // only frame 0 remains.
  h.Key(kKeyF1);
  h.Key(kKeyShiftF10);
  h.Run(kElementOutputMode);
  EXPECT_TRUE(sink.codes.empty());
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{5824}"});
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});

  SetGlobePerspectiveView(TVec3{200, 50, 50}, TVec3{-600, -900, 500}, 0, 0);
  h.ClearShown();
  h.Key(kKeyF1);
  h.Key(kKeyShiftF10);
  h.Run(kElementOutputMode);
  const std::vector<std::int16_t> faces(6, lev3rec::kPolygon);
  std::vector<std::int16_t> expected{1, 2, 5, 41, 13};
  for (int box = 0; box < 2; ++box) {
    expected.push_back(6);
    expected.insert(expected.end(), faces.begin(), faces.end());
    expected.push_back(8);
  }
  expected.insert(expected.end(), {3, 2, 41, 15, 10, 11, 9});
  EXPECT_EQ(sink.codes, expected);
  EXPECT_TRUE(h.InfoTexts().empty());

  // The scope keys set the view state's word; a refused record leaves the menu running.
  sink = TRecordSink{};
  // The camera record comes after 1, 2 and 5, so exactly these three are noted before the refusal.
  sink.refuse = lev3rec::kCamera;
  h.ClearShown();
  // This key is answered by text 5773, which therefore stands before the refusal's 5804.
  h.Key(kKeyShiftF1 + 4);
  h.Key(kKeyF1);
  h.Run(kElementOutputMode);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{5773}", "{5804}"}));
  EXPECT_EQ(sink.codes, (std::vector<std::int16_t>{1, 2, 5}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kElementOutputMode, 3})) << "the menu waits for its key";
  h.Key(kKeyShiftF10);
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

}  // namespace
}  // namespace kv
