// The fillet (541) and chamfer (542) commands and the modify menu (540) through the engine harness:
// the keys of the commands, the picks and their refusals, one undo step per corner, a layer that
// refuses the new entity, and the menu's keys reaching their modes.
#include "commands2d/corners/corner_modes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/corners/corner_settings.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "engine/core/mode_engine.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"

namespace kv {
namespace {
namespace corner_modes_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Shifted keys follow the plain ten, so ShiftF(1) is function key 11, the key of the menu row for
// mode 548.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr float kNear = 0.02f;

class CornerModesTest : public testing::TConstructionFixture {
 protected:
  CornerModesTest() { Fresh(); }

  // Hides the base Fresh and registers the corner modes again after it, so tests that loop over
  // cases can start each case from a new drawing.
  void Fresh() {
    TConstructionFixture::Fresh();
    RegisterCornerModes();
  }
  TEntityRecord Add(TEntityRecord r, int layer = 0) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[layer]));
    EnsureEntityNumber(r);
    UpdateEntity(r);
    CloseAllLayerGroups();
    return r;
  }
  TEntityRecord Line(TVec3 from, TVec3 to, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = from;
    r.pt2 = to;
    return Add(r, layer);
  }
  TEntityRecord Circle(TVec3 c, float radius) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::circle);
    r.Center = c;
    r.Radius = radius;
    r.Endang = 6.2831853f;
    return Add(r);
  }
  TEntityRecord Arc(TVec3 c, float radius, float start, float end) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc);
    r.Center = c;
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    return Add(r);
  }
  // Reads the stored entity again: the record a test got from Add is a copy from before the
  // command and does not follow its changes.
  static TEntityRecord Fresh(const TEntityRecord& r) {
    TEntityRecord f;
    EXPECT_TRUE(ReadEntity(f, r.addr));
    return f;
  }
  // Input is queued first and consumed by Run, so several inputs can be queued for one Run.
  void Press(std::int16_t key) {
    h().Key(key);
    h().Run();
  }
  void Pick(float x, float y) {
    h().Point(x, y);
    h().Run();
  }
  // Reports of the database go through the engine's port, the commands' own to the info line.
  int Infos(std::int16_t message) {
    const std::string tag = "info " + std::to_string(message);
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), tag)) + Texts(message);
  }
  // Info-line texts that begin with the message's text.
  int Texts(std::int16_t message) {
    const std::vector<std::string> texts = h().InfoTexts();
    // The closing brace is part of the prefix, so message 45 does not match a text of message 451.
    const std::string shown = "{" + std::to_string(message) + "}";
    return static_cast<int>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
      return t.rfind(shown, 0) == 0;
    }));
  }
  // The two lines of a corner at (100, 0), picked on the parts that stay.
  void Corner(std::int16_t mode, int layer = 0) {
    a = Line({0, 0, 0}, {100, 0, 0}, layer);
    b = Line({100, 0, 0}, {100, 100, 0}, layer);
    h().Run(mode);
  }
  // Needs a command that waits for its first entity, and picks a first and b second, which decides
  // the line that takes the first distance.
  void PickCorner() {
    Pick(50, 0);
    Pick(100, 50);
  }

  testing::FakeEditDisplay display;
  TEntityRecord a, b;
};

// Compares x and y of the ends in stored order; z is left out, and swapped ends fail.
void ExpectLine(const TEntityRecord& r, float x1, float y1, float x2, float y2, const char* what) {
  EXPECT_NEAR(r.pt1.x, x1, kNear) << what;
  EXPECT_NEAR(r.pt1.y, y1, kNear) << what;
  EXPECT_NEAR(r.pt2.x, x2, kNear) << what;
  EXPECT_NEAR(r.pt2.y, y2, kNear) << what;
}

// ---- Fillet ------------------------------------------------------------------------------------

