/*
 * Drives the arc constructions through the engine harness: points, keys and typed text are queued
 * first, then the mode runs and its prompts take them in order. The checks read the stored curves,
 * the messages shown, and the frame list, where mode 3 on top means that the construction has used
 * up its input and waits at a prompt. Table cases start from a fresh drawing, so that one curve
 * per case can be counted. Mode 362 is registered as well, because the constructions hand their
 * arcs to it for storing. The last test calls the menu's setters directly, without running a mode.
 */
#include "commands2d/constructions/circle_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/constructions/circle_store.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"

namespace kv {
namespace {

constexpr float kCirclePi = 3.14159265f;
// Relies on the function keys having consecutive codes.
constexpr std::int16_t kCircleF2 = kKeyF1 + 1;
// A key that the curve prompts do not handle themselves, so it should turn up among the global
// commands.
constexpr std::int16_t kCircleDelKey = 339;
// Lengths are typed in millimetres; a drawing unit is 0.79375 mm.
constexpr double kCircleUnitMm = 0.79375;

// A stored circle or arc: type, centre, radius, angles.
struct TCircleArcSeen {
  // Angles are in radians and are compared as stored, without wrapping: an arc ending at 2 pi does
  // not match one ending at 0.
  TEntityType type;
  TVec3 centre;
  float radius, start, end;
};

// The radius tolerance grows with the radius, to 5e-4 at radius 50 and 1e-3 at 100, while centre
// and angles keep a fixed 1e-5. The centre's z is not compared. The name tells which table case
// failed.
void ExpectCircleArc(const TEntityRecord& r, const TCircleArcSeen& want, const std::string& name) {
  EXPECT_EQ(r.type, want.type) << name;
  EXPECT_NEAR(r.Center.x, want.centre.x, 1e-5) << name;
  EXPECT_NEAR(r.Center.y, want.centre.y, 1e-5) << name;
  EXPECT_NEAR(r.Radius, want.radius, 1e-5 * std::max(1.0f, want.radius)) << name;
  EXPECT_NEAR(r.Startang, want.start, 1e-5) << name;
  EXPECT_NEAR(r.Endang, want.end, 1e-5) << name;
}

// Each case on a new drawing: single entities, the rubber band on, lengths in millimetres.
class CircleModesTest : public testing::TConstructionFixture {
 protected:
  CircleModesTest() { Fresh(); }

