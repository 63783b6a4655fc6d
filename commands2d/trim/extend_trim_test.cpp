// Joining two entities at their intersection (mode 543) through the engine harness: the nine pairs
// of lines, arcs and circles with their meet points, the same entity twice, touching and tangent
// cases, the keys, a vanished first entity and pairs that do not meet.
#include "commands2d/trim/extend_trim.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {
namespace extend_trim_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

// The constructor runs Fresh, so a test body starts with an empty setting, and a test that walks
// through several cases can call Fresh again between them. It hides the base class's Fresh and
// adds what this command needs.
class ExtendTrimTest : public testing::TConstructionFixture {
 protected:
  ExtendTrimTest() { Fresh(); }

  void Fresh() {
    TConstructionFixture::Fresh();
    RegisterExtendTrimMode();
    // Commands start limited here so that the F6 key has something to switch: the key test later
    // expects the setting to have become true.
    SetCommandsOnAllLayers(false);
    CloseAllLayerGroups();
  }
  // Both points are handed over before the mode runs, so a is taken as the first pick and b as the
  // second. Tests that need to act between the two picks call Point and Run themselves.
  void Picks(TVec3 a, TVec3 b) {
    h().Point(a.x, a.y);
    h().Point(b.x, b.y);
    h().Run(kExtendTrimMode);
  }

  testing::FakeEditDisplay display;
};

// The ends of a line or arc in plan.
std::vector<TVec3> EndsOf(const TEntityRecord& r) {
  if (r.type == TEntityType::line) return {r.pt1, r.pt2};
  const auto at = [&](float a) {
    return MakeVec(r.Center.x + r.Radius * std::cos(a), r.Center.y + r.Radius * std::sin(a), 0);
  };
  return {at(r.Startang), at(r.Endang)};
}

// Either end may match, so a caller need not know which of the two was moved. Height is ignored,
// and the 0.05 leaves room for rounded meet points such as 16.583 for the root of 275.
bool HasEndAt(const TEntityRecord& r, const TVec3& k) {
  for (const TVec3& e : EndsOf(r))
    if (std::hypot(e.x - k.x, e.y - k.y) < 0.05f) return true;
  return false;
}

