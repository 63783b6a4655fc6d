// Moving and copying into another layer (modes 576, 577) through the engine: the real layer choice
// (a name typed), the selection stand-in.
#include "commands2d/transform/layer_zone_transfer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "commands2d/transform/move_copy.h"
#include "commands2d/transform/transform_modes.h"
#include "database/access/entity_access.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "geometry/matrices.h"
#include "database/drawing/view_state.h"
#include "database/records/entity_init.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_criteria.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {
namespace layer_transfer_test {

constexpr std::int16_t kF(int n) { return FunctionKeyCode(n); }

class LayerTransferTest : public testing::TConstructionFixture {
 protected:
  LayerTransferTest() { Fresh(); }
  // Hides the base method of the same name and extends it. The loops call it once per round, so
  // that the copy round does not meet entities left by the move round. It also replaces select_,
  // so picks have to be set after it, not before.
  void Fresh() {
    TConstructionFixture::Fresh();
    select_ = testing::TSelectionStandIn{};
    RegisterTransformModes();
    RegisterLayerModes();
    testing::RegisterSelectionStandIn(select_);
  }
  // The readable entities of a layer, in the order of its chain. The number is an index into the
  // fixture's layers; the tests type "L1" for the layer at index 1.
  std::vector<TEntityRecord> On(int layer) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[static_cast<std::size_t>(layer)])) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }
  void Lock(int layer) {
    TLayerRecord record;
    ASSERT_TRUE(ReadLayer(h().layers[static_cast<std::size_t>(layer)], record));
    // Owned (by anyone) is locked: the owner attribute, not only the flag, which the layer choice checks.
    ASSERT_TRUE(ClaimLayer(record));
  }
  // A projected view whose inverse turns a quarter about z and shifts far away: a displacement
  // taken through it must turn and never shift.
  static void TurnedProjectedView() {
    // The inverse is made first and the effective matrix derived from it, so the two agree. A
    // quarter turn takes (5, 0, 0) to (0, 5, 0); if the shift got in as well, the result would be
    // off by thousands and no tolerance here would hide it.
    ViewState().SetViewKind(1);
    TViewMatrices m;
    m.inverse = MakeRotation(2, 1.5707963f);
    TranslateMatrix(m.inverse, 1000, 2000, 3000);
    InvertMatrix(m.inverse, m.effective);
    m.parallel = m.effective;
    ViewDisplayPort().SetViewMatrices(m);
  }
  testing::TSelectionStandIn select_;
  // The displacement handed to the mode by address. As a member it outlives the first Run, which
  // matters where a test calls Run again to go on with the same command.
  TVec3 block_{};
};

// With a zero displacement the coordinates must come out unchanged, so only the layer differs
// between before and after.
TEST_F(LayerTransferTest, MovesOrCopiesIntoTheChosenLayer) {
  for (const bool copy : {false, true}) {
    Fresh();
    const TEntityRecord line = Line({0, 0, 0}, {10, 0, 0});
    select_.picks = {line.addr};
    block_ = MakeVec(0, 0, 0);
    h().Text("L1");
    h().Point(1, 1);
    h().Run(copy ? kCopyToLayerMode : kMoveToLayerMode, &block_);
    const std::vector<TEntityRecord> target = On(1);
    ASSERT_EQ(target.size(), 1u) << copy;
    EXPECT_EQ(target[0].pt1.x, 0) << copy;
    EXPECT_EQ(target[0].pt2.x, 10) << copy;
    // A move empties the source layer and a copy leaves the original there. This is the one count
    // in which the two rounds differ.
    EXPECT_EQ(On(0).size(), copy ? 1u : 0u) << copy;
    EXPECT_GT(Shown(Msg(1477)), 0) << copy;
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(copy ? kCopyToLayerLabel : kMoveToLayerLabel)) << copy;
    // A single undo has to restore both layers, which shows that adding and removing belong to one
    // step.
    Undo();
    EXPECT_EQ(On(0).size(), 1u) << copy;
    EXPECT_EQ(On(1).size(), 0u) << copy;
  }
}

// The same line is moved three times in one command, so the displacements add up: x is 1 + 3 + 5 =
// 9, and y is 4 from the stored (3, 4, 0) alone.
TEST_F(LayerTransferTest, DisplacementKeys) {
  SetLastDisplacement(MakeVec(3, 4, 0));
  const TEntityRecord line = Line({0, 0, 0}, {10, 0, 0});
  select_.picks = {line.addr};
  block_ = MakeVec(1, 0, 0);
  h().Text("L1");
  h().Point(1, 1);     // by the caller's displacement
  h().Key(kF(8));      // the last one
  h().Point(1, 1);
  h().Key(kF(9));      // a new one, kept as the last
  h().Point(0, 0);
  // The new displacement is the difference of the two points, (5, 0) - (0, 0), and the next point
  // makes the selection that uses it.
  h().Point(5, 0);
  h().Point(1, 1);
  h().Run(kMoveToLayerMode, &block_);
  const TEntityRecord moved = Reread(line);
  EXPECT_EQ(moved.pt1.x, 1 + 3 + 5);
  EXPECT_EQ(moved.pt1.y, 4);
  EXPECT_EQ(LastDisplacement().x, 5);
}

