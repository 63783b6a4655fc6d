/*
 * Drives the slab command with keys, picks and typed text, and checks the stored records,
 * messages, echo lines and open frames. The tests feed input, call Run and then look at the
 * result, often several times within one command to show that it goes on. Tables cover the plan
 * shapes, slopes, refusals and thickness directions, with expected corners listed in stored order,
 * round the outline. Plane kind 1 leads to a polygon and kind 2 to a slab, so tests that depend on
 * the type set it before the first key.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "database/layers/layers.h"
#include "database/drawing/drawing_lengths.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/testing/echo_draw_fake.h"
#include "geometry/constants.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"
#include "shell/tool_windows/coord_window_state.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace slab_test {

using testing::ExpectNear;
using testing::F;

// The working heights behind the expected corners. The tests do not set them, so they have to
// match what the drawing starts with.
constexpr float kBase = 100, kTop = 3072;

class SlabModeTest : public testing::TPrimitiveFixture {};

double Deg(double d) { return d * std::numbers::pi / 180; }

// Stores one outline per case and compares corners, flags, remembered method and undo text. The
// slope cases also pin down how typed angles are folded into -89 to 89 degrees.
TEST_F(SlabModeTest, MethodsAndHeightsTable) {
  // The far corners lie 500 across the base, so 30 degrees lifts them by about 288.7, to 388.7
  // above a base of 100.
  const double r30 = 500 * std::tan(Deg(30));
  struct TCase {
    const char* name;
    int method;
    const char* slope;  // nullptr: the working height
    std::vector<TVec3> picks;
    std::vector<TVec3> corners;
  };
  // In the trapezoid, p3 lies 200 in from p1, so its partner lies 200 in from p2, at 800. In the
  // four-point case the leg from (1000, 0) through (900, 300) loses 100 in x for every 300 in y,
  // which makes 166.7 at y = 500.
  const std::vector<TCase> cases = {
      {"parallelogram", 0, nullptr, {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {1200, 500, kTop}, {200, 500, kTop}}},
      {"symmetric trapezoid", 1, nullptr, {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {800, 500, kTop}, {200, 500, kTop}}},
      {"four points", 2, nullptr, {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}, {900, 300, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {1000 - 500.0f / 3, 500, kTop}, {200, 500, kTop}}},
      {"triangle", 3, nullptr, {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {200, 500, kTop}}},
      {"triangle with its edge on top", 4, nullptr, {{0, 500, 0}, {1000, 500, 0}, {500, 0, 0}},
       {{0, 500, kTop}, {1000, 500, kTop}, {500, 0, kBase}}},
      {"vertical band", 5, nullptr, {{0, 0, 0}, {1000, 0, 0}},
       {{0, 0, kBase}, {1000, 0, kTop}, {1000, 0, kTop - 200}, {0, 0, kBase - 200}}},
      {"parallelogram sloped 30", 0, "30", {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {1200, 500, float(kBase + r30)}, {200, 500, float(kBase + r30)}}},
      {"triangle sloped 30", 3, "30", {{0, 0, 0}, {1000, 0, 0}, {200, -500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {200, -500, float(kBase + r30)}}},
      {"top-edge triangle sloped 30", 4, "30", {{0, 500, 0}, {1000, 500, 0}, {500, 0, 0}},
       {{0, 500, kTop}, {1000, 500, kTop}, {500, 0, float(kBase + r30)}}},
      {"slope 120 is 89", 3, "120", {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {200, 500, float(kBase + 500 * std::tan(Deg(89)))}}},
      {"slope 300 is -60", 3, "300", {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {200, 500, float(kBase - 500 * std::tan(Deg(60)))}}},
      {"slope 200 is -89", 3, "200", {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {200, 500, float(kBase - 500 * std::tan(Deg(89)))}}},
      {"slope -100 is -89", 3, "-100", {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {200, 500, float(kBase - 500 * std::tan(Deg(89)))}}},
      {"slope -300 is 60", 3, "-300", {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {200, 500, float(kBase + 500 * std::tan(Deg(60)))}}},
      {"a flat parallelogram on its base line is stored", 0, nullptr, {{0, 0, 0}, {1000, 0, 0}, {300, 0, 0}},
       {{0, 0, kBase}, {1000, 0, kBase}, {1300, 0, kTop}, {300, 0, kTop}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrawing();
    ViewState().SetPlaneKind(1);
    // Plays no part in the polygon's thick value, but the vertical band takes its lower edge from
    // it: 3072 - 200 and 100 - 200.
    ViewState().SetSolidThickness(200);
    h().Command(kSlabMode);
    h().Key(F(c.method + 1));
    if (c.slope) {
      // The slope key suspends the first pick, the text answers the angle request, and the picks
      // below then start from the first point.
      h().Key(F(15));
      h().Text(c.slope);
    }
    for (const TVec3& p : c.picks) h().Point(p.x, p.y);
    h().Run();
    const std::vector<TEntityRecord> stored = Stored(TEntityType::polygon);
    ASSERT_EQ(stored.size(), 1u);
    const TEntityRecord& r = stored[0];
    ASSERT_EQ(r.npnts, static_cast<std::int16_t>(c.corners.size()));
    // The tolerance of 0.5 leaves room for the 89 degree cases: the tangent is so steep there that
    // an error of 1e-7 radians in the slope moves a corner 500 away by about 0.16.
    for (std::size_t i = 0; i < c.corners.size(); ++i)
      ExpectNear(r.poly[i], c.corners[i], "corner " + std::to_string(i), 0.5);
    // Plane kind 1 stores a flat polygon, which has neither a thickness point nor the slab flag.
    EXPECT_EQ(r.thick, ZeroVec);
    EXPECT_FALSE(r.slab);
    EXPECT_TRUE(r.isln[0] && r.isln[r.npnts - 1]);
    EXPECT_EQ(ViewState().SlabMethod(), c.method);
    EXPECT_NE(LastUndoHint().find("{" + std::to_string(kSlabMethodLabels[c.method]) + "}"), std::string::npos);
    // The command goes on with the method's first point.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kSlabMode, 3}));
  }
}

// Method 6 takes x, y and z as typed. Heights, slope and the projected view must leave them alone,
// hence the turned view and z values that differ from both working heights.
TEST_F(SlabModeTest, TypedThreeDimensionalPointsThroughTheCoordinateInput) {
  DrawingSettings().SetReal(coord_at::kRelativeOrigin, 0);
  ViewState().SetShort(coord_at::kInputMode, 1);  // typed from the relative origin
  TurnedView(0.5f);                                // never applied to typed points
  ViewState().SetPlaneKind(1);
  double k = 0;
  // k is the stored length of one typed unit, so the expected corners and the tolerance are scaled
  // by it and the test holds in whatever unit is set.
  ASSERT_TRUE(ParseLength("1", k));
  h().Command(kSlabMode);
  h().Key(F(7));
  for (const char* xyz : {"10 20 30", "40 20 30", "10 50 60"}) {
    h().Key(' ');
    std::string s(xyz);
    // Sends the three numbers as separate texts. In "10 20 30" the pieces start at 0, 3 and 6;
    // after the last one, at passes the end of the string and the loop stops.
    for (std::size_t at = 0, next; at < s.size(); at = next + 1) {
      next = s.find(' ', at);
      if (next == std::string::npos) next = s.size();
      h().Text(s.substr(at, next - at));
    }
  }
  h().Run();
  const std::vector<TEntityRecord> stored = Stored(TEntityType::polygon);
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored[0].npnts, 3);
  const TVec3 want[3] = {{10, 20, 30}, {40, 20, 30}, {10, 50, 60}};
  for (int i = 0; i < 3; ++i)
    ExpectNear(stored[0].poly[i], ScaleVec(want[i], static_cast<float>(k)), "corner " + std::to_string(i), 0.05 * k);
}

// After the refused picks nothing may be stored or reported, and the remaining picks must then
// complete one entity, which shows that the command kept its place.
TEST_F(SlabModeTest, RefusedPointsAreAskedAgainWithoutAMessage) {
  struct TCase {
    const char* name;
    int method;
    std::vector<TVec3> refused;  // the picks up to the one refused
    std::vector<TVec3> rest;     // what completes the outline afterwards
    bool restart = false;        // the method is started again first (Shift+F10)
  };
  // For the crossing legs, p3 at (700, 500) puts p4 at (300, 500); the second try at (300, 500)
  // swaps them and passes. The pick at (1500, 0) makes the leg from p2 run along the base, so it
  // does not meet the line through p3. The top-edge case restarts because its two equal edge
  // points are already filed, and another third pick would be refused as well.
  const std::vector<TCase> cases = {
      {"parallelogram: second on the first", 0, {{0, 0, 0}, {0, 0, 0}}, {{1000, 0, 0}, {0, 500, 0}}},
      {"trapezoid: second on the first", 1, {{0, 0, 0}, {0, 0, 0}}, {{1000, 0, 0}, {200, 500, 0}}},
      {"four points: second on the first", 2, {{0, 0, 0}, {0, 0, 0}},
       {{1000, 0, 0}, {200, 500, 0}, {900, 300, 0}}},
      {"triangle: second on the first", 3, {{0, 0, 0}, {0, 0, 0}}, {{1000, 0, 0}, {0, 500, 0}}},
      {"band: second on the first", 5, {{0, 0, 0}, {0, 0, 0}}, {{1000, 0, 0}}},
      {"top-edge triangle: third after a coincident edge", 4, {{0, 0, 0}, {0, 0, 0}, {500, 500, 0}},
       {{0, 0, 0}, {1000, 0, 0}, {500, 500, 0}}, true},
      {"trapezoid: legs crossing", 1, {{0, 0, 0}, {1000, 0, 0}, {700, 500, 0}}, {{300, 500, 0}}},
      {"four points: a fourth pick parallel to the base", 2, {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}, {1500, 0, 0}},
       {{900, 300, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrawing();
    ViewState().SetSolidThickness(200);
    h().Command(kSlabMode);
    h().Key(F(c.method + 1));
    for (const TVec3& p : c.refused) h().Point(p.x, p.y);
    h().Run();
    EXPECT_TRUE(Entities().empty());
    // Checked before the restart key, which shows a message of its own.
    EXPECT_TRUE(h().InfoTexts().empty());
    if (c.restart) h().Key(F(20));
    for (const TVec3& p : c.rest) h().Point(p.x, p.y);
    h().Run();
    const std::vector<TEntityRecord> stored = Entities();
    ASSERT_EQ(stored.size(), 1u);
    // A corner computed from a degenerate base could come out as infinity or not a number, so
    // finiteness is checked in plan.
    for (int i = 0; i < stored[0].npnts; ++i) {
      EXPECT_TRUE(std::isfinite(stored[0].poly[i].x) && std::isfinite(stored[0].poly[i].y)) << i;
    }
  }
}

// Compares the thickness vector for F9 and F10. The picks are chosen so that the normal comes out
// pointing up, pointing down before it is turned, and with no length at all.
TEST_F(SlabModeTest, SlabThicknessVerticalOrAlongTheUpwardNormal) {
  struct TCase {
    const char* name;
    std::int16_t key;  // F9 vertical, F10 along the normal
    const char* slope;
    std::vector<TVec3> picks;
    TVec3 lift;  // thick - p1
  };
  const float t = 200;
  // The parallelogram rises from 100 to 3072 over 500 across the base: its normal leans back.
  const double rise = kTop - kBase, len = std::hypot(500.0, rise);
  // The collinear case needs the slope of 0: it keeps the far corners at the base height, so all
  // four lie on one line. At the working height the same picks would span an upright plane, which
  // does have a normal.
  const std::vector<TCase> cases = {
      {"vertical", F(9), nullptr, {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}}, {0, 0, t}},
      {"along the normal", F(10), nullptr, {{0, 0, 0}, {1000, 0, 0}, {200, 500, 0}},
       {0, float(-t * rise / len), float(t * 500 / len)}},
      {"along the normal of a clockwise outline, still upwards", F(10), nullptr,
       {{1000, 0, 0}, {0, 0, 0}, {800, 500, 0}}, {0, float(-t * rise / len), float(t * 500 / len)}},
      {"collinear corners have no normal: vertical", F(10), "0", {{0, 0, 0}, {1000, 0, 0}, {300, 0, 0}}, {0, 0, t}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrawing();
    // Must come before F9 or F10, which the mode ignores for plane kind 1.
    ViewState().SetPlaneKind(2);
    ViewState().SetSolidThickness(t);
    h().Command(kSlabMode);
    h().Key(F(1));
    h().Key(c.key);
    if (c.slope) {
      h().Key(F(15));
      h().Text(c.slope);
    }
    for (const TVec3& p : c.picks) h().Point(p.x, p.y);
    h().Run();
    const std::vector<TEntityRecord> stored = Stored(TEntityType::slab3d);
    ASSERT_EQ(stored.size(), 1u);
    const TEntityRecord& r = stored[0];
    EXPECT_TRUE(r.slab);
    EXPECT_TRUE(InfoShown(c.key == F(9) ? Msg(5411) : Msg(5421)));
    // thick is stored as a point, so the first corner is subtracted to get the offset.
    ExpectNear(SubVec(r.thick, r.poly[0]), c.lift, "lift");
  }
}

// Draws two triangles within one command and undoes them one at a time, comparing dumps of the
// whole drawing taken before and between them.
TEST_F(SlabModeTest, EachSlabIsOneUndoStepAndAGroupOfItsOwn) {
  ViewState().SetPlaneKind(2);
  ViewState().SetSolidThickness(100);
  // With linking off, both records are expected to carry the last flag, which closes a group after
  // each slab.
  ViewState().SetLinkNewEntities(false);
  const std::string empty = testing::DumpDrawing();
  h().Command(kSlabMode);
  h().Key(F(4));
  Points({{0, 0, 0}, {1000, 0, 0}, {0, 500, 0}});
  h().Run();
  const std::string one = testing::DumpDrawing();
  // No key is needed before the second triangle, because storing the first returns the mode to the
  // method's first pick.
  Points({{2000, 0, 0}, {3000, 0, 0}, {2000, 500, 0}});
  h().Run();
  const std::vector<TEntityRecord> stored = Entities();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(stored[0].last);
  EXPECT_TRUE(stored[1].last);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(one, testing::DumpDrawing()), "");
  Undo();
  EXPECT_EQ(testing::DumpDifferences(empty, testing::DumpDrawing()), "");
}

// The corners get their heights in view coordinates first and are mapped afterwards, so the
// expected values are the picks with z filled in, passed through the inverse transform.
TEST_F(SlabModeTest, ProjectedViewMapsCornersAndThickness) {
  for (bool singular : {false, true}) {
    SCOPED_TRACE(singular ? "singular" : "turned");
    FreshDrawing();
    TurnedView(0.7f, singular);
    ViewState().SetPlaneKind(2);
    ViewState().SetSolidThickness(100);
    h().Command(kSlabMode);
    h().Key(F(4));
    Points({{0, 0, 0}, {1000, 0, 0}, {0, 500, 0}});
    h().Run();
    const std::vector<TEntityRecord> stored = Stored(TEntityType::slab3d);
    ASSERT_EQ(stored.size(), 1u);
    const TVec3 picks[3] = {{0, 0, kBase}, {1000, 0, kBase}, {0, 500, kTop}};
    for (int i = 0; i < 3; ++i)
      ExpectNear(stored[0].poly[i], TransformPoint(picks[i], Inverse()), "corner " + std::to_string(i));
    // The thickness point is mapped like a corner. Mapping the offset (0, 0, 100) alone would miss
    // the position of the first corner.
    ExpectNear(stored[0].thick, TransformPoint(MakeVec(0, 0, kBase + 100), Inverse()), "thick");
  }
}

// The band of the last point drags the outline the method would give, with the line from p1.
TEST_F(SlabModeTest, TheBandDragsTheOutline) {
  using TLine = testing::FakeEchoDraw::TLine;
  struct TCase {
    const char* name;
    int method;
    std::vector<TVec3> picks;
    // The edge from the last corner back to p1 is missing from these lists on purpose, as the note
    // in the loop below explains.
    std::vector<TLine> lines;  // cursor at (200, 500)
  };
  const std::vector<TCase> cases = {
      {"parallelogram", 0, {{0, 0, 0}, {1000, 0, 0}},
       {{0, 0, 1000, 0}, {1000, 0, 1200, 500}, {200, 500, 1200, 500}}},
      {"trapezoid", 1, {{0, 0, 0}, {1000, 0, 0}},
       {{0, 0, 1000, 0}, {800, 500, 1000, 0}, {200, 500, 800, 500}}},
      {"triangle", 3, {{0, 0, 0}, {1000, 0, 0}}, {{0, 0, 1000, 0}, {200, 500, 1000, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDrawing();
    testing::FakeEchoDraw screen;
    h().Command(kSlabMode);
    h().Key(F(c.method + 1));
    for (const TVec3& p : c.picks) h().Point(p.x, p.y);
    h().Run();
    // Drops what was drawn while the picks were made, so just the band under test is compared.
    screen.xorLines.clear();
    DrawRubberBand(MakeVec(200, 500, 0), true);
    std::vector<TLine> shown;
    for (const auto& [x1, y1, x2, y2] : screen.Shown())
      shown.emplace_back(std::round(x1), std::round(y1), std::round(x2), std::round(y2));
    // Both lists are sorted because the order in which the edges are drawn does not matter here.
    std::sort(shown.begin(), shown.end());
    // The band's own line from p1 to the cursor is the closing edge of the outline: drawn twice, gone.
    std::vector<TLine> want = c.lines;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shown, want);
    // Drawing the same band a second time must cancel each line, leaving nothing behind on the
    // screen.
    DrawRubberBand(MakeVec(200, 500, 0), false);
    EXPECT_TRUE(screen.Shown().empty());
  }
}

// Follows the step through the frame keys: the view definition returns to the second pick, the
// back key at the third pick restarts the method, and the same key at the first pick leaves the
// command.
TEST_F(SlabModeTest, KeysOfTheFrame) {
  h().Command(kSlabMode);
  h().Key(F(4));
  h().Point(0, 0);
  h().Key(F(19));  // the view definition, then back to the second point
  // If the step had not been restored, this point would not count as the second one, and the back
  // key after it would not find the method part-way through.
  h().Point(1000, 0);
  h().Key(F(20));  // back to the method's first point
  h().Run();
  EXPECT_EQ(viewDefinitions, 1);
  EXPECT_TRUE(InfoShown(Msg(2473)));
  // Two of the three picks were made before the restart, and they must not end up in an entity.
  EXPECT_TRUE(Entities().empty());
  h().Key(F(20));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(SlabModeTest, ALockedLayerIsReportedAndTheCommandGoesOn) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
  // Stands for a layer that refuses new entities.
  layer.owneratr = true;
  WriteLayer(layer);
  h().Command(kSlabMode);
  h().Key(F(4));
  Points({{0, 0, 0}, {1000, 0, 0}, {0, 500, 0}});
  h().Run();
  EXPECT_TRUE(Entities().empty());
  EXPECT_TRUE(InfoShown(Msg(5041)));
  // The mode returns to its first pick after the store call whether or not an entity was written,
  // so the command is still open.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kSlabMode, 3}));
}

}  // namespace slab_test
}  // namespace
}  // namespace kv