  // Hides the fixture's own Fresh and calls it first, so that the settings below apply to the new
  // drawing. The tables call it again for each case.
  void Fresh() {
    TConstructionFixture::Fresh();
    ZoomTable().SetCurrentFactor(1);
    // Without the storing mode a finished arc would have nowhere to go and Curves() would stay
    // empty.
    RegisterCircleStoreModes();
    RegisterCircleModes();
    // With double lines off, mode 362 stores exactly one entity per arc and asks for no side,
    // which the queued input does not provide for.
    DrawingSettings().SetDoubleLineMode(0);
    DrawingSettings().SetRubberBandOn(true);
    DrawingSettings().SetLengthUnitSystem(7);
  }
  // Copies of the arcs and circles alone, so entities of other types do not disturb the counts.
  std::vector<TEntityRecord> Curves() {
    std::vector<TEntityRecord> curves;
    for (const TEntityRecord& r : Entities()) {
      if (r.type == TEntityType::arc || r.type == TEntityType::circle) curves.push_back(r);
    }
    return curves;
  }
  // Looks for the exact text anywhere among the messages, not just in the last one. A number in
  // braces, such as {442}, stands for the message of that number.
  bool Shown(const std::string& text) {
    const std::vector<std::string> infos = h().InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  using Frames = std::vector<std::int16_t>;
};

// The start point sets the radius, 50 here, and the end point only a direction: e lies 100 from
// the centre, yet the arc stays at 50. Arcs are stored counter-clockwise, so the clockwise arc
// from 0 to pi/2 appears as pi/2 to 2 pi, with its ends exchanged. A refused point shows message
// 442 and the same prompt takes the next one.
TEST_F(CircleModesTest, TheCentreArcRunsCounterClockwiseFromTheStartUnlessF2FlipsIt) {
  const TVec3 c{100, 100, 0}, s{150, 100, 0}, e{100, 200, 0};
  const struct {
    const char* name;
    bool rubberBand;
    std::vector<std::int16_t> keysBeforeEnd;
    std::vector<TVec3> starts, ends;  // the last of each is taken
    float start, end;
    bool samePoint;  // message 442 was shown
  } cases[] = {
      {"as given", true, {}, {s}, {e}, 0, kCirclePi / 2, false},
      {"after F2", true, {kCircleF2}, {s}, {e}, kCirclePi / 2, 2 * kCirclePi, false},
      {"after F2 without the rubber band", false, {kCircleF2}, {s}, {e}, kCirclePi / 2, 2 * kCirclePi, false},
      {"F2 twice", false, {kCircleF2, kCircleF2}, {s}, {e}, 0, kCirclePi / 2, false},
      {"a start on the centre first", true, {}, {c, s}, {e}, 0, kCirclePi / 2, true},
      {"an end on the start first", true, {}, {s}, {s, e}, 0, kCirclePi / 2, true},
      {"an end on the centre first", true, {}, {s}, {c, e}, 0, kCirclePi / 2, true},
  };
  for (const auto& k : cases) {
    Fresh();
    // Must follow Fresh, which turns the rubber band on.
    DrawingSettings().SetRubberBandOn(k.rubberBand);
    Points({c});
    for (const TVec3& p : k.starts) Points({p});
    // Queued between the start and the end points, so the keys reach the end point prompt.
    for (std::int16_t key : k.keysBeforeEnd) h().Key(key);
    for (const TVec3& p : k.ends) Points({p});
    h().Run(kCircleArcMode);
    EXPECT_EQ(h().Frames(), (Frames{0, kCircleArcMode, 3})) << k.name << ": back at the centre for the next arc";
    const std::vector<TEntityRecord> curves = Curves();
    ASSERT_EQ(curves.size(), 1u) << k.name;
    ExpectCircleArc(curves[0], {TEntityType::arc, c, 50, k.start, k.end}, k.name);
    EXPECT_EQ(Shown("{442}"), k.samePoint) << k.name;
    // At the centre prompt the back key leaves the construction. Both echo settings must then be
    // 0, or a rubber band would stay on the cursor after the command.
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (Frames{0})) << k.name;
    EXPECT_EQ(Sys().echoKind, 0) << k.name;
    EXPECT_EQ(Sys().lineFromBase, 0) << k.name;
  }
}

// One run is carried through several prompts, so each part depends on the state left by the one
// before. The direction set with F2 outlives the global command and the way back to the centre.
TEST_F(CircleModesTest, KeysOfTheCentreArcToggleGoBackOrRunAsGlobalCommands) {
  const TVec3 c{100, 100, 0}, s{150, 100, 0};
  // No end point is queued, so the run stops at that prompt and its menu and echo can be examined.
  Points({c, s});
  h().Run(kCircleArcMode);
  ASSERT_EQ(h().Frames(), (Frames{0, kCircleArcMode, 3}));
  EXPECT_EQ(GetMenuNumber(), 41);
  ASSERT_TRUE(GetKey(1)->toggle && GetKey(1)->on);
  ASSERT_TRUE(GetKey(2)->toggle);
  EXPECT_FALSE(GetKey(2)->on) << "counter-clockwise to begin with";
  EXPECT_EQ(Sys().echoKind, -7);
  // F1 at the end point: the rubber band goes off and the plain line from the centre comes.
  h().Key(kKeyF1);
  h().Key(kCircleF2);
  h().Run();
  EXPECT_FALSE(DrawingSettings().RubberBandOn());
  EXPECT_TRUE(Shown("{1619}"));
  EXPECT_EQ(Sys().echoKind, 0);
  EXPECT_EQ(Sys().lineFromBase, 1);
  EXPECT_EQ(Sys().basePoint[0], c.x);
  EXPECT_TRUE(GetKey(2)->on) << "clockwise after F2";
  // Another key runs as a global command; the end point is asked again.
  h().Key(kCircleDelKey);
  h().Run();
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{kCircleDelKey}));
  EXPECT_EQ(h().Frames(), (Frames{0, kCircleArcMode, 3}));
  // Shift+F10 at the end point goes back to the centre, F1 there turns the band on again.
  h().Key(kBackKey);
  h().Key(kKeyF1);
  // After the back key the centre and the start have to be given anew. The end lies straight below
  // the centre, at -pi/2.
  Points({c, s, {100, 0, 0}});
  h().Run();
  EXPECT_TRUE(DrawingSettings().RubberBandOn());
  EXPECT_TRUE(Shown("{1618}"));
  const std::vector<TEntityRecord> curves = Curves();
  ASSERT_EQ(curves.size(), 1u);
  // Still clockwise: from the end at -pi/2 to the start at 0.
  ExpectCircleArc(curves[0], {TEntityType::arc, c, 50, 3 * kCirclePi / 2, 2 * kCirclePi}, "clockwise");
}

