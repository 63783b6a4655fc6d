// The 3D arc (1013) and the truncated cone (1019) on the real arc construction (1037).
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "commands2d/constructions/arc_input.h"
#include "database/drawing/database_links.h"
#include "database/layers/layers.h"
#include "foundation/core/system_variables.h"
#include "geometry/constants.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace arc_solids_test {

using testing::ExpectNear;
using testing::F;

// The base and top heights the stored placements are checked against; an upright cone therefore
// has an axis of 3072 - 100 = 2972.
constexpr float kBase = 100, kTop = 3072;
constexpr double kQuarter = std::numbers::pi / 2;

// Gives each test the same view settings. FreshDrawing and Prepare are called again inside the
// loops, so that one case leaves nothing to the next.
class ArcSolidsTest : public testing::TPrimitiveFixture {
 protected:
  ArcSolidsTest() { Prepare(); }
  void Prepare() {
    ViewState().SetCurveDivision(24);
    ViewState().SetMinCurveDivision(6);
    // With the vertical edge off, the cone asks for a point of its axis; tests of the upright cone
    // switch it on.
    ViewState().SetVerticalEdge(false);
    ViewState().SetByte(kViewArcCounterClockwise, 1);
  }
  // The construction kind of the arc input: 0 centre, start, end; 4 centre and a point.
  void Construction(std::int16_t kind) { ViewState().SetShort(kViewArcConstructionKind, kind); }
  // The quarter arc about (500, 500) from (1000, 500) to (500, 1000).
  void QuarterArc() { Points({{500, 500, 0}, {1000, 500, 0}, {500, 1000, 0}}); }
  // Needs Construction(4), where two points are enough: the centre and a point at radius 500.
  void FullCircle() { Points({{500, 500, 0}, {1000, 500, 0}}); }
};

TEST_F(ArcSolidsTest, ArcStoredAtTheChosenHeight) {
  struct TCase {
    const char* name;
    std::int16_t choiceKey;  // Shift+F1 the base, Shift+F2 the top
    float z;
  };
  for (const TCase& c : {TCase{"base", F(11), kBase}, TCase{"top", F(12), kTop}}) {
    SCOPED_TRACE(c.name);
    FreshDrawing();
    Prepare();
    Construction(0);
    h().Command(kArc3DMode);
    // The height is chosen while the construction is already waiting for its first point, so the
    // key has to travel through 1037 and back without losing the command.
    h().Key(c.choiceKey);
    QuarterArc();
    h().Run();
    const std::vector<TEntityRecord> stored = Stored(TEntityType::arc3d);
    ASSERT_EQ(stored.size(), 1u);
    const TEntityRecord& r = stored[0];
    // Elements 12 to 14 of the placement matrix are its translation.
    ExpectNear(MakeVec(r.modmat.m[12], r.modmat.m[13], r.modmat.m[14]), {500, 500, c.z}, "placement");
    EXPECT_NEAR(r.rad, 500, 1e-3);
    EXPECT_NEAR(r.bang, 0, 1e-5);
    EXPECT_NEAR(r.eang, kQuarter, 1e-5);
    EXPECT_EQ(r.division, 24);
    EXPECT_TRUE(r.last);
    EXPECT_NE(LastUndoHint().find("{4381}"), std::string::npos);
    // The command is still on the stack with its construction above it, ready for the next arc.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kArc3DMode, 1037, 3}));
  }
}

TEST_F(ArcSolidsTest, RefusedArcsAndCones) {
  struct TCase {
    const char* name;
    std::int16_t mode;
    std::int16_t kind;
    std::int16_t division;
    std::vector<TVec3> picks;
    std::int16_t message;
  };
  // The division of 3 is set directly, past the clamp that typed counts go through. In the cone
  // case the fourth pick puts the axis at (600, 500) and the fifth picks the same point, so the
  // top radius is 0.
  const std::vector<TCase> cases = {
      {"an arc of three segments", kArc3DMode, 0, 3, {{500, 500, 0}, {1000, 500, 0}, {500, 1000, 0}}, Msg(5546)},
      {"a cone whose top lies on the axis", kTruncConeMode, 0, 24,
       {{500, 500, 0}, {1000, 500, 0}, {500, 1000, 0}, {600, 500, 0}, {600, 500, 0}}, Msg(5563)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrawing();
    Prepare();
    Construction(c.kind);
    ViewState().SetCurveDivision(c.division);
    h().Command(c.mode);
    for (const TVec3& p : c.picks) h().Point(p.x, p.y);
    h().Run();
    EXPECT_TRUE(Entities().empty());
    EXPECT_TRUE(InfoShown(c.message));
    // The echo of the cone's top must not outlast the refused cone; the sign of echoKind does not
    // matter here.
    EXPECT_NE(std::abs(Sys().echoKind), kEchoConeTop);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, c.mode, 1037, 3}));
  }
}

