// Dimension chain points (mode 318) through the engine, over chains of each direction kind (dmtype
// 0 horizontal, 1 vertical, 2 aligned, 3 at an angle): a split inside a dimension (without 6004 for
// the point it inserts), a dimension added beyond the chain's end, a point on a chain point, a
// merge, a lone dimension deleted, a neighbour not parallel, a chain that stops at a gap, a
// dimension on a locked layer left alone, and a merge to nothing drawn back. Every change is one
// undo step labelled 3253 that one Undo takes back.
#include "annotation/dimensions/chain_point_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "annotation/dimensions/dimension_commands.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace chain_point_edit_test {

namespace at = settings_at;

constexpr float kOrigin = 150;
constexpr float kStep = 100;

struct TKind {
  std::int16_t dmtype;
  double angle;  // of the chain's line
};
// Lines whose steps and offsets fall on whole drawing units, so that clicked points come back exactly.
const TKind kKinds[] = {{0, 0}, {1, std::numbers::pi / 2}, {2, std::atan2(4.0, 3.0)}, {3, std::atan2(3.0, 4.0)}};

std::string Text(std::int16_t message) {
  TShortString t;
  AssignMessageText(t, kShortStringMax, message);
  return t.Str();
}

class ChainPointEdit : public ::testing::Test {
 protected:
  ChainPointEdit() {
    testing::UseNewDrawingSettings();
    InitUndoJournals();
    ClearUndoJournals();
    TDrawingSettings& d = DrawingSettings();
    d.SetString(at::kDimFont, kSettingsFontNameMax, "ROMAN");
    d.SetReal(at::kDimTextSize, 10);
    d.SetFlag(at::kDimAsEntity, true);
    d.SetReal(at::kDimExtOffset, 2);  // the extension lines start near the measured points
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  ~ChainPointEdit() override { CloseUndoJournals(); }

  // The point t steps along the chain's line of the kind (measured points), off it by `off`.
  static TVec3 At(const TKind& k, double t, double off = 0) {
    const double c = std::cos(k.angle), s = std::sin(k.angle);
    return MakeVec(static_cast<float>(std::round(kOrigin + t * kStep * c - off * s)),
                   static_cast<float>(std::round(kOrigin + t * kStep * s + off * c)), 0);
  }
  // A dimension from step a to step b of the kind's line, its dimension line 50 off it.
  TEntityRecord Dimension(const TKind& k, double a, double b, TEntityAddress layer = {}) {
    TDrawingSettings& d = DrawingSettings();
    d.SetShort(at::kDimDirection, k.dmtype);
    d.SetReal(at::kDimDirectionAngle, static_cast<float>(k.angle));
    TEntityRecord r;
    InitLinearDimension(r, At(k, a), At(k, b), At(k, a, 50));
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), IsNilAddress(layer) ? h.layers[0] : layer));
    EnsureEntityNumber(r);  // as the dimensioning command numbers them
    EditDisplayPort().DrawEntity(r, kDrawDraw);
    return r;
  }
  std::vector<TEntityRecord> Dimensions() {
    std::vector<TEntityRecord> out;
    for (const TEntityAddress a : h.Chain(h.layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::disTxt) out.push_back(r);
    }
    return out;
  }
  int Shown(std::int16_t message) {
    int n = 0;
    for (const std::string& s : h.InfoTexts()) n += s == Text(message);
    return n;
  }
  // Mode 318 with the keys and points given, left again at the end.
  void Insert(const TKind& k, double pickAt, const std::vector<double>& points) {
    h.Key(FunctionKeyCode(1));
    const TVec3 pick = At(k, pickAt, 50);
    h.Point(pick.x, pick.y);
    for (double t : points) {
      const TVec3 p = At(k, t);
      h.Point(p.x, p.y);
    }
    h.Keys({kBackKey, kBackKey, kBackKey});
    h.Run(kChainPointEditMode);
  }
  // A point is removed at its foot: on the dimension line, for an aligned dimension (dmtype 2) at
  // the measured point.
  void Remove(const TKind& k, double t) {
    h.Key(FunctionKeyCode(2));
    const TVec3 p = At(k, t, k.dmtype == 2 ? 0 : 50);
    h.Point(p.x, p.y);
    h.Keys({kBackKey, kBackKey});
    h.Run(kChainPointEditMode);
  }
  void ExpectOneUndoStep(const std::string& before, const char* what) {
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3253))) << what;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << what;
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << what;
  }

  testing::TAnnotationHarness h;
};