// The line L (0,0)-(50,0) meets the circle or arc about (100, 0) of radius 30 at (70, 0); the
// circles about (100, 0) and (50, 0) of radius 30 cross at (75, +-16.58), the upper one nearer the
// picks (80, 22); the arc about (40, 0) of radius 30 touches the one about (100, 0) at (70, 0).
TEST_F(ExtendTrimTest, TheNinePairsMeetAtTheirMeetPoint) {
  using TMake = std::function<TEntityRecord()>;
  // The entities are kept as functions, not records, because each case calls Fresh first and has
  // to create its own pair in the new drawing.
  const TMake line = [this] { return Line({0, 0, 0}, {50, 0, 0}); };
  // Stops 20 short of (70, 0), so this line has to be lengthened upwards, while the horizontal one
  // grows from x = 50 to 70.
  const TMake upright = [this] { return Line({70, -50, 0}, {70, -20, 0}); };
  const TMake leftArc = [this] { return Round(TEntityType::arc, {100, 0, 0}, 30, kPi / 2, 3 * kPi / 2); };
  const TMake circle = [this] { return Round(TEntityType::circle, {100, 0, 0}, 30); };
  // The right half of its circle, from 270 to 450 degrees. The end is given above a full turn so
  // that it stays greater than the start.
  const TMake touching = [this] {
    return Round(TEntityType::arc, {40, 0, 0}, 30, 3 * kPi / 2, 5 * kPi / 2);
  };
  const TMake crossingArc = [this] {
    return Round(TEntityType::arc, {50, 0, 0}, 30, 3 * kPi / 2, 5 * kPi / 2);
  };
  const TMake crossingCircle = [this] { return Round(TEntityType::circle, {50, 0, 0}, 30); };
  const TVec3 onLine{20, 0, 0}, onArc{80, 22, 0}, meet{70, 0, 0}, upper{75, 16.583f, 0};
  const struct {
    const char* name;
    TMake a, b;
    TVec3 pickA, pickB, k;
  } cases[] = {
      {"line, line", line, upright, onLine, {70, -40, 0}, meet},
      {"line, arc", line, leftArc, onLine, onArc, meet},
      {"line, circle", line, circle, onLine, onArc, meet},
      {"arc, line", leftArc, line, onArc, onLine, meet},
      {"arc, arc", leftArc, touching, onArc, {56.2f, 25.2f, 0}, meet},
      {"arc, circle", leftArc, crossingCircle, onArc, {20, 0, 0}, upper},
      {"circle, line", circle, line, onArc, onLine, meet},
      {"circle, arc", circle, crossingArc, onArc, {80, 0, 0}, upper},
      {"circle, circle", circle, crossingCircle, onArc, {20, 0, 0}, upper},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const TEntityRecord a = c.a(), b = c.b();
    const std::string before = DumpDrawing();
    Picks(c.pickA, c.pickB);
    const TEntityRecord fa = Reread(a), fb = Reread(b);
    // A circle that took part must have been opened into an arc; for lines and arcs the check
    // holds anyway.
    EXPECT_NE(fa.type, TEntityType::circle);
    EXPECT_NE(fb.type, TEntityType::circle);
    EXPECT_TRUE(HasEndAt(fa, c.k)) << "first";
    EXPECT_TRUE(HasEndAt(fb, c.k)) << "second";
    EXPECT_EQ(Shown(Msg(2895)), 1);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kExtendTrimLabel));
    const std::string after = DumpDrawing();
    // A single undo has to bring back both entities, which shows that the join is one step.
    // Comparing dumps of the whole drawing also catches stray entities left behind.
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }
}

TEST_F(ExtendTrimTest, ALineAndACircleCrossingTwiceOrTouching) {
  const TEntityRecord crossing = Line({0, 0, 0}, {200, 0, 0});
  const TEntityRecord circle = Round(TEntityType::circle, {100, 0, 0}, 30);
  // The line crosses the circle at x = 70 and x = 130. From the line's pick at x = 10 these are 60
  // and 120 away, so 70 wins. The circle's pick is at 270 degrees, between the crossing angles 180
  // and 360, so the lower half is kept and its end is stored as a full turn, not as 0.
  Picks({10, 0, 0}, {100, -30, 0});
  EXPECT_TRUE(HasEndAt(Reread(crossing), {70, 0, 0})) << "the crossing nearer the line's pick";
  const TEntityRecord arc = Reread(circle);
  ASSERT_EQ(arc.type, TEntityType::arc);
  EXPECT_NEAR(arc.Startang, kPi, 1e-3);
  EXPECT_NEAR(arc.Endang, kTwoPi, 1e-3) << "the half holding the circle's pick";

  Fresh();
  const TEntityRecord round = Round(TEntityType::circle, {100, 0, 0}, 30);
  // With y = 30 and a radius of 30 the line touches at (100, 30) only. One point gives no two
  // angles to cut the circle between, yet the line is still lengthened from x = 50 to 100.
  const TEntityRecord tangent = Line({0, 30, 0}, {50, 30, 0});
  Picks({100, -30, 0}, {20, 30, 0});
  EXPECT_EQ(Reread(round).type, TEntityType::circle) << "a touching line leaves the circle whole";
  EXPECT_TRUE(HasEndAt(Reread(tangent), {100, 30, 0}));
}