TEST_F(ArcSolidsTest, AFullCircleIsAWholeConeButNoArc) {
  Construction(4);
  h().Command(kTruncConeMode);
  FullCircle();
  Points({{500, 500, 0}, {700, 500, 0}});  // the axis straight up, the top radius 200
  h().Run();
  const std::vector<TEntityRecord> cones = Stored(TEntityType::trunc3d);
  ASSERT_EQ(cones.size(), 1u);
  const TEntityRecord& c = cones[0];
  EXPECT_NEAR(c.bang, 0, 1e-6);
  EXPECT_NEAR(c.eang, TwoPi, 1e-5);
  EXPECT_NEAR(c.rad1, 500, 1e-3);
  EXPECT_NEAR(c.rad2, 200, 1e-3);
  // The axis is stored relative to the placement, so an upright one has no x or y part although
  // the cone stands at (500, 500).
  ExpectNear(c.cent, {0, 0, kTop - kBase}, "axis");
  ExpectNear(MakeVec(c.modmat.m[12], c.modmat.m[13], c.modmat.m[14]), {500, 500, kBase}, "placement");
  // Leaves the cone command, so that the arc command starts from the bottom frame.
  h().Key(F(20));
  h().Run();
  h().Command(kArc3DMode);
  FullCircle();
  h().Run();
  const std::vector<TEntityRecord> arcs = Stored(TEntityType::arc3d);
  // The construction gives the circle as one turn from an angle to itself or as the full sweep.
  if (arcs.empty()) {
    EXPECT_TRUE(InfoShown(Msg(5546)));
  } else {
    // Both outcomes are accepted: a refusal with its message, or a stored arc whose sweep is more
    // than one radian. A stored arc of no sweep would fail.
    EXPECT_GT(std::fabs(arcs[0].eang - arcs[0].bang), 1);
  }
}

TEST_F(ArcSolidsTest, ConeWithALeaningAxisAndNormalisedAngles) {
  Construction(0);
  h().Command(kTruncConeMode);
  // From (500, 1000) round to (1000, 500): a quarter from pi / 2 to 2 pi.
  Points({{500, 500, 0}, {500, 1000, 0}, {1000, 500, 0}, {600, 450, 0}, {600, 750, 0}});
  h().Run();
  const std::vector<TEntityRecord> cones = Stored(TEntityType::trunc3d);
  ASSERT_EQ(cones.size(), 1u);
  const TEntityRecord& c = cones[0];
  // The start angle must lie from 0 up to but not including a full turn, and the end must lie
  // above it, even if that takes it to a full turn.
  EXPECT_GE(c.bang, 0);
  EXPECT_LT(c.bang, TwoPi);
  EXPECT_GT(c.eang, c.bang);
  EXPECT_NEAR(std::fmod(c.bang, TwoPi), kQuarter, 1e-4);
  // Counter-clockwise from pi / 2 at (500, 1000) to 2 pi at (1000, 500) is a sweep of 3 pi / 2.
  EXPECT_NEAR(c.eang - c.bang, 3 * kQuarter, 1e-4);
  // The axis point (600, 450) less the centre (500, 500) gives the lean (100, -50); the height
  // comes from the working heights.
  ExpectNear(c.cent, {100, -50, kTop - kBase}, "axis");
  // The top radius is measured from the leaning axis point: from (600, 450) to (600, 750) is 300.
  EXPECT_NEAR(c.rad2, 300, 1e-3);
  EXPECT_NE(LastUndoHint().find("{4371}"), std::string::npos);
}

TEST_F(ArcSolidsTest, SegmentCountIsClamped) {
  struct TCase {
    std::int16_t mode;
    const char* typed;
    std::int16_t count;
  };
  // The least count of 6 raises a typed 2, the limit of 36 lowers a typed 40, and 12 lies between
  // them and is kept.
  for (const TCase& c : {TCase{kArc3DMode, "2", 6}, TCase{kArc3DMode, "40", 36}, TCase{kTruncConeMode, "2", 6},
                         TCase{kTruncConeMode, "12", 12}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.typed);
    FreshDrawing();
    Prepare();
    h().Command(c.mode);
    h().Key(F(17));
    h().Text(c.typed);
    h().Run();
    EXPECT_EQ(ViewState().CurveDivision(), c.count);
    // After the typed count the command is back in its arc construction.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, c.mode, 1037, 3}));
  }
}