TEST_F(CornerModesTest, TheFilletKeysSwitchTrimmingTheCircleAndTheLayersAndAskTheRadius) {
  testing::FakeLayerStatus status;
  SetTrimAfterFillet(true);
  h().Run(kFilletMode);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kFilletMode, 3}));
  EXPECT_FALSE(GetKey(3)->on) << "the circle starts as the opposite of trimming";
  Press(F(2));
  EXPECT_FALSE(TrimAfterFillet());
  EXPECT_EQ(Infos(Msg(198)), 1);
  Press(F(2));
  EXPECT_TRUE(TrimAfterFillet());
  EXPECT_EQ(Infos(Msg(197)), 1);
  // Trimming is on again after two presses of F2, so the first F3 takes the branch that changes
  // both switches and the second flips the circle alone.
  Press(F(3));
  EXPECT_FALSE(TrimAfterFillet()) << "F3 with trimming on turns it off";
  EXPECT_TRUE(GetKey(3)->on) << "and the circle on";
  Press(F(3));
  EXPECT_FALSE(GetKey(3)->on);
  EXPECT_FALSE(TrimAfterFillet());
  Press(F(6));
  EXPECT_TRUE(CommandsOnAllLayers());
  EXPECT_EQ(status.calls, std::vector<std::string>{"switches"});
  h().ClearShown();
  // F1 opens the radius request and the text answers it within one Run; the shown texts were
  // cleared so that the message at entry is not counted.
  h().Key(F(1));
  h().Text("250");
  h().Run();
  EXPECT_GT(FilletRadius(), 0);
  EXPECT_EQ(Texts(Msg(448)), 1);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kFilletMode, 3}));
  Press(kBackKey);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(CornerModesTest, AGapCircleStoresItsRadiusAsTheFilletRadiusAndShowsIt) {
  // Starts from 10 so that 75 can come only from the gap.
  SetFilletRadius(10);
  SetTrimAfterFillet(false);  // so the circle switch starts on
  // The line at y 200 and the circle of radius 50 leave a gap of 150 between them, and a circle
  // filling it has the radius 75.
  const TEntityRecord line = Line({-200, 200, 0}, {200, 200, 0});
  Circle({0, 0, 0}, 50);
  h().Run(kFilletMode);
  Pick(100, 200);
  Pick(0, 50);
  EXPECT_NEAR(FilletRadius(), 75, kNear);
  EXPECT_EQ(Texts(Msg(448)), 2) << "at the start and for the found radius";
  const std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].type, TEntityType::circle);
  ExpectLine(Fresh(line), -200, 200, 200, 200, "a circle trims nothing");
}

TEST_F(CornerModesTest, TwoCurvesWaitForTheThirdPointThatChoosesTheSide) {
  const struct {
    const char* name;
    bool circleFirst;
    int twoCircleMessages;
  } cases[] = {{"a circle first", true, 1}, {"an arc first shows nothing", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetFilletRadius(100);
    if (c.circleFirst) Circle({0, 0, 0}, 50);
    else Arc({0, 0, 0}, 50, 1.5708f, 4.7124f);
    Circle({200, 0, 0}, 50);
    h().Run(kFilletMode);
    // The arc runs from a quarter turn to three quarters, through the left side, so (-50, 0) lies
    // on the arc as well as on the circle.
    Pick(-50, 0);
    Pick(250, 0);
    EXPECT_EQ(Entities().size(), 2u);
    EXPECT_EQ(Infos(Msg(6530)), c.twoCircleMessages);
    EXPECT_EQ(Texts(Msg(2477)), 0);
    // Taken between the second and third pick: the undo must return to exactly this state, since
    // the third point is a step of its own.
    const std::string before = DumpDrawing();
    Pick(100, -300);
    const std::vector<TEntityRecord> all = Entities();
    ASSERT_EQ(all.size(), 3u);
    // The fillet centre lies 100 + 50 = 150 from both centres and halfway between them at x 100,
    // so y is the root of 150 squared less 100 squared, about 111.8; the third point at y -300
    // picks the negative one.
    EXPECT_NEAR(all[2].Center.y, -std::sqrt(150.0f * 150 - 100 * 100), kNear);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kFilletLabel));
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kFilletMode, 3}));
  }
}

TEST_F(CornerModesTest, TheSameEntityTwiceIsRefusedAndADeletedFirstEntityStartsOverSilently) {
  Corner(kFilletMode);
  Pick(50, 0);
  Pick(60, 0);
  EXPECT_EQ(Infos(Msg(776)), 1);
  ExpectLine(Fresh(a), 0, 0, 100, 0, "same line");
  const TEntityRecord c = Line({0, 0, 0}, {0, 100, 0});
  // The refusal put the mode back to its first pick, so this one takes c as the first entity,
  // which is then deleted while the command waits for the second.
  Pick(0, 50);
  TEntityRecord gone = Fresh(c);
  ASSERT_TRUE(DeleteEntity(gone));
  h().ClearShown();
  const std::size_t infosBefore = h().engine.calls.size();
  Pick(50, 0);
  EXPECT_EQ(h().engine.calls.size(), infosBefore);
  EXPECT_TRUE(h().InfoTexts().empty());
  ExpectLine(Fresh(a), 0, 0, 100, 0, "after the deleted first");
  PickCorner();  // the first pick again
  EXPECT_EQ(Texts(Msg(2477)), 1);
}