// The first two points are the ends and the third picks the side: with ends at (10, 0) and (-10,
// 0), a third point above gives 0 to pi, one below gives pi to 2 pi. A third point that makes no
// arc shows message 739 and only that point is asked again, so the ends are queued once.
TEST_F(CircleModesTest, TheThreePointArcPassesThroughTheThirdPoint) {
  const struct {
    const char* name;
    std::vector<TVec3> points;  // the first, the end, then third points until one is taken
    TCircleArcSeen arc;
    bool noArc;  // message 739 was shown
  } cases[] = {
      {"upper half", {{10, 0, 0}, {-10, 0, 0}, {0, 10, 0}}, {TEntityType::arc, {0, 0, 0}, 10, 0, kCirclePi}, false},
      {"lower half", {{10, 0, 0}, {-10, 0, 0}, {0, -10, 0}}, {TEntityType::arc, {0, 0, 0}, 10, kCirclePi, 2 * kCirclePi}, false},
      {"collinear first",
       {{10, 0, 0}, {-10, 0, 0}, {30, 0, 0}, {0, 10, 0}},
       {TEntityType::arc, {0, 0, 0}, 10, 0, kCirclePi},
       true},
      {"third point on the end first",
       {{10, 0, 0}, {-10, 0, 0}, {-10, 0, 0}, {0, -10, 0}},
       {TEntityType::arc, {0, 0, 0}, 10, kCirclePi, 2 * kCirclePi},
       true},
  };
  for (const auto& k : cases) {
    Fresh();
    for (const TVec3& p : k.points) Points({p});
    h().Run(kArcThreePointMode);
    EXPECT_EQ(h().Frames(), (Frames{0, kArcThreePointMode, 3})) << k.name;
    const std::vector<TEntityRecord> curves = Curves();
    ASSERT_EQ(curves.size(), 1u) << k.name;
    ExpectCircleArc(curves[0], k.arc, k.name);
    EXPECT_EQ(Shown("{739}"), k.noArc) << k.name;
  }
}

// The start lies 100 to the right of the centre, so the radius is 100 and the start angle 0. A
// quarter arc is 157.08 units long, typed as about 124.68 mm; its chord is 2 * 100 * sin(45
// degrees) = 141.42 units, about 112.25 mm. A negative length turns the direction, while a
// negative chord keeps the direction and takes the long way round.
TEST_F(CircleModesTest, ArcsFromAStartPointACentreAndAValue) {
  const TVec3 s{200, 100, 0}, c{100, 100, 0};
  const double quarterMm = kCirclePi / 2 * 100 * kCircleUnitMm;  // the arc length of a quarter
  const double chordMm = std::sqrt(2.0) * 100 * kCircleUnitMm;
  char quarter[32], chord[32], negChord[32], negQuarter[32];
  // Five decimals are enough: rounding shifts the angle by less than 1e-7 at this radius, far
  // below the tolerance.
  std::snprintf(quarter, sizeof quarter, "%.5f", quarterMm);
  std::snprintf(negQuarter, sizeof negQuarter, "-%.5f", quarterMm);
  std::snprintf(chord, sizeof chord, "%.5f", chordMm);
  std::snprintf(negChord, sizeof negChord, "-%.5f", chordMm);
  const struct {
    const char* name;
    std::int16_t mode;
    std::string typed;
    TCircleArcSeen arc;
    Frames frames;
  } cases[] = {
      {"a quarter by its angle", kArcStartCentreAngleMode, "90", {TEntityType::arc, c, 100, 0, kCirclePi / 2}, {0, 365, 3}},
      {"a zero sweep is a circle", kArcStartCentreAngleMode, "0", {TEntityType::circle, c, 100, 0, 2 * kCirclePi}, {0, 365, 3}},
      {"a quarter by its length", kArcStartCentreLengthMode, quarter, {TEntityType::arc, c, 100, 0, kCirclePi / 2}, {0}},
      {"a negative length runs clockwise",
       kArcStartCentreLengthMode,
       negQuarter,
       {TEntityType::arc, c, 100, 3 * kCirclePi / 2, 2 * kCirclePi},
       {0}},
      {"a zero length is a circle", kArcStartCentreLengthMode, "0", {TEntityType::circle, c, 100, 0, 2 * kCirclePi}, {0}},
      {"a quarter by its chord", kArcStartCentreChordMode, chord, {TEntityType::arc, c, 100, 0, kCirclePi / 2}, {0, 367, 3}},
      {"a negative chord gives the complementary arc",
       kArcStartCentreChordMode,
       negChord,
       {TEntityType::arc, c, 100, 0, 3 * kCirclePi / 2},
       {0, 367, 3}},
      {"a zero chord is a circle", kArcStartCentreChordMode, "0", {TEntityType::circle, c, 100, 0, 2 * kCirclePi}, {0, 367, 3}},
  };
  for (const auto& k : cases) {
    Fresh();
    // The start comes first here and the centre second, the reverse of mode 361.
    Points({s, c});
    h().Text(k.typed);
    h().Run(k.mode);
    EXPECT_EQ(h().Frames(), k.frames) << k.name;
    const std::vector<TEntityRecord> curves = Curves();
    ASSERT_EQ(curves.size(), 1u) << k.name;
    ExpectCircleArc(curves[0], k.arc, k.name);
  }
}

