// The arc construction input driven through the engine harness: the root calls it with a caller's
// block, points and keys are played as the user gives them, and the block is read afterwards.
#include "commands2d/constructions/arc_input.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"

namespace kv {
namespace {

// Plays points and keys into the arc input as a user would and compares the caller's block, the
// view state, the messages and the waiting frames with tables of expected values. The fixture owns
// the block and its restart byte; Fresh refills them and sets the view state, Play calls the mode,
// and Continue feeds an input that is still waiting. Fresh must run before a row that needs a new
// call, because the mode writes to the block, the byte and the view state. The last test needs no
// engine and checks the two-tangent geometry directly.
constexpr float kArcPi = 3.14159265f;
// Function key codes are consecutive, so F1 + n picks kind n for n from 0 to 6; F2 therefore picks
// kind 1, and F8 is the first key after the selectors.
constexpr std::int16_t kArcKeyF2 = kKeyF1 + 1;
constexpr std::int16_t kArcKeyF8 = kKeyF1 + 7;
constexpr std::int16_t kArcKeyF9 = kKeyF1 + 8;
constexpr std::int16_t kArcKeyShiftF3 = kKeyShiftF1 + 2;

// A point or a key of the script.
using TArcInputEntry = std::variant<TVec3, std::int16_t>;

// Angles are radians, counter-clockwise from start to end. A value-initialised result has radius
// 0, which no constructed arc here has, so the refusal test uses it to mark a row that does not
// finish.
struct TArcResultSeen {
  TVec3 centre;
  float radius, start, end;
};

class ArcInputTest : public testing::TConstructionFixture {
 protected:
  ArcInputTest() { Fresh(); }

  // Hides the base class's Fresh and calls it first, then applies the row's own kind and
  // direction. The constructor runs it with the defaults, and table tests run it again for each
  // row.
  void Fresh(std::int16_t kind = 0, bool counterClockwise = true) {
    TConstructionFixture::Fresh();
    RegisterArcInputModes();
    DrawingSettings().SetRubberBandOn(true);
    ViewState().SetShort(kViewArcConstructionKind, kind);
    ViewState().SetByte(kViewArcCounterClockwise, counterClockwise ? 1 : 0);
    input = TArcInput{};
    // A set byte makes the next call begin at the first state of the view state's kind. The mode
    // clears it, so it has to be set again here for every fresh call.
    restart = 1;
    // Filled as a caller fills it, outside any mode: the waiting root keeps its own parameter block.
    void* const rootBlock = ModeParameterPointer();
    // Takes the request's result and is then dropped, because Play starts the mode by its number.
    std::int16_t unused = 0;
    RequestMode1037(&restart, 0, "sloup", input, unused);
    ModeParameterPointer() = rootBlock;
  }
  // The script, then the root calls the input with the block.
  void Play(const std::vector<TArcInputEntry>& script) {
    Queue(script);
    // The mode works on the fixture's own block, so results can be read after the run. A second
    // Play without Fresh hands over the same points and Variant, which is what the resume test
    // relies on.
    h().Run(kArcInputMode, &input);
  }
  // The script for the input that is waiting.
  void Continue(const std::vector<TArcInputEntry>& script) {
    Queue(script);
    // Run without a mode number carries on with the frames already there; calling Play here would
    // start the input again instead of answering its question.
    h().Run();
  }
  void Queue(const std::vector<TArcInputEntry>& script) {
    for (const TArcInputEntry& e : script) {
      // Only x and y of a point are played. An entry that is not a point must be a key, as the
      // variant has no third alternative.
      if (const TVec3* p = std::get_if<TVec3>(&e)) {
        h().Point(p->x, p->y);
      } else {
        h().Key(std::get<std::int16_t>(e));
      }
    }
  }
  // Frame 0 is the root, so it stands alone once the input has returned. An input still asking for
  // a point shows 0, 1037 and 3.
  bool Finished() { return h().Frames() == std::vector<std::int16_t>{0}; }
  // The radius tolerance grows with the radius, 5e-4 for 50, while centre and angles use a fixed
  // 1e-5. Angles are not reduced by full turns: an end of 0 where 2 pi is wanted fails.
  void ExpectResult(const TArcResultSeen& want, const std::string& name) {
    EXPECT_NEAR(input.Centre[0], want.centre.x, 1e-5) << name;
    EXPECT_NEAR(input.Centre[1], want.centre.y, 1e-5) << name;
    EXPECT_NEAR(input.Radius, want.radius, 1e-5 * std::max(1.0f, want.radius)) << name;
    EXPECT_NEAR(input.StartAngle, want.start, 1e-5) << name;
    EXPECT_NEAR(input.EndAngle, want.end, 1e-5) << name;
  }
  static void ExpectPoint(const float (&p)[3], const TVec3& want, const std::string& name) {
    EXPECT_NEAR(p[0], want.x, 1e-5) << name;
    EXPECT_NEAR(p[1], want.y, 1e-5) << name;
  }