// ---- Both commands -----------------------------------------------------------------------------

TEST_F(CornerModesTest, EachCornerIsOneUndoStep) {
  const struct {
    const char* name;
    std::int16_t mode;
    float d1, d2;
    std::int16_t label;
    float aEnd, bStart;
    bool newEntity;
  } cases[] = {
      {"fillet", kFilletMode, 0, 0, kFilletLabel, 80, 20, true},
      {"chamfer cuts the first line at the first distance", kChamferMode, 30, 10, kChamferLabel, 70, 10, true},
      {"chamfer of two zero distances only trims", kChamferMode, 0, 0, kChamferLabel, 100, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetFilletRadius(20);
    SetChamferDistance1(c.d1);
    SetChamferDistance2(c.d2);
    a = Line({0, 0, 0}, {120, 0, 0});
    b = Line({100, -20, 0}, {100, 100, 0});
    const std::string before = DumpDrawing();
    h().Run(c.mode);
    PickCorner();
    ExpectLine(Fresh(a), 0, 0, c.aEnd, 0, "first");
    ExpectLine(Fresh(b), 100, c.bStart, 100, 100, "second");
    const std::vector<TEntityRecord> all = Entities();
    ASSERT_EQ(all.size(), c.newEntity ? 3u : 2u);
    if (c.mode == kChamferMode && c.newEntity) ExpectLine(all[2], 70, 0, 100, 10, "chamfer line");
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(c.label));
    const std::string after = DumpDrawing();
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }
}

TEST_F(CornerModesTest, TheSecondChamferDistanceStartsAsTheFirst) {
  // Two different values below the entered one, so equal distances above 7 can come only from the
  // entry.
  SetChamferDistance1(5);
  SetChamferDistance2(7);
  h().Run(kChamferMode);
  h().Key(F(1));
  h().Text("250");
  h().Text("");  // the second distance taken as offered
  h().Run();
  EXPECT_GT(ChamferDistance1(), 7);
  EXPECT_EQ(ChamferDistance2(), ChamferDistance1());
  EXPECT_EQ(Texts(Msg(952)), 2) << "at the start and after the distances";
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kChamferMode, 3}));
}

TEST_F(CornerModesTest, ALockedCurrentLayerIsReportedOnceTrimsNothingAndTheNextCornerSucceeds) {
  for (const std::int16_t mode : {kFilletMode, kChamferMode}) {
    SCOPED_TRACE(mode);
    Fresh();
    SetFilletRadius(20);
    SetChamferDistance1(30);
    SetChamferDistance2(30);
    // The lines lie on layer 1 and the layer that takes new entities is layer 0, so the picks need
    // the all-layers switch. Because the lines could still be changed, their being untouched shows
    // that the command held back the trimming.
    SetCommandsOnAllLayers(true);
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(h().layers[0], layer));
    layer.owneratr = true;
    WriteLayer(layer);
    Corner(mode, 1);
    PickCorner();
    EXPECT_EQ(Infos(Msg(5041)), 1);
    EXPECT_EQ(Texts(Msg(2477)), 0);
    ExpectLine(Fresh(a), 0, 0, 100, 0, "first");
    ExpectLine(Fresh(b), 100, 0, 100, 100, "second");
    layer.owneratr = false;
    WriteLayer(layer);
    PickCorner();
    EXPECT_EQ(Infos(Msg(5041)), 1);
    // The chamfer distance 30 ends the line at 70, the fillet radius 20 at 80.
    ExpectLine(Fresh(a), 0, 0, 70 + (mode == kFilletMode ? 10 : 0), 0, "first after the unlock");
    if (mode == kFilletMode) {
      EXPECT_EQ(Texts(Msg(2477)), 1);
    }
  }
}