TEST_F(ArcSolidsTest, ToggleKeysAndTheirMessages) {
  struct TCase {
    std::int16_t mode;
    std::int16_t key;
    std::int16_t on, off;
  };
  for (const TCase& c :
       {TCase{kArc3DMode, F(9), Msg(5578), Msg(5579)}, TCase{kTruncConeMode, F(9), Msg(5459), Msg(5460)},
        TCase{kTruncConeMode, F(10), Msg(5081), Msg(5082)}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " key " + std::to_string(c.key));
    FreshDrawing();
    Prepare();
    // The switch starts off, so the first press must show the message for on and the second the
    // one for off.
    ViewState().SetSolidClosed(false);
    h().Command(c.mode);
    h().Key(c.key);
    h().Run();
    EXPECT_TRUE(InfoShown(c.on));
    h().Key(c.key);
    h().Run();
    EXPECT_TRUE(InfoShown(c.off));
    // Both flags are checked in every case: the switch pressed twice is off again, and the other
    // one was never touched.
    EXPECT_FALSE(ViewState().SolidClosed());
    EXPECT_FALSE(ViewState().VerticalEdge());
  }
}

TEST_F(ArcSolidsTest, UprightAxisSkipsTheAxisPointAndTheViewDefinitionReturns) {
  ViewState().SetVerticalEdge(true);
  Construction(0);
  h().Command(kTruncConeMode);
  // The view definition is called once during the arc construction and once while the top radius
  // is asked for; both times the command must resume where it was.
  h().Key(F(19));
  QuarterArc();
  h().Key(F(19));
  // The only point after the arc: with an upright axis it gives the top radius at once, 800 - 500
  // = 300.
  h().Point(500, 800);
  h().Run();
  EXPECT_EQ(viewDefinitions, 2);
  const std::vector<TEntityRecord> cones = Stored(TEntityType::trunc3d);
  ASSERT_EQ(cones.size(), 1u);
  ExpectNear(cones[0].cent, {0, 0, kTop - kBase}, "axis");
  EXPECT_NEAR(cones[0].rad2, 300, 1e-3);
  h().Key(F(20));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ArcSolidsTest, ProjectedViewMultipliesThePlacement) {
  TurnedView(0.9f);
  Construction(0);
  h().Command(kArc3DMode);
  QuarterArc();
  h().Run();
  const std::vector<TEntityRecord> arcs = Stored(TEntityType::arc3d);
  ASSERT_EQ(arcs.size(), 1u);
  // No height key is pressed, so the arc is expected at the top.
  TMat4 want = MakeTranslation(500, 500, kTop);
  PostMulMatrix(want, Inverse());
  // Elements larger than 1 are compared relative to their size, since the translations run into
  // the thousands and are floats.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(arcs[0].modmat.m[i], want.m[i], 1e-4 * std::max(1.0f, std::fabs(want.m[i])));
}

TEST_F(ArcSolidsTest, LinkAndLockedLayer) {
  TDbLink link;
  link.table = TShortString("ROOMS");
  link.extension = TShortString("DBF");
  link.key = TShortString("R1");
  ASSERT_TRUE(WriteDrawingDbLink("ROOM", link, true));
  // New entities now take over the drawing's link, which the first cone must carry with the key
  // R1.
  ViewState().SetLinkNewEntities(true);
  Construction(0);
  h().Command(kTruncConeMode);
  QuarterArc();
  Points({{500, 500, 0}, {700, 500, 0}});
  h().Run();
  const std::vector<TEntityRecord> cones = Stored(TEntityType::trunc3d);
  ASSERT_EQ(cones.size(), 1u);
  TDbLink copied;
  EXPECT_TRUE(ReadEntityDbLink(cones[0], copied, "ROOM"));
  EXPECT_EQ(std::string(copied.key.View()), "R1");

  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
  // With this flag on the current layer, the next cone is refused with message 5041.
  layer.owneratr = true;
  WriteLayer(layer);
  // The command is still running, so the second cone needs no new start.
  QuarterArc();
  Points({{500, 500, 0}, {700, 500, 0}});
  h().Run();
  EXPECT_EQ(Stored(TEntityType::trunc3d).size(), 1u);
  EXPECT_TRUE(InfoShown(Msg(5041)));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kTruncConeMode, 1037, 3}));
}

}  // namespace arc_solids_test
}  // namespace
}  // namespace kv
