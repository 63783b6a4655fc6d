// The hole editing of closed polylines (mode 20) through the engine harness: the outer polyline
// picked (closed first when open), polylines selected as its holes, holes deleted and released,
// each one undo step; the refusals; and the operation chosen kept from call to call.
#include "commands2d/polylines/polyline_holes_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands2d/holes/polyline_holes.h"
#include "commands2d/testing/polyline_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/store_fixture.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {
namespace polyline_holes_mode_test {

using testing::DumpDifferences;
using testing::DumpDrawing;
using testing::Square;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t kHolesMode = 20;

class PolylineHolesModeTest : public testing::TPolylineFixture {
 protected:
  PolylineHolesModeTest() { Fresh(); }
  void Fresh() {
    TPolylineFixture::Fresh();
    RegisterPolylineHolesMode();
    testing::RegisterSelectionStandIn(selection);
    selection = testing::TSelectionStandIn{};
    DrawingSettings().SetShort(kPickApertureAt, 5);
    // The choice is a static that outlives the fixture; without the reset one test would start
    // with the operation another one left.
    HoleOperation() = 0;
  }
  // Mode 20 on the outer polyline picked at the point, with the operation.
  void Start(std::int16_t operationKey, float x, float y) {
    // The pick has to come before the key, because the outer step takes no operation keys.
    h().Run(kHolesMode);
    Pick(x, y);
    if (operationKey != 0) Press(operationKey);
  }
  // The stand-in selection takes the polylines at its next point.
  void Select(const std::vector<TEntityRecord>& picks) {
    selection.picks.clear();
    for (const TEntityRecord& r : picks) selection.picks.push_back(r.addr);
    Pick(500, 500);
  }
  int HoleCount(const TEntityRecord& outer) {
    int n = 0;
    // The caller's record may date from before the holes were attached, so the chain is followed
    // from a fresh one. The limit of 100 ends the walk if the chain runs in a circle.
    const TEntityRecord fresh = Reread(outer);
    for (TEntityAddress at = fresh.firstVoid; !IsNilAddress(at) && n < 100; ++n) {
      TEntityRecord sub;
      if (!ReadSubContour(sub, at, DrawingStore())) break;
      at = sub.next;
    }
    return n;
  }
  testing::TSelectionStandIn selection;
};

// Takes a dump after each change, then undoes step by step and compares, so a change that slipped
// out of its undo step shows up as a difference.
TEST_F(PolylineHolesModeTest, HolesAreAttachedDeletedAndReleasedEachInOneUndoStep) {
  // Left open on purpose, so that the first pick has to close it.
  TEntityRecord room = Polyline(Square(0, 0, 100), false);
  const TEntityRecord a = Polyline(Square(10, 10, 20));
  const TEntityRecord b = Polyline(Square(60, 60, 20));
  const std::string opened = DumpDrawing();
  Start(0, 50, 0);
  EXPECT_TRUE(Reread(room).pclos) << "closed in a step of its own";
  EXPECT_EQ(Infos(Msg(5866)), 1);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(4385)));
  const std::string closed = DumpDrawing();
  EXPECT_EQ(selection.prompts, std::vector<std::int16_t>{-434}) << "the selection's word handed on";

  Select({a, room, b});
  EXPECT_EQ(HoleCount(room), 2) << "the outer polyline among the selected is skipped";
  EXPECT_EQ(Polylines().size(), 1u) << "the paths moved, no copies";
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(5858)));
  const std::string attached = DumpDrawing();

  Press(F(9));
  Pick(20, 30);  // the top side of the first hole
  EXPECT_EQ(HoleCount(room), 1);
  EXPECT_EQ(Infos(Msg(5864)), 1);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(4481)));
  const std::string deleted = DumpDrawing();

  Press(F(10));
  // The top side of the second square, which spans 60 to 80 both ways.
  Pick(70, 80);
  EXPECT_EQ(HoleCount(room), 0);
  EXPECT_EQ(Infos(Msg(5865)), 1);
  EXPECT_EQ(Polylines(), (std::vector<std::string>{"C 0,0 100,0 100,100 0,100", "C 60,60 80,60 80,80 60,80"}));
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(4482)));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  // Newest state first: undoing the release must give the dump taken after the delete, and so on
  // back to the open polyline, four undos in all.
  for (const std::string* state : {&deleted, &attached, &closed, &opened}) {
    Undo();
    EXPECT_EQ(DumpDifferences(*state, DumpDrawing()), "");
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(PolylineHolesModeTest, RefusalsChangeNothing) {
  const TEntityRecord room = Polyline(Square(0, 0, 100));
  TEntityRecord holed = Polyline(Square(200, 0, 50));
  TEntityRecord inner = Polyline(Square(10, 10, 20));
  {
    // One added sub-contour is enough to make this polyline count as having holes; it needs no
    // path.
    TEntityRecord sub;
    ASSERT_TRUE(AddSubContour(holed, sub));
  }
  Start(0, 50, 0);
  Select({holed, inner});
  EXPECT_EQ(Infos(Msg(5867)), 1) << "a polyline with holes of its own";
  EXPECT_EQ(HoleCount(room), 1) << "the others are still attached";

  Press(F(9));
  // The hole spans 10 to 30, so its nearest corner is about 28 units away from this point.
  Pick(50, 50);
  EXPECT_EQ(Infos(Msg(5870)), 1) << "no hole there";
  // A second member makes the set ambiguous. The next pick does lie on the hole, so the refusal
  // can come only from the outer polyline.
  AddToSelectionSet(kOuterPolylineSet, holed);
  Pick(20, 30);
  EXPECT_EQ(Infos(Msg(1602)), 1) << "the outer polyline is no longer picked alone";
  EXPECT_EQ(HoleCount(room), 1);
}

TEST_F(PolylineHolesModeTest, ARefusedReleaseIsNotReportedAsReleased) {
  TEntityRecord room = Polyline(Square(0, 0, 100));
  const TEntityRecord inner = Polyline(Square(10, 10, 20));
  Start(0, 50, 0);
  Select({inner});
  ASSERT_EQ(HoleCount(room), 1);
  Press(F(10));
  // The point is given ahead of the block and the mode runs inside it, so store and disk are full
  // for the release alone.
  h().Point(20, 30);
  {
    testing::TStoreFilledBut filled(DrawingStore(), 0);
    testing::TDiskFull full;
    h().Run();
  }
  EXPECT_EQ(Infos(Msg(5041)), 1);
  // HolePicked shows this message only when DetachHole returned true.
  EXPECT_EQ(Infos(Msg(5865)), 0);
  EXPECT_EQ(HoleCount(room), 1);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(PolylineHolesModeTest, APolylineOnALockedLayerIsNotPicked) {
  // The last argument puts the square on layer 1, which is locked below.
  Polyline(Square(0, 0, 100), true, 1);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[1], layer));
  layer.owneratr = true;
  ASSERT_TRUE(WriteLayer(layer));
  h().Run(kHolesMode);
  Pick(50, 0);
  EXPECT_EQ(Infos(Msg(5861)), 1);
  // The refused pick must not leave a member behind, since later steps work on the set.
  EXPECT_EQ(SelectionSetCount(kOuterPolylineSet), 0);
}