TEST_F(CornerModesTest, PicksRefuseOtherTypesAndProtectedGroups) {
  Line({0, 0, 0}, {100, 0, 0});
  TEntityRecord guarded;
  InitEntityRecord(guarded, TEntityType::line);
  guarded.pt1 = MakeVec(0, 50, 0);
  guarded.pt2 = MakeVec(100, 50, 0);
  guarded = Add(guarded);
  guarded.user0 = 100;  // a new entity's header starts cleared
  UpdateEntity(guarded);
  Circle({300, 0, 0}, 50);
  h().Run(kChamferMode);
  Pick(250, 0);
  EXPECT_EQ(Infos(Msg(447)), 1);
  Pick(50, 50);
  EXPECT_EQ(Infos(Msg(2245)), 1);
  // One press is enough to leave because the refused picks did not move the command past its first
  // pick.
  Press(kBackKey);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// ---- Modify menu -------------------------------------------------------------------------------

class ModifyMenuTest : public CornerModesTest {
 protected:
  // Puts a recording mode in place of the real one. It leaves at once, so control is back in the
  // menu within the same Run. A mode already registered by the fixture has to be taken out first.
  void StandIn(std::int16_t mode) {
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, void*>(
                           [this, mode](char&, void* io) {
                             called.push_back(mode);
                             // Reads the option byte of the request; 99 would mean that no block
                             // was passed, and -1 that the mode did not run.
                             if (mode == 584) gapOption = io ? *static_cast<std::uint8_t*>(io) : 99;
                             return kModeLeave;
                           },
                           [](char&, void*) { return kModeLeave; }));
  }
  std::vector<std::int16_t> called;
  int gapOption = -1;
};

// The frames while the menu waits for a key; equality with this list shows that a command has
// returned to the menu.
const std::vector<std::int16_t> kMenuWaits = {kRootMode, kModifyMenuMode, 11, 3};

TEST_F(ModifyMenuTest, EachKeyReachesItsModeAndTheMenuComesBack) {
  const struct {
    std::int16_t key, mode;
  } cases[] = {{F(1), kFilletMode}, {F(2), kChamferMode}, {F(4), 546},       {F(5), 543},       {F(7), 544},
               {F(8), 584},         {F(10), 547},         {ShiftF(1), 548}, {ShiftF(2), 582}, {ShiftF(5), 589}};
  for (const auto& c : cases) StandIn(c.mode);
  h().Run(kModifyMenuMode);
  ASSERT_EQ(h().Frames(), kMenuWaits);
  EXPECT_EQ(GetKey(1)->mode, kFilletMode);
  for (const auto& c : cases) {
    called.clear();
    Press(c.key);
    EXPECT_EQ(called, std::vector<std::int16_t>{c.mode}) << c.mode;
    EXPECT_EQ(h().Frames(), kMenuWaits) << c.mode;
  }
  EXPECT_EQ(gapOption, 0);
  called.clear();
  h().ClearShown();
  // F3 has no row in the menu, so nothing runs, nothing is reported and the menu waits again.
  Press(F(3));
  EXPECT_TRUE(called.empty());
  EXPECT_EQ(h().Frames(), kMenuWaits);
  EXPECT_TRUE(h().InfoTexts().empty());
  Press(kBackKey);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(ModeEngine().menuLeft, 1);
}

TEST_F(ModifyMenuTest, AModeNotThereYetIsReportedAndTheMenuStays) {
  h().Run(kModifyMenuMode);
  // Nothing registers mode 546 in this test, so the menu finds it unavailable.
  Press(F(4));
  EXPECT_EQ(h().InfoTexts(), std::vector<std::string>{"{1366}546"});
  EXPECT_EQ(h().Frames(), kMenuWaits);
  Press(F(1));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kModifyMenuMode, kFilletMode, 3}));
}

TEST_F(ModifyMenuTest, TheBuildingModeRunsTheWallEditMenuAndLeavesWithIt) {
  // The recording mode returns at once, so the single Run covers the whole way: wall edit menu,
  // then leaving.
  StandIn(kWallEditMenuMode);
  ViewState().SetBuildingMode(true);
  h().Run(kModifyMenuMode);
  EXPECT_EQ(called, std::vector<std::int16_t>{kWallEditMenuMode});
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(ModeEngine().menuLeft, 1);
}

}  // namespace corner_modes_test
}  // namespace
}  // namespace kv