// The points give (5, 0, 0), which the view turns into (0, 5, 0). The line's start therefore goes
// to (0, 5), and its end keeps x at 10.
TEST_F(LayerTransferTest, ADisplacementInAProjectedViewIsTurnedNotShifted) {
  TurnedProjectedView();
  const TEntityRecord line = Line({0, 0, 0}, {10, 0, 0});
  select_.picks = {line.addr};
  block_ = MakeVec(0, 0, 0);
  h().Text("L1");
  h().Key(kF(9));
  h().Point(0, 0);
  h().Point(5, 0);
  h().Point(1, 1);
  h().Run(kMoveToLayerMode, &block_);
  const TEntityRecord moved = Reread(line);
  EXPECT_NEAR(moved.pt1.x, 0, 1e-4);
  EXPECT_NEAR(moved.pt1.y, 5, 1e-4);
  EXPECT_NEAR(moved.pt2.x, 10, 1e-4);
  // The stored value is the one before turning. If the turned one were kept, a later use through
  // F8 would turn it a second time.
  EXPECT_EQ(LastDisplacement().x, 5) << "kept as it was given";
  // The quarter turn takes (0, 3, 0) to (-3, 0, 0).
  const TVec3 d = ViewDisplacementToDrawing(MakeVec(0, 3, 0));
  EXPECT_NEAR(d.x, -3, 1e-4);
  EXPECT_NEAR(d.y, 0, 1e-4);
  EXPECT_NEAR(d.z, 0, 1e-4);
  // The matrices of the turned view are still set here, so this shows that the view kind decides
  // whether a displacement is turned.
  ViewState().SetViewKind(0);
  EXPECT_EQ(ViewDisplacementToDrawing(MakeVec(0, 3, 0)).y, 3) << "the plan takes it as it is";
}

// A layer that may not be edited takes nothing, whether moved or copied into.
TEST_F(LayerTransferTest, ALockedLayerIsRefusedByBoth) {
  for (const bool copy : {false, true}) {
    Fresh();
    Lock(1);
    block_ = MakeVec(0, 0, 0);
    h().Text("L1");
    h().Run(copy ? kCopyToLayerMode : kMoveToLayerMode, &block_);
    EXPECT_EQ(Shown(kLayerNotEditableMessage), 1) << copy;
    // Checked with ASSERT because the next line reads the third frame.
    ASSERT_GE(h().Frames().size(), 3u) << copy;
    EXPECT_EQ(h().Frames()[2], kLayerRequestMode) << copy << ": still choosing the layer";
    h().Key(kBackKey);  // no layer chosen yet: the command ends
    // Run without a mode goes on with the waiting command and the key just queued; only frame 0
    // may be left afterwards.
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0})) << copy;
  }
}

TEST_F(LayerTransferTest, CopyTakesOnlyWhatTheCriteriaPass) {
  TSelectionCriteria criteria;
  // With the type criterion on, the line is the one type allowed here, so the circle in the same
  // selection has to be left out.
  criteria.typeOn = true;
  criteria.SetTypeAllowed(static_cast<int>(TEntityType::line), true);
  ASSERT_TRUE(SaveSelectionCriteria(criteria));
  SetCriteriaActive(true);
  const TEntityRecord line = Line({0, 0, 0}, {10, 0, 0});
  const TEntityRecord circle = Round(TEntityType::circle, {50, 0, 0}, 5);
  select_.picks = {line.addr, circle.addr};
  block_ = MakeVec(0, 0, 0);
  h().Text("L1");
  h().Point(1, 1);
  h().Run(kCopyToLayerMode, &block_);
  const std::vector<TEntityRecord> target = On(1);
  ASSERT_EQ(target.size(), 1u);
  EXPECT_EQ(target[0].type, TEntityType::line);
  const std::vector<std::string> infos = h().InfoTexts();
  // The count at the start of the text is 1 although two entities were picked: the circle that
  // fails the criteria is not counted.
  EXPECT_EQ(infos.back(), "1{132}{134}");
}

