// A wall turned in place leaves its corner pair broken; the rotate command hands the turned walls
// to the junction repair in set 12, whose Shift+F7 joins the corner again, in one undo step.
#include <gtest/gtest.h>

#include <string>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/transform/rotate.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/journalled_edits.h"
#include "foundation/modes/function_keys.h"
#include "geometry/wall_axis.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_joins.h"
#include "walls/edit/repair_junctions.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

class TurnedWallsTest : public testing::TConstructionFixture {
 protected:
  TurnedWallsTest() {
    Fresh();
    testing::RegisterSelectionStandIn(picks);
    RegisterRotateMode();
    RegisterRepairJunctionsMode();
    InstallWallServices();
  }
  // The services installed by the constructor are taken out again, so that later tests in the same
  // program do not find them.
  ~TurnedWallsTest() override { InstallWallServicesPort(nullptr); }

  TEntityRecord Wall(TVec3 from, TVec3 to) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, from, to);
    SetAxisWidth(w.Bound, 20);
    SetAxisTop(w.Bound, 300);
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(w);
    return w;
  }
  // Reads the record again by its address. An overload declared here hides the fixture's own
  // Fresh(), which the constructor calls, so the using declaration after it must stay.
  static TEntityRecord Fresh(const TEntityRecord& r) {
    TEntityRecord f;
    EXPECT_TRUE(ReadEntity(f, r.addr));
    return f;
  }
  using testing::TConstructionFixture::Fresh;

  testing::TSelectionStandIn picks;
};

TEST_F(TurnedWallsTest, Shift7JoinsTheTurnedWallAgainInOneStep) {
  TEntityRecord a = Wall({0, 0, 0}, {100, 0, 0});
  TEntityRecord b = Wall({100, 0, 0}, {100, 100, 0});
  ASSERT_TRUE(JoinWallsAtCorner(a, b, {100, 0, 0}, false, false));
  // The numbers are noted while the pair is still whole, to show later that the repair kept them.
  const std::int32_t numberA = WallItemsOf(Fresh(a), TEntityType::walljunc)[0].index;
  const std::int32_t numberB = WallItemsOf(Fresh(b), TEntityType::walljunc)[0].index;

  // B turned by 30 degrees clockwise about the corner: its half of the pair turns with it.
  SetRotateCopy(false);
  SetRotationAngle(-3.14159265f / 6);
  // The picks and the input are set before Run, which starts the mode on them.
  picks.picks = {b.addr};
  h().Point(100, 0);
  h().Point(100, 50);
  h().Key(FunctionKeyCode(17));
  h().Run(kRotateMode);
  EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 1) << "the turned wall waits in set 12";
  TEntityRecord j, partner, back;
  j = WallItemsOf(Fresh(a), TEntityType::walljunc)[0];
  // The pair must be broken at this point, or the checks after the second run would prove nothing
  // about the repair.
  EXPECT_FALSE(FindJunctionPartner(j, partner, back)) << "the pair no longer meets";
  // Taken after the rotation: the single Undo at the end must lead back to the turned wall, not to
  // the corner as first joined.
  const std::string turned = testing::DumpDrawing();

  h().Key(FunctionKeyCode(17));
  // Run takes no mode this time: the repair goes on with the wall that the rotation left in set
  // 12.
  h().Run();
  EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 0);
  for (const TEntityRecord* w : {&a, &b}) {
    const std::vector<TEntityRecord> js = WallItemsOf(Fresh(*w), TEntityType::walljunc);
    ASSERT_EQ(js.size(), 1u);
    EXPECT_EQ(js[0].Kind, kMitreCorner);
    ASSERT_TRUE(FindJunctionPartner(js[0], partner, back));
    // Finding the partner is not enough: both halves must also lie on the same face, or the corner
    // would not fit.
    EXPECT_TRUE(SameAxis(js[0].Surf, back.Surf));
    EXPECT_EQ(js[0].index, w == &a ? numberA : numberB) << "numbers kept";
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(turned, testing::DumpDrawing()), "") << "one step";
}

}  // namespace
}  // namespace kv