  // The block holds a pointer to the restart byte below, so both are fixture members and outlive
  // every run that may write through it.
  TArcInput input;
  std::uint8_t restart = 1;
};

TEST_F(ArcInputTest, EachConstructionReturnsItsPointsCentreAnglesAndRadius) {
  const TVec3 c{100, 100, 0}, none{0, 0, 0};
  const struct {
    std::int16_t kind;
    std::vector<TVec3> points;
    // Kind 0 returns its centre in Centre only, so P1 and P2 are start and end; kind 4 also has
    // its centre in P1. Points a construction does not ask for keep the zeros of the fresh block.
    TVec3 p1, p2, p3;  // the block's points afterwards
    // On completion Variant names the state that took the last point, for example 12 for the third
    // point of kind 3.
    std::int16_t lastState;
    TArcResultSeen result;
  } cases[] = {
      {0, {c, {150, 100, 0}, {100, 200, 0}}, {150, 100, 0}, {100, 200, 0}, none, 3, {c, 50, 0, kArcPi / 2}},
      // Through the point on the arc: from the start counter-clockwise over the top to the end.
      {1, {{150, 100, 0}, {50, 100, 0}, {100, 150, 0}}, {150, 100, 0}, {50, 100, 0}, {100, 150, 0}, 6,
       {c, 50, 0, kArcPi}},
      // Leaving (100, 100) along +x and turning left up to (150, 150).
      {2, {{0, 100, 0}, {100, 100, 0}, {150, 150, 0}}, {0, 100, 0}, {100, 100, 0}, {150, 150, 0}, 9,
       {{100, 150, 0}, 50, 1.5f * kArcPi, 2 * kArcPi}},
      // The corner (200, 100) between the legs towards (100, 100) and (200, 200).
      {3, {{100, 100, 0}, {200, 100, 0}, {200, 200, 0}}, {100, 100, 0}, {200, 100, 0}, {200, 200, 0}, 12,
       {{100, 200, 0}, 100, 1.5f * kArcPi, 2 * kArcPi}},
      {4, {c, {130, 140, 0}}, c, {130, 140, 0}, none, 14, {c, 50, 0, 2 * kArcPi}},
      {5, {{50, 100, 0}, {150, 100, 0}}, {50, 100, 0}, {150, 100, 0}, none, 16, {c, 50, 0, 2 * kArcPi}},
      {6, {{150, 100, 0}, {100, 150, 0}, {50, 100, 0}}, {150, 100, 0}, {100, 150, 0}, {50, 100, 0}, 19,
       {c, 50, 0, 2 * kArcPi}},
  };
  // In the kind 0 row the start (150, 100) fixes the radius at 50, and the end (100, 200), 100
  // away from the centre, gives only the direction pi / 2. In the kind 3 row the first leg is 100
  // long and the corner is square, so the centre is (100, 200) and the radius 100.
  for (const auto& k : cases) {
    const std::string name = "kind " + std::to_string(k.kind);
    Fresh(k.kind);
    std::vector<TArcInputEntry> script(k.points.begin(), k.points.end());
    Play(script);
    ASSERT_TRUE(Finished()) << name;
    EXPECT_EQ(input.ResultKind, kArcInputCompleted) << name;
    EXPECT_EQ(input.ResultKey, 0) << name;
    EXPECT_EQ(input.Variant, k.lastState) << name;
    EXPECT_EQ(restart, 0) << name << ": the caller's restart byte is cleared";
    ExpectPoint(input.P1, k.p1, name);
    ExpectPoint(input.P2, k.p2, name);
    ExpectPoint(input.P3, k.p3, name);
    ExpectResult(k.result, name);
    EXPECT_EQ(ViewState().Short(kViewArcConstructionKind), k.kind) << name;
    EXPECT_EQ(Sys().echoKind, 0) << name << ": no rubber band left behind";
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(h().InputLines().empty()) << name;
    // The subject and its full stop are 6 characters, so a first match at size minus 6 puts them
    // at the very end of the prompt.
    EXPECT_EQ(h().InputLines().back().find("sloup."), h().InputLines().back().size() - 6)
        << name << ": the prompt names the subject";
  }
}

TEST_F(ArcInputTest, KeysSwitchFlipRestartOrHandBack) {
  const TVec3 c{100, 100, 0}, s{150, 100, 0}, e{100, 200, 0};
  const TVec3 a{150, 100, 0}, b{50, 100, 0}, top{100, 150, 0}, origin{0, 0, 0};
  // With start at 0 and end at pi / 2, F8 gives the clockwise arc; stored counter-clockwise it
  // runs from pi / 2 to 2 pi. F2 from kind 0 drops the centre already given and asks for three new
  // points, but pressed in kind 1 it keeps the first point. A key handed back leaves Variant at
  // the state being asked, so F9 after one point of kind 1 gives 5.
  const struct {
    const char* name;
    std::int16_t kind;
    std::vector<TArcInputEntry> script;
    std::uint8_t resultKind;
    std::int16_t resultKey, variant;
    TArcResultSeen result;  // when completed
    std::int16_t kindAfter;
  } cases[] = {
      {"F8 makes the centre arc clockwise", 0, {c, s, kArcKeyF8, e}, 0, 0, 3, {c, 50, kArcPi / 2, 2 * kArcPi}, 0},
      {"F8 twice", 0, {c, kArcKeyF8, kArcKeyF8, s, e}, 0, 0, 3, {c, 50, 0, kArcPi / 2}, 0},
      {"F8 does nothing for another kind", 1, {kArcKeyF8, a, b, top}, 0, 0, 6, {c, 50, 0, kArcPi}, 1},
      {"Shift+F10 at the first point", 1, {kBackKey}, 2, kBackKey, 4, {}, 1},
      {"Shift+F10 later restarts", 1, {origin, kBackKey, a, origin, kBackKey, a, b, top}, 0, 0, 6,
       {c, 50, 0, kArcPi}, 1},
      {"F9 hands back with the state", 1, {a, kArcKeyF9}, 2, kArcKeyF9, 5, {}, 1},
      {"Shift+F3 hands back", 0, {c, s, kArcKeyShiftF3}, 2, kArcKeyShiftF3, 3, {}, 0},
      {"F2 switches to three points", 0, {c, kArcKeyF2, a, b, top}, 0, 0, 6, {c, 50, 0, kArcPi}, 1},
      {"F2 again keeps the points", 1, {a, kArcKeyF2, b, top}, 0, 0, 6, {c, 50, 0, kArcPi}, 1},
      {"other keys are ignored", 1, {a, std::int16_t{'x'}, b, top}, 0, 0, 6, {c, 50, 0, kArcPi}, 1},
  };
  for (const auto& k : cases) {
    Fresh(k.kind);
    Play(k.script);
    ASSERT_TRUE(Finished()) << k.name;
    EXPECT_EQ(input.ResultKind, k.resultKind) << k.name;
    EXPECT_EQ(input.ResultKey, k.resultKey) << k.name;
    EXPECT_EQ(input.Variant, k.variant) << k.name;
    // Rows that hand a key back carry an empty result, which must not be compared.
    if (k.resultKind == kArcInputCompleted) ExpectResult(k.result, k.name);
    EXPECT_EQ(ViewState().Short(kViewArcConstructionKind), k.kindAfter) << k.name;
  }
  Fresh(0);
  Play({kArcKeyF8});
  EXPECT_EQ(ViewState().Byte(kViewArcCounterClockwise), 0) << "the direction is kept in the view state";
  // No Fresh comes between the two calls, so the second flip starts from the clockwise setting the
  // first one stored.
  Play({kArcKeyF8});
  EXPECT_EQ(ViewState().Byte(kViewArcCounterClockwise), 1);
  // Each flip shows one message: 5690 on turning clockwise, 5567 on turning back.
  const std::vector<std::string> infos = h().InfoTexts();
  EXPECT_EQ(infos, (std::vector<std::string>{"{5690}", "{5567}"}));
}

TEST_F(ArcInputTest, ACallStartsAfreshOrResumesAtItsVariant) {
  std::uint8_t clear = 0;
  // A call resumes only with a restart byte that is present and clear and a Variant from 1 to 19.
  // Otherwise it starts at the first state of the stored kind, here 13 for kind 4. F9 as the first
  // key returns at once, so Variant shows where the call began.
  const struct {
    const char* name;
    std::uint8_t* flag;
    std::int16_t variant;
    std::int16_t startsAt;
  } cases[] = {
      {"restart byte set", &restart, 8, 13},
      {"no restart byte", nullptr, 8, 13},
      {"resumed", &clear, 8, 8},
      {"resumed at a last point", &clear, 19, 19},
      {"no state", &clear, 0, 13},
      {"beyond the states", &clear, 20, 13},
      {"negative", &clear, -3, 13},
  };
  for (const auto& k : cases) {
    Fresh(4);
    // Must follow Fresh, which points the block at the fixture's set byte.
    input.RestartFlag = k.flag;
    input.Variant = k.variant;
    Play({kArcKeyF9});
    ASSERT_TRUE(Finished()) << k.name;
    EXPECT_EQ(input.ResultKind, kArcInputKeyReturned) << k.name;
    EXPECT_EQ(input.Variant, k.startsAt) << k.name;
    if (k.flag) {
      EXPECT_EQ(*k.flag, 0) << k.name << ": the byte is clear afterwards";
    }
  }
  // A resumed centre arc keeps its centre and start from the earlier call.
  Fresh(0);
  Play({TVec3{100, 100, 0}, TVec3{150, 100, 0}, kArcKeyF9});
  EXPECT_EQ(input.Variant, 3);
  // A different stored kind proves that the resumed state 3 decides the construction: one more
  // point completes kind 0, and the view state goes back to 0.
  ViewState().SetShort(kViewArcConstructionKind, 5);
  input.RestartFlag = &clear;
  Play({TVec3{100, 200, 0}});
  ASSERT_TRUE(Finished());
  EXPECT_EQ(input.ResultKind, kArcInputCompleted);
  ExpectResult({{100, 100, 0}, 50, 0, kArcPi / 2}, "resumed centre arc");
  EXPECT_EQ(ViewState().Short(kViewArcConstructionKind), 0) << "the resumed construction is the active one";
}

TEST_F(ArcInputTest, PointsGivingNoArcAreRefusedAndTheStateStays) {
  const TVec3 c{100, 100, 0};
  const struct {
    const char* name;
    std::int16_t kind;
    std::vector<TVec3> refused;  // the last point of these is refused
    TVec3 good;
    // Empty where the point is refused without a message.
    std::vector<std::string> infos;
    TArcResultSeen result;
  } cases[] = {
      {"collinear arc", 1, {{150, 100, 0}, {50, 100, 0}, {0, 100, 0}}, {100, 150, 0}, {"{5123}"},
       {c, 50, 0, kArcPi}},
      {"arc through a repeated point", 1, {{150, 100, 0}, {50, 100, 0}, {50, 100, 0}}, {100, 150, 0}, {"{5123}"},
       {c, 50, 0, kArcPi}},
      {"collinear circle", 6, {{150, 100, 0}, {100, 150, 0}, {200, 50, 0}}, {50, 100, 0}, {"{5123}"},
       {c, 50, 0, 2 * kArcPi}},
      {"tangent start on the first point", 2, {{0, 100, 0}, {0, 100, 0}}, {100, 100, 0}, {}, {}},
      {"tangent end on the tangent", 2, {{0, 100, 0}, {100, 100, 0}, {200, 100, 0}}, {150, 150, 0}, {"{5546}"},
       {{100, 150, 0}, 50, 1.5f * kArcPi, 2 * kArcPi}},
      {"straight corner", 3, {{100, 100, 0}, {200, 100, 0}, {300, 100, 0}}, {200, 200, 0}, {"{5546}"},
       {{100, 200, 0}, 100, 1.5f * kArcPi, 2 * kArcPi}},
      {"centre arc starting on the centre", 0, {c, c}, {150, 100, 0}, {}, {}},
      {"centre arc ending on the centre", 0, {c, {150, 100, 0}, c}, {100, 200, 0}, {}, {c, 50, 0, kArcPi / 2}},
      {"circle through its centre", 4, {c, c}, {130, 140, 0}, {}, {c, 50, 0, 2 * kArcPi}},
      {"diameter of no length", 5, {{50, 100, 0}, {50, 100, 0}}, {150, 100, 0}, {}, {c, 50, 0, 2 * kArcPi}},
  };
  for (const auto& k : cases) {
    Fresh(k.kind);
    std::vector<TArcInputEntry> script(k.refused.begin(), k.refused.end());
    Play(script);
    // The refused last point must leave the mode waiting for another, with no result returned.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kArcInputMode, 3})) << k.name << ": still asking";
    // Read before the good point is played, so the list holds just what the refusal showed.
    EXPECT_EQ(h().InfoTexts(), k.infos) << k.name;
    // The earlier points are still held, so one point is enough. After (200, 100) is refused for
    // lying on the tangent through (0, 100) and (100, 100), the point (150, 150) gives the centre
    // (100, 150).
    Continue({k.good});
    if (k.result.radius == 0) {
      // The refused point was not the last one: the construction goes on from the good one.
      EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kArcInputMode, 3})) << k.name;
      continue;
    }
    ASSERT_TRUE(Finished()) << k.name;
    EXPECT_EQ(input.ResultKind, kArcInputCompleted) << k.name;
    ExpectResult(k.result, k.name);
  }
}

