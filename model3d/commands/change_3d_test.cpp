// The change of 3D properties through the engine: the selection mode is a stand-in that takes the
// entities the test names when a point is given; the value inputs are the engine's own.
#include "model3d/commands/change_3d.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/selection_stand_in.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "geometry/constants.h"
#include "model3d/commands/transform_modes.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
namespace change_3d_test {

using testing::F;

// Pressing one of these keys turns its switch on. Width, factor, overshoot, the divisions and the
// stiffness then wait for typed text, colour and line type for a further key, and the closed flag
// for kYesKey.
constexpr std::int16_t kLineTypeKey = 8, kWidthKey = 9, kColourKey = 10, kFactorKey = 11, kOvershootKey = 12;
constexpr std::int16_t kDivision1Key = 13, kDivision2Key = 14, kStiffnessKey = 15, kClosedKey = 16;
constexpr std::int16_t kYesKey = 5;

class Change3DTest : public testing::TPrimitiveFixture {
 protected:
  // The minimum curve division of 6 matters to the expected numbers: a typed count of 2 comes back
  // as 6 in the cone case.
  Change3DTest() {
    RegisterTransform3DModes();
    testing::RegisterSelectionStandIn(calls);
    ViewState().SetMinCurveDivision(6);
    CloseAllLayerGroups();
  }

  // Gives the record the sizes, full turn and identity placement that the curved types read. Every
  // segment count starts at 12, so a test can tell a changed count from an untouched one.
  TEntityRecord Make(TEntityType type, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    SetIdentity(r.modmat);
    r.rad = 100;
    r.rad1 = 20;
    r.cylLen = 300;
    r.eang = TwoPi;
    r.division = r.division1 = r.division2 = 12;
    return Add(r, layer);
  }
  void Select(std::initializer_list<TEntityRecord> entities) {
    calls.picks.clear();
    for (const TEntityRecord& r : entities) calls.picks.push_back(r.addr);
    h().Point(1, 1);
  }
  // A switch turned on with its value typed.
  void SwitchOn(std::int16_t key, const std::string& typed) {
    // The key has to come first, since it opens the input that the text answers.
    h().Key(F(key));
    h().Text(typed);
  }
  // Sets the owner attribute on the stored layer record. The assertions leave only this helper
  // when they fail, so the calling test would go on with an unlocked layer.
  void Lock(int layer) {
    TLayerRecord l;
    ASSERT_TRUE(ReadLayer(h().layers[static_cast<std::size_t>(layer)], l));
    l.owneratr = true;
    ASSERT_TRUE(WriteLayer(l));
  }
  // Messages show up in the test output as their number in braces, so 5243 is searched for as
  // "{5243}". A line counts once even if the number occurs in it twice.
  int Prompted(std::int16_t message) {
    const std::string text = "{" + std::to_string(message) + "}";
    int n = 0;
    for (const std::string& line : h().InputLines()) n += line.find(text) != std::string::npos;
    return n;
  }
  std::string LastInfo() { return h().InfoTexts().empty() ? "" : h().InfoTexts().back(); }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  bool OneEntityNamed() { return LastInfo().rfind("{6355}", 0) == 0; }