TEST_F(ChainPointEdit, APointInsideADimensionSplitsItWithOneSharedLineAndMark) {
  for (const TKind& k : kKinds) {
    SCOPED_TRACE(k.dmtype);
    for (TEntityRecord& r : Dimensions()) DeleteEntity(r);
    Dimension(k, 0, 1);
    Dimension(k, 1, 2);
    const std::string before = testing::DumpDrawing();
    h.ClearShown();
    Insert(k, 0.5, {0.4});
    std::vector<TEntityRecord> dims = Dimensions();
    ASSERT_EQ(dims.size(), 3U);
    EXPECT_NEAR(dims[0].dmdis, 40, 1e-3);
    EXPECT_NEAR(dims[1].dmdis, 60, 1e-3);
    EXPECT_TRUE(dims[0].dmse2 && dims[0].nortmk);
    EXPECT_FALSE(dims[1].dmse1 || dims[1].nolftmk);
    EXPECT_EQ(Shown(Msg(6004)), 0) << "the point just inserted is no chain point to insert again";
    ExpectOneUndoStep(before, "split");
  }
}

TEST_F(ChainPointEdit, APointBeyondTheChainAddsADimensionFromItsNearestEnd) {
  for (const TKind& k : kKinds) {
    SCOPED_TRACE(k.dmtype);
    for (TEntityRecord& r : Dimensions()) DeleteEntity(r);
    Dimension(k, 0, 1);
    Dimension(k, 1, 2);
    const std::string before = testing::DumpDrawing();
    Insert(k, 0.5, {3});
    std::vector<TEntityRecord> dims = Dimensions();
    ASSERT_EQ(dims.size(), 3U);
    const TEntityRecord& added = dims[2];
    EXPECT_NEAR(added.dmdis, 100, 1e-3);
    EXPECT_NEAR(added.dmpt1.x, At(k, 2).x, 1e-3);
    EXPECT_NEAR(added.dmpt1.y, At(k, 2).y, 1e-3);
    EXPECT_TRUE(added.dmse1 && added.nolftmk) << "the end's line and mark are drawn once";
    ExpectOneUndoStep(before, "extension");
  }
}

TEST_F(ChainPointEdit, APointOnAChainPointChangesNothing) {
  for (const TKind& k : kKinds) {
    SCOPED_TRACE(k.dmtype);
    for (TEntityRecord& r : Dimensions()) DeleteEntity(r);
    Dimension(k, 0, 1);
    Dimension(k, 1, 2);
    const std::string before = testing::DumpDrawing();
    h.ClearShown();
    Insert(k, 0.5, {1});
    EXPECT_EQ(Shown(Msg(6004)), 1);
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
}

TEST_F(ChainPointEdit, RemovingAPointMergesItsTwoDimensionsAndALoneDimensionGoes) {
  for (const TKind& k : kKinds) {
    SCOPED_TRACE(k.dmtype);
    for (TEntityRecord& r : Dimensions()) DeleteEntity(r);
    Dimension(k, 0, 1);
    Dimension(k, 1, 2);
    std::string before = testing::DumpDrawing();
    Remove(k, 1);
    std::vector<TEntityRecord> dims = Dimensions();
    ASSERT_EQ(dims.size(), 1U);
    EXPECT_NEAR(dims[0].dmdis, 200, 1e-3);
    ExpectOneUndoStep(before, "merge");
    for (TEntityRecord& r : Dimensions()) DeleteEntity(r);
    Dimension(k, 0, 1);
    before = testing::DumpDrawing();
    Remove(k, 0);
    EXPECT_TRUE(Dimensions().empty());
    ExpectOneUndoStep(before, "lone");
  }
}

TEST_F(ChainPointEdit, ANeighbourNotParallelIsNeverMergedAndAChainStopsAtAGap) {
  const TKind& k = kKinds[2];
  Dimension(k, 0, 1);
  TKind turned = k;
  turned.angle += 0.01;
  TEntityRecord other = Dimension(turned, 0, 1);
  // The turned one starts where the first ends.
  other.dmpt1 = At(k, 1);
  other.dmpt2 = At(k, 2);
  other.dmtype = 3;
  other.dmang = static_cast<float>(turned.angle);
  UpdateEntity(other);
  const std::string before = testing::DumpDrawing();
  h.ClearShown();
  Remove(k, 1);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_EQ(Shown(Msg(6002)), 1);

  for (TEntityRecord& r : Dimensions()) DeleteEntity(r);
  const TKind& flat = kKinds[0];
  Dimension(flat, 0, 1);
  Dimension(flat, 1, 2);
  Dimension(flat, 2.1, 3);
  h.Key(FunctionKeyCode(1));
  const TVec3 pick = At(flat, 0.5, 50);
  h.Point(pick.x, pick.y);
  h.Run(kChainPointEditMode);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 2);
  h.Keys({kBackKey, kBackKey});
  h.Run();
}