// The arc of two tangents touches both legs: its centre lies at its radius from each leg's line,
// and its ends are the touch points.
TEST(ArcInputGeometry, TheTwoTangentArcTouchesBothLegs) {
  const struct {
    const char* name;
    TVec3 a, corner, c;
  } cases[] = {
      {"right angle, left turn", {100, 100, 0}, {200, 100, 0}, {200, 200, 0}},
      {"right angle, right turn", {100, 100, 0}, {200, 100, 0}, {200, 0, 0}},
      {"acute", {0, 0, 0}, {100, 20, 0}, {10, 60, 0}},
      {"obtuse", {-50, 30, 0}, {0, 0, 0}, {80, 10, 0}},
      {"legs across the -x axis", {0, 1, 0}, {-100, 0, 0}, {0, -3, 0}},
  };
  for (const auto& k : cases) {
    TArcInputArc arc;
    ASSERT_TRUE(TwoTangentArc(k.a, k.corner, k.c, arc)) << k.name;
    // Distance of the arc's centre from the endless line through p and q: the cross product
    // divided by the length. For the first row's first leg and centre (100, 200) this is 100 * 100
    // / 100 = 100, the radius.
    const auto lineDistance = [&](const TVec3& p, const TVec3& q) {
      const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
      return std::fabs(dx * (double(arc.centre.y) - p.y) - dy * (double(arc.centre.x) - p.x)) / std::hypot(dx, dy);
    };
    const double r = arc.radius;
    EXPECT_NEAR(lineDistance(k.a, k.corner), r, 1e-4 * r) << k.name;
    EXPECT_NEAR(lineDistance(k.corner, k.c), r, 1e-4 * r) << k.name;
    // With the line distance above, this makes the first point the touch point itself, not merely
    // a point near the circle.
    EXPECT_NEAR(std::hypot(double(k.a.x) - arc.centre.x, double(k.a.y) - arc.centre.y), r, 1e-4 * r) << k.name;
    EXPECT_GT(arc.end, arc.start) << k.name;
    // The sweep is pi less the angle between the legs, so a right angle gives pi / 2. In the last
    // row the legs are about 2 degrees apart and the arc passes through the angle pi, where end
    // must still come out above start.
    EXPECT_LT(arc.end - arc.start, kArcPi) << k.name << ": the short arc between the touch points";
    // One end is a; the other lies on the second leg's line.
    const TVec3 endA{arc.centre.x + arc.radius * std::cos(arc.start), arc.centre.y + arc.radius * std::sin(arc.start), 0};
    const TVec3 endB{arc.centre.x + arc.radius * std::cos(arc.end), arc.centre.y + arc.radius * std::sin(arc.end), 0};
    // Angles run counter-clockwise, so the turn decides which end is the first point. The left
    // turn has it at the start, 3 pi / 2; the right turn, with centre (100, 0), runs from 0 to pi
    // / 2 and has it at the end.
    const bool aAtStart = std::hypot(endA.x - k.a.x, endA.y - k.a.y) < 1e-3 * r;
    const TVec3& other = aAtStart ? endB : endA;
    EXPECT_TRUE(aAtStart || std::hypot(endB.x - k.a.x, endB.y - k.a.y) < 1e-3 * r) << k.name;
    const double dx = double(k.c.x) - k.corner.x, dy = double(k.c.y) - k.corner.y;
    // Tests the leg's line, not the stretch up to the third point. Both touch points are equally
    // far from the corner, so in the acute row the second lies about 102 along a leg whose given
    // point is only about 98 away.
    EXPECT_NEAR(dx * (double(other.y) - k.corner.y) - dy * (double(other.x) - k.corner.x), 0, 1e-3 * r * std::hypot(dx, dy))
        << k.name;
  }
}

}  // namespace
}  // namespace kv