TEST_F(ExtendTrimTest, AnArcMeetingOnItsEndWithThePickThereClosesIntoACircle) {
  const TEntityRecord line = Line({-100, 0, 0}, {-60, 0, 0});
  const TEntityRecord arc = Round(TEntityType::arc, {0, 0, 0}, 50, 0, kPi);
  // The arc covers 0 to pi and ends at (-50, 0), just where the line's extension arrives. The
  // second pick lies about 0.02 radians past that end.
  Picks({-80, 0, 0}, {-50, -1, 0});
  EXPECT_EQ(Reread(arc).type, TEntityType::circle);
  EXPECT_TRUE(HasEndAt(Reread(line), {-50, 0, 0}));
}

TEST_F(ExtendTrimTest, TheSameEntityTwice) {
  Round(TEntityType::arc, {0, 0, 0}, 50, 0, kPi);
  Line({200, 0, 0}, {300, 0, 0});
  const std::string before = DumpDrawing();
  // Both picks lie on the arc of radius 50, at 90 and 45 degrees, so they find the same entity.
  Picks({0, 50, 0}, {35.36f, 35.36f, 0});
  EXPECT_EQ(Shown(Msg(2896)), 1);
  std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 2u);
  // The arc was created before the line, yet the circle stands second: it is the copy that
  // replaced the arc. The count of 2 shows that the original is gone.
  EXPECT_EQ(all[1].type, TEntityType::circle) << "the arc closed into a circle";
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Picks({250, 0, 0}, {260, 0, 0});
  EXPECT_EQ(Shown(Msg(776)), 1);
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");

  // A copy the layer refuses: the arc stays (the command then tells 5041 in place of 2896).
  Fresh();
  const TEntityRecord locked = Round(TEntityType::arc, {0, 0, 0}, 50, 0, kPi, 1);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[1], layer));
  // Set after the arc has been stored, so that the arc itself exists and just the copy made while
  // closing it is refused.
  layer.owneratr = true;
  WriteLayer(layer);
  const std::string kept = DumpDrawing();
  EXPECT_FALSE(ArcToFullCircle(locked));
  EXPECT_EQ(DumpDifferences(kept, DumpDrawing()), "");
}

TEST_F(ExtendTrimTest, TheKeysAVanishedFirstEntityAndNoMeeting) {
  testing::FakeLayerStatus status;
  const TEntityRecord a = Line({0, 100, 0}, {50, 100, 0});
  const TEntityRecord circle = Round(TEntityType::circle, {100, 0, 0}, 30);
  // The key answers the first pick. The command must stay active afterwards, since the points
  // below go on with a plain Run.
  h().Key(FunctionKeyCode(6));
  h().Run(kExtendTrimMode);
  EXPECT_TRUE(CommandsOnAllLayers());
  EXPECT_EQ(status.calls, std::vector<std::string>{"switches"});
  EXPECT_EQ(Shown(Msg(482)), 1);
  const std::string before = DumpDrawing();
  // The line lies at y = 100 and the circle reaches up to y = 30, so even the endless line misses
  // it.
  h().Point(20, 100);
  h().Point(100, 30);
  h().Run();
  EXPECT_EQ(Shown(Msg(451)), 1);
  EXPECT_EQ(Shown(Msg(2895)), 0);
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  // The first entity deleted before the second pick: back to the first pick, no step.
  h().Point(20, 100);
  h().Run();
  TEntityRecord gone = Reread(a);
  // Deleted behind the command's back, while it still remembers the entity from its first pick.
  ASSERT_TRUE(DeleteEntity(gone));
  const std::string dump = DumpDrawing();
  const std::size_t calls = h().engine.calls.size();
  h().Point(100, 30);
  h().Run();
  EXPECT_EQ(h().engine.calls.size(), calls) << "no message";
  EXPECT_EQ(DumpDifferences(dump, DumpDrawing()), "") << "and no undo step";
  EXPECT_EQ(SelectionSetCount(10), 0) << "the second pick did not wait for a partner";
  EXPECT_EQ(Reread(circle).type, TEntityType::circle);
  // One Back key is enough to leave, so the command was indeed waiting for a first pick again.
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace extend_trim_test
}  // namespace
}  // namespace kv