TEST_F(CircleModesTest, RefusedCentresAndChords) {
  const TVec3 s{200, 100, 0}, c{100, 100, 0};
  // The arc length's centre may not lie on the start point; the next centre is asked.
  Points({s, s, c});
  // A zero length gives a full circle, so one stored curve proves that the second centre was
  // accepted.
  h().Text("0");
  h().Run(kArcStartCentreLengthMode);
  EXPECT_TRUE(Shown("{3078}"));
  EXPECT_EQ(Curves().size(), 1u);
  // A chord longer than the diameter: message 739 and a new start point.
  Fresh();
  Points({s, c});
  // 300 mm are about 378 units, more than the diameter of 200.
  h().Text("300");
  h().Run(kArcStartCentreChordMode);
  EXPECT_TRUE(Shown("{739}"));
  EXPECT_TRUE(Curves().empty());
  EXPECT_EQ(h().Frames(), (Frames{0, kArcStartCentreChordMode, 3}));
  EXPECT_EQ(GetMenuNumber(), 314);
  // The back key ends the value input, and the construction starts again.
  Points({s, c});
  h().Key(kBackKey);
  // The second back key meets the start point prompt and leaves the mode.
  h().Key(kBackKey);
  h().Run();
  EXPECT_TRUE(Curves().empty());
  EXPECT_EQ(h().Frames(), (Frames{0}));
}

// Six points make two arcs, of radius 10 and 30, in one run of the mode. Each is an undo step of
// its own, so the first Undo removes the later arc and leaves the one of radius 10.
TEST_F(CircleModesTest, OneUndoTakesOneConstructionAway) {
  Points({{10, 0, 0}, {-10, 0, 0}, {0, 10, 0}, {30, 0, 0}, {-30, 0, 0}, {0, 30, 0}});
  h().Run(kArcThreePointMode);
  ASSERT_EQ(Curves().size(), 2u);
  Undo();
  ASSERT_EQ(Curves().size(), 1u);
  EXPECT_NEAR(Curves()[0].Radius, 10, 1e-5);
  EXPECT_EQ(h().InfoTexts().back(), "{6348}{6349}{4803}{6350}{6352}");
  Undo();
  EXPECT_TRUE(Curves().empty());
}

// The curves menu's setters, and the byte that the one of mode 374 hands on.
TEST_F(CircleModesTest, NextModeSettersNameTheirModes) {
  const struct {
    void (*set)(std::int16_t&);
    std::int16_t mode;
  } setters[] = {
      {SetNextMode361, 361}, {SetNextMode363, 363}, {SetNextMode364, 364}, {SetNextMode365, 365},
      {SetNextMode366, 366}, {SetNextMode367, 367}, {SetNextMode368, 368}, {SetNextMode369, 369},
      {SetNextMode370, 370}, {SetNextMode371, 371}, {SetNextMode372, 372}, {SetNextMode373, 373},
      {SetNextMode375, 375}, {SetNextMode376, 376}, {SetNextMode377, 377}, {SetNextMode378, 378},
      {SetNextMode379, 379}, {SetNextMode383, 383}, {SetNextMode384, 384},
  };
  // The result starts at 0, so a setter that writes nothing fails.
  for (const auto& s : setters) {
    std::int16_t result = 0;
    s.set(result);
    EXPECT_EQ(result, s.mode);
  }
  // Mode 374 also gets a byte: the caller's block, named by the parameter pointer.
  std::uint8_t block = 0;
  std::int16_t result = 0;
  SetNextMode374(7, block, result);
  EXPECT_EQ(result, 374);
  EXPECT_EQ(block, 7);
  // The pointer must aim at the caller's own byte, not at a copy of it.
  EXPECT_EQ(ModeParameterPointer(), static_cast<void*>(&block));
}

}  // namespace
}  // namespace kv