// Once a layer is chosen, back in the layer step returns to the selection, hence the same prompt
// twice. A further back, now in the selection, ends the command.
TEST_F(LayerTransferTest, BackInTheLayerStepLeavesOnlyBeforeALayer) {
  block_ = MakeVec(0, 0, 0);
  h().Text("L1");
  h().Key(kF(10));    // the layer step again
  h().Key(kBackKey);  // back to the selection
  h().Run(kCopyToLayerMode, &block_);
  EXPECT_EQ(select_.prompts, (std::vector<std::int16_t>{Msg(355), Msg(355)}));
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// ---- Zones ----------------------------------------------------------------------------------------

// Zone "1" from 0 to 300 (current) and zone "2" from 300 to 600, each with its construction layer;
// a line on each and one on the first layer, which has no zone. The original of zone 1 is at z 10.
class ZoneTransferTest : public LayerTransferTest {
 protected:
  // Leaves zone 1 current and the three lines picked, one for each case: a line of another zone,
  // one already in the target zone and one of no zone.
  void TwoZones() {
    ViewState().SetBuildingMode(true);
    for (const char* zone : {"1", "2"}) {
      TLayerRecord layer;
      ASSERT_TRUE(FindZoneLayer(layer, zone, "CON", true));
      // The bases differ by 300, so a line at z 10 in zone 1 belongs at 10 - 0 + 300 = 310 in zone
      // 2.
      const float base = zone[0] == '1' ? 0.0f : 300.0f;
      SetLayerWorkspace(layer, base, base + 300);
      WriteLayer(layer);
      (zone[0] == '1' ? one_ : two_) = layer.addr;
    }
    ASSERT_TRUE(MakeLayerCurrent(one_, false));
    inOne_ = AddTo(one_, 10);
    inTwo_ = AddTo(two_, 400);
    // Line puts this on the fixture's first layer even though zone 1's layer is current.
    noZone_ = Line({0, 0, 5}, {10, 0, 5});
    select_.picks = {inOne_.addr, inTwo_.addr, noZone_.addr};
  }
  // Adds a line to the given layer whatever layer is current. The record is returned after it is
  // stored, so its addr can serve as a pick.
  TEntityRecord AddTo(TEntityAddress layer, float z) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = MakeVec(0, 0, z);
    r.pt2 = MakeVec(10, 0, z);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    EnsureEntityNumber(r);
    CloseAllLayerGroups();
    return r;
  }
  std::vector<TEntityRecord> OnLayer(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(layer)) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }
  TEntityAddress one_, two_;
  TEntityRecord inOne_, inTwo_, noZone_;
};

TEST_F(ZoneTransferTest, EntitiesOfAnotherZoneGoToTheTargetZonesLayerOfTheirKind) {
  for (const bool copy : {false, true}) {
    Fresh();
    TwoZones();
    block_ = MakeVec(0, 0, 0);
    h().Text("2");
    h().Point(1, 1);
    h().Run(copy ? kCopyToZoneMode : kMoveToZoneMode, &block_);
    const std::vector<TEntityRecord> two = OnLayer(two_);
    // Two in both rounds: the line that was there, first in the chain, and the one that arrived,
    // behind it.
    ASSERT_EQ(two.size(), 2u) << copy;
    EXPECT_EQ(two[0].pt1.z, 400) << copy << ": already in the target zone";
    EXPECT_EQ(two[1].pt1.x, 0) << copy;
    EXPECT_NEAR(two[1].pt1.z, 310, 1e-3) << copy << ": the height follows the zones' bases";
    EXPECT_EQ(OnLayer(one_).size(), copy ? 1u : 0u) << copy;
    EXPECT_EQ(Reread(noZone_).pt1.z, 5) << copy << ": a layer of no zone stays";
    EXPECT_EQ(On(0).size(), 1u) << copy;
    TShortString zone, kind;
    ASSERT_TRUE(GetCurrentZone(zone, kind));
    EXPECT_EQ(zone.View(), "1") << copy << ": the zone of the start is current again";
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kZoneTransferLabel)) << copy;
    // One undo takes the arrival out of zone 2 and leaves zone 1 with its one line, for the move
    // and the copy alike.
    Undo();
    EXPECT_EQ(OnLayer(two_).size(), 1u) << copy;
    EXPECT_EQ(OnLayer(one_).size(), 1u) << copy;
  }
}

// The block holds no displacement, so the x of 7 can come from F8 alone.
TEST_F(ZoneTransferTest, TheLastVectorOnF8) {
  TwoZones();
  SetLastDisplacement(MakeVec(7, 0, 0));
  block_ = MakeVec(0, 0, 0);
  h().Text("2");
  h().Key(kF(8));
  h().Point(1, 1);
  h().Run(kCopyToZoneMode, &block_);
  const std::vector<TEntityRecord> two = OnLayer(two_);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].pt1.x, 7);
}

// On a tilted plane F8's vector is turned by the plane's matrix, its translation left out.
TEST_F(ZoneTransferTest, TheLastVectorIsTurnedOnATiltedPlane) {
  TwoZones();
  TurnedProjectedView();
  SetLastDisplacement(MakeVec(7, 0, 0));
  block_ = MakeVec(0, 0, 0);
  h().Text("2");
  h().Key(kF(8));
  h().Point(1, 1);
  h().Run(kCopyToZoneMode, &block_);
  const std::vector<TEntityRecord> two = OnLayer(two_);
  ASSERT_EQ(two.size(), 2u);
  // The stored (7, 0, 0) arrives as (0, 7, 0), while the height still follows the zone bases to
  // 310: turning the vector does not touch that part.
  EXPECT_NEAR(two[1].pt1.x, 0, 1e-4);
  EXPECT_NEAR(two[1].pt1.y, 7, 1e-4);
  EXPECT_NEAR(two[1].pt1.z, 310, 1e-3);
}

}  // namespace layer_transfer_test
}  // namespace
}  // namespace kv