  testing::TSelectionStandIn calls;
};

// Every curved type of the table takes the changes it has fields for; the other changes count as
// refused when one entity is selected.
TEST_F(Change3DTest, EachTypeTakesTheChangesItHasFieldsFor) {
  struct TCase {
    const char* what;
    TEntityType type;
    std::vector<std::pair<std::int16_t, std::string>> switches;  // key, typed value ("" a yes)
    std::function<void(const TEntityRecord&)> check;
    std::string info;  // "" one entity named
  };
  // The expected info text tells full success from partial refusal. The cylinder case sets its
  // second division before the first: the former is refused and counted in "1{6356}", yet the
  // first division still becomes 20.
  const TCase cases[] = {
      {"closed on a Bezier surface", TEntityType::bezsurf, {{kClosedKey, ""}},
       [](const TEntityRecord& r) { EXPECT_FALSE(r.clos); }, "1{6356}"},
      {"contour stiffness and division", TEntityType::contour, {{kStiffnessKey, "0.75"}, {kDivision1Key, "9"}},
       [](const TEntityRecord& r) {
         EXPECT_FLOAT_EQ(r.cstiff, 0.75f);
         EXPECT_EQ(r.cdivs, 9);
       },
       ""},
      {"torus", TEntityType::torus3d, {{kDivision1Key, "10"}, {kDivision2Key, "8"}, {kClosedKey, ""}},
       [](const TEntityRecord& r) {
         EXPECT_EQ(r.division1, 10);
         EXPECT_EQ(r.division2, 8);
         EXPECT_TRUE(r.clos);
       },
       ""},
      {"second division on a cylinder", TEntityType::cylin3d, {{kDivision2Key, "8"}, {kDivision1Key, "20"}},
       [](const TEntityRecord& r) { EXPECT_EQ(r.division, 20); }, "1{6356}"},
      {"division 2 typed", TEntityType::cone3d, {{kDivision1Key, "2"}},
       [](const TEntityRecord& r) { EXPECT_EQ(r.division, 6); }, ""},
      {"division 40 typed", TEntityType::arc3d, {{kDivision1Key, "40"}},
       [](const TEntityRecord& r) { EXPECT_EQ(r.division, 36); }, ""},
      {"Bezier surface divisions", TEntityType::bezsurf, {{kDivision1Key, "7"}, {kDivision2Key, "11"}},
       [](const TEntityRecord& r) {
         EXPECT_EQ(r.sdiv, 7);
         EXPECT_EQ(r.tdiv, 11);
       },
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    FreshDrawing();
    RegisterTransform3DModes();
    testing::RegisterSelectionStandIn(calls);
    ViewState().SetMinCurveDivision(6);
    const TEntityRecord e = Make(c.type);
    const std::string before = testing::DumpDrawing();
    h().Command(kChange3DMode);
    for (const auto& [key, typed] : c.switches) {
      // An empty value marks a yes or no switch, which is answered with a key instead of text.
      if (typed.empty()) {
        h().Key(F(key));
        h().Key(F(kYesKey));
      } else {
        SwitchOn(key, typed);
      }
    }
    Select({e});
    h().Run();
    // The checks run on the record read back from the drawing, not on the copy that Make returned.
    const TEntityRecord now = Reread(e);
    c.check(now);
    if (c.info.empty()) {
      EXPECT_TRUE(OneEntityNamed()) << LastInfo();
    } else {
      EXPECT_EQ(LastInfo(), c.info);
    }
    // A change refused on the surface leaves it exactly as it was.
    if (c.type == TEntityType::bezsurf && c.info == "1{6356}") {
      EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    }
  }
}

// The table is the one the command applies: a division field of each row is what the change sets.
TEST_F(Change3DTest, TheTableCoversTheCurvedTypesAndNothingElse) {
  // The comparison covers the order of the rows as well as their types, so a new row must be
  // entered here at the same position.
  std::vector<int> types;
  for (const TChange3DFields& f : Change3DFieldTable()) types.push_back(static_cast<int>(f.type));
  EXPECT_EQ(types, (std::vector<int>{13, 16, 17, 18, 19, 20, 21, 24, 26}));
  TChange3DValues v;
  v.division1 = 17;
  for (const TChange3DFields& f : Change3DFieldTable()) {
    TEntityRecord r;
    InitEntityRecord(r, f.type);
    // This assertion has to stop the test before the next line, which goes through the division1
    // member pointer and needs it to be non-null. It also means that each row must have a first
    // division.
    ASSERT_TRUE(ApplyChange3D(r, TChange3D::division1, v));
    EXPECT_EQ(r.*(f.division1), 17);
    EXPECT_EQ(ApplyChange3D(r, TChange3D::closed, v), f.closed);
    EXPECT_EQ(ApplyChange3D(r, TChange3D::stiffness, v), f.stiffness);
  }
  // A line has no row in the table, so the division is refused, while the style change needs no
  // row and is accepted.
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  EXPECT_FALSE(ApplyChange3D(line, TChange3D::division1, v));
  EXPECT_TRUE(ApplyChange3D(line, TChange3D::colour, v));
}

TEST_F(Change3DTest, StyleChangesReachALineAndACylinder) {
  const TEntityRecord line = Line({0, 0, 0}, {100, 0, 0});
  const TEntityRecord cylinder = Make(TEntityType::cylin3d);
  h().Command(kChange3DMode);
  h().Key(F(kColourKey));
  h().Key(F(3));  // colour 3 of the colour menu
  h().Key(F(kLineTypeKey));
  h().Key(F(2));  // the list's second line type
  SwitchOn(kWidthKey, "3");
  SwitchOn(kFactorKey, "50");
  SwitchOn(kOvershootKey, "7");
  Select({line, cylinder});
  h().Run();
  const TEntityRecord a = Reread(line), b = Reread(cylinder);
  // Colour, line type and width are compared with the chosen numbers. For factor and overshoot the
  // test asks only for positive values that are equal on both entities, not for the typed 50 and
  // 7.
  for (const TEntityRecord& r : {a, b}) {
    EXPECT_EQ(r.color, 3);
    EXPECT_EQ(r.linetype, 2);
    EXPECT_EQ(r.width, 3);
    EXPECT_GT(r.factor, 0);
    EXPECT_GT(r.ovrshut, 0);
  }
  EXPECT_FLOAT_EQ(a.factor, b.factor);
  EXPECT_NE(a.factor, line.factor);
  EXPECT_FLOAT_EQ(a.ovrshut, b.ovrshut);
  EXPECT_EQ(LastInfo(), "2{5149}");
  // The prompt appears once although two entities are changed, so the value is asked per switch
  // and not per entity.
  EXPECT_EQ(Prompted(5239), 1);
}

TEST_F(Change3DTest, ASwitchTurnedOffAndOnAsksAgain) {
  const TEntityRecord line = Line({0, 0, 0}, {100, 0, 0});
  h().Command(kChange3DMode);
  SwitchOn(kWidthKey, "3");
  // This press must not prompt. The width is therefore asked for twice over three presses, and the
  // second answer, 5, is the one applied.
  h().Key(F(kWidthKey));  // off: nothing asked
  SwitchOn(kWidthKey, "5");
  Select({line});
  h().Run();
  EXPECT_EQ(Prompted(5243), 2);
  EXPECT_EQ(Reread(line).width, 5);
}

TEST_F(Change3DTest, NoSwitchOnShowsItAndOpensNoStep) {
  const TEntityRecord line = Line({0, 0, 0}, {100, 0, 0});
  h().Command(kChange3DMode);
  Select({line});
  h().Run();
  // With nothing switched on, the selection gives only the message, and the empty undo hint shows
  // that no step was recorded.
  EXPECT_EQ(LastInfo(), "{1612}");
  EXPECT_EQ(LastUndoHint(), "");
}

TEST_F(Change3DTest, LockedLayersAreUntouchedAndEachSelectionIsOneUndoStep) {
  const TEntityRecord free1 = Make(TEntityType::cylin3d);
  const TEntityRecord free2 = Line({0, 0, 0}, {100, 0, 0});
  const TEntityRecord locked = Make(TEntityType::cylin3d, 1);
  Lock(1);
  // The dump is taken after the layer is locked, so the comparison after the undo covers only what
  // the command did.
  const std::string before = testing::DumpDrawing();
  h().Command(kChange3DMode);
  h().Key(F(kColourKey));
  h().Key(F(5));
  SwitchOn(kDivision1Key, "30");
  Select({free1, free2, locked});
  h().Run();
  EXPECT_EQ(Reread(free1).color, 5);
  EXPECT_EQ(Reread(free1).division, 30);
  EXPECT_EQ(Reread(free2).color, 5);
  EXPECT_EQ(Reread(locked).color, locked.color);
  EXPECT_EQ(Reread(locked).division, 12);
  // The line has no division but takes the colour, so it counts as changed. The entity on the
  // locked layer does not count, which makes two out of three.
  EXPECT_EQ(LastInfo(), "2{5149}");
  EXPECT_NE(LastUndoHint().find("{3529}"), std::string::npos);
  // A single undo must restore both changed entities, which proves that the selection was one
  // step.
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace change_3d_test
}  // namespace
}  // namespace kv