TEST_F(PolylineHolesModeTest, ABreakKeepsTheHolesAttachedSoFar) {
  TEntityRecord room = Polyline(Square(0, 0, 100));
  const TEntityRecord a = Polyline(Square(10, 10, 10));
  const TEntityRecord b = Polyline(Square(30, 30, 10));
  const TEntityRecord c = Polyline(Square(50, 50, 10));
  Start(0, 50, 0);
  testing::FakeBreak keys;
  // Two clear checks and then a break: the first two squares become holes, and the third stays
  // beside the outer polyline, which makes two polylines.
  keys.breaks = {kBreakNone, kBreakNone, 1};
  Select({a, b, c});
  EXPECT_EQ(HoleCount(room), 2);
  EXPECT_EQ(Polylines().size(), 2u) << "the last one stays a polyline";
}

TEST_F(PolylineHolesModeTest, TheOperationChosenSurvivesTheMode) {
  TEntityRecord room = Polyline(Square(0, 0, 100));
  const TEntityRecord inner = Polyline(Square(10, 10, 20));
  Start(0, 50, 0);
  Select({inner});
  Press(F(9));
  // The first back returns from the hole pick to the outer pick, the second leaves the mode.
  Press(kBackKey);
  Press(kBackKey);
  EXPECT_EQ(HoleOperation(), 1);
  // No operation key follows, so the delete can only come from the kept choice.
  h().Run(kHolesMode);
  Pick(50, 0);
  Pick(20, 30);  // straight to the hole: the delete was chosen last
  EXPECT_EQ(HoleCount(room), 0);
  EXPECT_EQ(Infos(Msg(5864)), 1);
}

}  // namespace polyline_holes_mode_test
}  // namespace
}  // namespace kv