TEST_F(ChainPointEdit, ADimensionOnALockedLayerIsLeftAlone) {
  const TKind& k = kKinds[0];
  Dimension(k, 0, 1);
  Dimension(k, 1, 2, h.layers[1]);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h.layers[1], layer));
  layer.owneratr = true;
  WriteLayer(layer);
  const std::string before = testing::DumpDrawing();
  Insert(k, 1.5, {1.5});  // picks nothing there: the locked one is no candidate
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  h.Key(FunctionKeyCode(1));
  const TVec3 pick = At(k, 0.5, 50);
  h.Point(pick.x, pick.y);
  h.Run(kChainPointEditMode);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 1) << "the chain does not go on over the locked layer";
  h.Keys({kBackKey, kBackKey});
  h.Run();
  Remove(k, 1);  // ends the unlocked one's chain there: it has no neighbour it may merge
  EXPECT_EQ(Dimensions().size(), 0U);
  EXPECT_EQ(h.Chain(h.layers[1]).size(), 1U);
}

TEST_F(ChainPointEdit, AMergeToNothingLeavesBothDrawn) {
  const TKind& k = kKinds[0];
  Dimension(k, 0, 1);
  Dimension(k, 1, 0);
  // The menu ignores a point: the cursor stands where the removal will click.
  const TVec3 p = At(k, 1, 50);
  h.Point(p.x, p.y);
  h.Run(kChainPointEditMode);
  const testing::TDeviceImage image = testing::DeviceImage(640, 480);
  ASSERT_FALSE(image.empty());
  const std::string before = testing::DumpDrawing();
  h.Key(FunctionKeyCode(2));
  h.Point(p.x, p.y);
  h.Run();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_TRUE(testing::DeviceImage(640, 480) == image) << "both drawn again";
  h.Keys({kBackKey, kBackKey});
  h.Run();
}

// F8 of the linear dimensioning reaches the mode: a dimension made there is split where the point
// is inserted.
TEST_F(ChainPointEdit, TheLinearDimensioningReachesItByF8) {
  DrawingSettings().SetShort(at::kDimDirection, 0);
  DrawingSettings().SetFlag(at::kDimBaselineAuto, false);  // the line where the third point says
  h.Point(100, 100);
  h.Point(300, 100);
  h.Point(200, 200);
  h.Key(FunctionKeyCode(8));
  h.Key(FunctionKeyCode(1));
  h.Point(150, 200);  // on the line, away from the value text in its middle
  h.Point(180, 100);
  h.Keys({kBackKey, kBackKey, kBackKey, kBackKey});
  h.Run(kLinearDimensionMode);
  std::vector<TEntityRecord> dims = Dimensions();
  ASSERT_EQ(dims.size(), 2U);
  EXPECT_NEAR(dims[0].dmdis, 80, 1e-3);
  EXPECT_NEAR(dims[1].dmdis, 120, 1e-3);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace chain_point_edit_test
}  // namespace
}  // namespace kv
