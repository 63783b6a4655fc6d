/*
 * Drives the tangent arc chain with scripted points and keys on a drawing built from fakes, then
 * checks the stored records, prompts, messages and echo state. A test queues its input with Points
 * and Key before Run; the run ends when the input is used up, with the mode still open, so a later
 * Run without an argument carries on from there. Expected geometry comes from literal tables or
 * from TravelDirection, which recomputes headings from the stored arcs. Settings and the current
 * style are shared state, which Fresh rebuilds before they are relied on.
 */
#include "commands2d/constructions/tangent_arcs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/constructions/circle_store.h"
#include "commands2d/constructions/construction_echoes.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/distances.h"

namespace kv {
namespace {

constexpr float kTangentPi = 3.14159265f;
constexpr std::int16_t kTangentF2 = kKeyF1 + 1;
constexpr std::int16_t kTangentDelKey = 339;
// With this spacing a centred pair on a radius of 50 lies at 55 and 45, and a one-sided pair at 50
// and either 60 or 40, so the expected radii below change with it.
constexpr float kTangentW = 10;
constexpr std::int16_t kTangentPlainColour = 2;
// Emphasis changes colour and width but must leave these flags in place, so they are nonzero and
// compared on the stored records.
constexpr std::int16_t kTangentPlainAttr = 7;
constexpr std::int16_t kTangentEmphColour = 5;
constexpr std::int16_t kTangentEmphWidth = 3;

using TangentFrames = std::vector<std::int16_t>;

// The angle wrapped into -pi..pi.
double TangentWrap(double a) {
  while (a > kTangentPi) a -= 2 * kTangentPi;
  while (a <= -kTangentPi) a += 2 * kTangentPi;
  // The result lies above -pi and at most at pi: 3 * pi / 2 becomes -pi / 2, and two equal
  // headings a full turn apart differ by 0.
  return a;
}

// Worked in double and cast back; z is 0 because the results are compared in plan.
TVec3 TangentPointAt(const TEntityRecord& arc, float angle) {
  return MakeVec(static_cast<float>(arc.Center.x + arc.Radius * std::cos(double(angle))),
                 static_cast<float>(arc.Center.y + arc.Radius * std::sin(double(angle))), 0);
}

// The direction in which an arc travelled from `from` runs at `at`: counter-clockwise when it
// leaves from its start angle's end, else clockwise.
double TravelDirection(const TEntityRecord& arc, const TVec3& from, const TVec3& at) {
  // The arc's end nearer to `from` gives the sense of travel, so `from` has to be one of the two
  // ends, not some point along the arc.
  const bool ccw = DistSq2D(from, TangentPointAt(arc, arc.Startang)) < DistSq2D(from, TangentPointAt(arc, arc.Endang));
  const double a = std::atan2(double(at.y) - arc.Center.y, double(at.x) - arc.Center.x);
  // The heading is a quarter turn from the radius. On the arc about (100, 50) from 3 * pi / 2 to 2
  // * pi, left from (100, 0), the radius there points at -pi / 2 and the heading is 0, along +x.
  // The sum is not wrapped; callers wrap the difference.
  return a + (ccw ? kTangentPi / 2 : -kTangentPi / 2);
}

// A new drawing with the walls and catalogue fakes, single lines, the rubber band on, a double-line
// spacing of 10 and the current style in colour 2 with attribute flags 7.
class TangentArcsTest : public testing::TConstructionFixture {
 protected:
  // Table tests call Fresh again for each case, so entities and settings of one case do not reach
  // the next.
  TangentArcsTest() { Fresh(); }
  ~TangentArcsTest() override {
    catalogue_.reset();
    walls_.reset();
  }

  // The old fakes are dropped before the base class rebuilds the drawing and new ones are made
  // after it; the settings come last, so that they land in the new drawing.
  void Fresh() {
    catalogue_.reset();
    walls_.reset();
    TConstructionFixture::Fresh();
    walls_.emplace();
    catalogue_.emplace();
    ZoomTable().SetCurrentFactor(1);
    RegisterConstructionEchoes();
    RegisterTangentArcModes();
    TEntityStyle& style = CurrentEntityStyle();
    style.color = kTangentPlainColour;
    style.width = 0;
    style.attr = kTangentPlainAttr;
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineMode(0);
    d.SetRubberBandOn(true);
    d.SetDoubleLineSpacing(kTangentW);
    d.SetEmphasisColour(kTangentEmphColour);
    d.SetEmphasisWidth(kTangentEmphWidth);
    d.SetDefaultBase(0);
    d.SetDefaultHeight(250);
    // Half of the width 10 added to a radius of 50 gives the axis radius 55 that the wall case
    // expects.
    ViewState().SetWallAxisFactor(0.5f);
    ViewState().SetBuildingMode(false);
    ViewState().SetComponentKind("ZDI");
    catalogue_->kind = "ZDI";
  }

  // Stores in the style that is current at the call. A refused record fails the test but the
  // helper still returns it.
  TEntityRecord Add(TEntityType type, const TVec3& a, const TVec3& b) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.pt1 = a;
    r.pt2 = b;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    return r;
  }
  TEntityRecord AddArc(const TVec3& centre, float radius, float start, float end) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc);
    r.Center = centre;
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    return r;
  }
  // What the chain stored: arcs and walls, the picked element left out.
  std::vector<TEntityRecord> Stored(std::size_t skip = 1) {
    // Relies on records coming back in the order they were stored, so `skip` must equal the number
    // of entities the test added itself.
    std::vector<TEntityRecord> all = Entities();
    // With fewer records than `skip` the first iterator would otherwise lie past the end.
    if (all.size() <= skip) return {};
    return {all.begin() + static_cast<long>(skip), all.end()};
  }
  bool Shown(const std::string& text) {
    const std::vector<std::string> infos = h().InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  // While the flag is on, the layer refuses the chain's arcs with message 5041. A failed ASSERT in
  // here leaves only this helper, not the test.
  void Lock(bool on) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(h().layers[0], layer));
    layer.owneratr = on;
    WriteLayer(layer);
  }
  testing::FakeWallServices& wallServices() { return *walls_; }

 private:
  std::optional<testing::FakeWallServices> walls_;
  std::optional<testing::FakeCatalogue> catalogue_;
};

// The first arc starts at the picked element's nearer end, tangent to the way the element arrives
// there; a point left of that way gives a counter-clockwise arc, one right of it a clockwise one.
TEST_F(TangentArcsTest, TheFirstArcLeavesThePickedElementTangentially) {
  enum TElement { kLine, kLine3, kArc };
  // Angles are expected normalised. In the first case the line arrives at (100, 0) along +x, so
  // the centre is (100, c) with c * c = 50 * 50 + (50 - c) * (50 - c), which gives c = 50; seen
  // from there the start lies at 3 * pi / 2 and the point at 2 * pi.
  const struct {
    const char* name;
    TElement element;
    TVec3 pick, q;
    TVec3 centre;
    float radius, start, end;
  } cases[] = {
      {"line, its end, left", kLine, {90, 0, 0}, {150, 50, 0}, {100, 50, 0}, 50, 3 * kTangentPi / 2, 2 * kTangentPi},
      {"line, its end, right", kLine, {90, 0, 0}, {150, -50, 0}, {100, -50, 0}, 50, 0, kTangentPi / 2},
      {"line, its start, left", kLine, {10, 0, 0}, {-50, -50, 0}, {0, -50, 0}, 50, kTangentPi / 2, kTangentPi},
      {"3D line as a line", kLine3, {90, 0, 0}, {150, 50, 0}, {100, 50, 0}, 50, 3 * kTangentPi / 2, 2 * kTangentPi},
      {"arc at its start end", kArc, {49.75f, 4.99f, 0}, {100, -50, 0}, {100, 0, 0}, 50, kTangentPi,
       3 * kTangentPi / 2},
      {"arc at its end end, right", kArc, {8.5f, 49.27f, 0}, {-50, 100, 0}, {0, 100, 0}, 50, kTangentPi,
       3 * kTangentPi / 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    switch (k.element) {
      case kLine:
        Add(TEntityType::line, {0, 0, 0}, {100, 0, 0});
        break;
      case kLine3:
        // The height of 20 must not matter: the expected arc is the same as for the plain line.
        Add(TEntityType::line3, {0, 0, 20}, {100, 0, 20});
        break;
      case kArc:
        // A quarter circle from (50, 0) to (0, 50). Picked near its start it is left along -y,
        // which puts (100, -50) on the left; picked near its end it is left along -x, which puts
        // (-50, 100) on the right.
        AddArc({0, 0, 0}, 50, 0, kTangentPi / 2);
        break;
    }
    Points({k.pick, k.q});
    h().Run(kTangentArcChainMode);
    // The mode is still in the frames after the arc, waiting for the next point.
    EXPECT_EQ(h().Frames(), (TangentFrames{0, kTangentArcChainMode, 3}));
    const std::vector<TEntityRecord> arcs = Stored();
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].type, TEntityType::arc);
    EXPECT_NEAR(arcs[0].Center.x, k.centre.x, 1e-4);
    EXPECT_NEAR(arcs[0].Center.y, k.centre.y, 1e-4);
    EXPECT_NEAR(arcs[0].Radius, k.radius, 1e-4);
    EXPECT_NEAR(arcs[0].Startang, k.start, 1e-5);
    EXPECT_NEAR(arcs[0].Endang, k.end, 1e-5);
    EXPECT_EQ(arcs[0].attr, kTangentPlainAttr);
    EXPECT_NE(arcs[0].index, 0);
  }
}

TEST_F(TangentArcsTest, FiveArcsEachTangentToTheOneBeforeEachItsOwnUndoStep) {
  Add(TEntityType::line, {0, 0, 0}, {100, 0, 0});
  const std::vector<TVec3> points = {{150, 50, 0}, {200, 120, 0}, {260, 60, 0}, {300, 140, 0}, {380, 100, 0}};
  Points({{90, 0, 0}});
  for (const TVec3& p : points) Points({p});
  h().Run(kTangentArcChainMode);
  // Message 739 is the answer to a point on the tangent, so none of these points may have been
  // refused that way.
  EXPECT_FALSE(Shown("{739}"));
  const std::vector<TEntityRecord> arcs = Stored();
  ASSERT_EQ(arcs.size(), 5u);
  // Along the chain: the line arrives at (100, 0) heading along +x.
  TVec3 from{100, 0, 0};
  double arriving = 0;
  for (std::size_t k = 0; k < arcs.size(); ++k) {
    SCOPED_TRACE(k);
    // The joint and the given point must both lie on the arc's circle, so each is one radius from
    // its centre.
    EXPECT_NEAR(std::sqrt(double(DistSq2D(arcs[k].Center, from))), arcs[k].Radius, 1e-3);
    EXPECT_NEAR(std::sqrt(double(DistSq2D(arcs[k].Center, points[k]))), arcs[k].Radius, 1e-3);
    // The new arc must leave the joint with the heading the element before it arrived with;
    // wrapping makes a full turn count as no difference.
    EXPECT_LT(std::fabs(TangentWrap(TravelDirection(arcs[k], from, from) - arriving)), 1e-5);
    // Has to run while `from` is still this arc's start, which is how the sense of travel is
    // found.
    arriving = TravelDirection(arcs[k], from, points[k]);
    from = points[k];
  }
  // Counts down because one undo may take back one arc and no more, the newest first.
  for (std::size_t n = arcs.size(); n > 0; --n) {
    Undo();
    EXPECT_EQ(h().InfoTexts().back(), "{6348}{6349}{3836}{6350}{6352}");
    ASSERT_EQ(Stored().size(), n - 1);
  }
  EXPECT_EQ(Entities().size(), 1u) << "the picked line stays";
}

struct TTangentSeen {
  TEntityType type;
  float radius;  // a wall's axis radius
  bool emphasised;
};

TEST_F(TangentArcsTest, DoubleLinesAndWallsByTheSettings) {
  const TEntityType arc = TEntityType::arc, wall = TEntityType::wall;
  // `inside` is the centre of the circle both arcs lie on and `outside` is 100 away from it, twice
  // the radius, so the same side point serves both constructions.
  const TVec3 inside{100, 50, 0}, outside{100, 150, 0};
  struct TCase {
    const char* name;
    std::int16_t doubleLineMode;
    bool centred, emphasis, walls;
    std::optional<TVec3> side;  // the side point, or Shift+F10 at the side prompt when absent
    std::vector<TTangentSeen> stored;  // of one construction
  };
  // A centred pair stores its outer line first, at 50 + 10 / 2 = 55, then the inner one at 45. A
  // one-sided pair keeps the arc through the point at 50 and adds the second beside it. The back
  // key at the side prompt leaves only the first line, in the plain style.
  const std::vector<TCase> cases = {
      {"single line", 0, true, true, false, {}, {{arc, 50, false}}},
      {"centred pair", 1, true, false, false, {}, {{arc, 55, false}, {arc, 45, false}}},
      {"centred, emphasis inside", 1, true, true, false, inside, {{arc, 55, false}, {arc, 45, true}}},
      {"centred, emphasis outside", 1, true, true, false, outside, {{arc, 55, true}, {arc, 45, false}}},
      {"centred, emphasis, back key", 1, true, true, false, {}, {{arc, 55, false}}},
      {"one-sided outside", 1, false, true, false, outside, {{arc, 50, false}, {arc, 60, true}}},
      {"one-sided inside, no emphasis", 1, false, false, false, inside, {{arc, 50, false}, {arc, 40, false}}},
      {"one-sided, back key", 1, false, false, false, {}, {{arc, 50, false}}},
      {"wall", 1, false, true, true, {}, {{wall, 55, false}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineMode(c.doubleLineMode);
    d.SetDoubleLineCentred(c.centred);
    d.SetDoubleLineEmphasis(c.emphasis);
    ViewState().SetBuildingMode(c.walls);
    Add(TEntityType::line, {0, 0, 0}, {100, 0, 0});
    // A one-sided pair has to ask for its side; a centred one asks only when the emphasis must go
    // to one of its lines. The queued input must agree with this, or a side point would be taken
    // as the next point of the chain.
    const bool asks = c.doubleLineMode == 1 && !c.walls && (!c.centred || c.emphasis);
    // Both arcs lie on the circle about (100, 50) of radius 50: a quarter up to (150, 50), then
    // on to (100, 100) from there.
    Points({{90, 0, 0}});
    for (const TVec3& q : {TVec3{150, 50, 0}, TVec3{100, 100, 0}}) {
      Points({q});
      if (!asks) continue;
      if (c.side) {
        Points({*c.side});
      } else {
        h().Key(kBackKey);
      }
    }
    h().Run(kTangentArcChainMode);
    EXPECT_EQ(h().Frames(), (TangentFrames{0, kTangentArcChainMode, 3}));
    const std::vector<TEntityRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 2 * c.stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      SCOPED_TRACE(i);
      // A table row describes one construction, and the two arcs store it twice in a row, hence
      // the index modulo its length.
      const TTangentSeen& want = c.stored[i % c.stored.size()];
      const TEntityRecord& r = stored[i];
      EXPECT_EQ(r.type, want.type);
      EXPECT_EQ(r.attr, kTangentPlainAttr) << "the emphasis keeps the attribute flags";
      EXPECT_EQ(r.color, want.emphasised ? kTangentEmphColour : kTangentPlainColour);
      EXPECT_EQ(r.width, want.emphasised ? kTangentEmphWidth : 0);
      // The second arc leaves (150, 50) along +y with (100, 100) on its left, which gives the
      // angles 0 to pi / 2.
      const bool first = i < c.stored.size();
      if (r.type == wall) {
        EXPECT_NEAR(r.Bound.dis, want.radius, 1e-4);
        EXPECT_NEAR(r.Bound.vecx, 100, 1e-4);
        EXPECT_FLOAT_EQ(r.Bound.width, kTangentW);
      } else {
        EXPECT_NEAR(r.Radius, want.radius, 1e-4);
        EXPECT_NEAR(r.Center.x, 100, 1e-4);
        EXPECT_NEAR(r.Center.y, 50, 1e-4);
        EXPECT_NEAR(r.Startang, first ? 3 * kTangentPi / 2 : 0, 1e-5);
        EXPECT_NEAR(r.Endang, first ? 2 * kTangentPi : kTangentPi / 2, 1e-5);
        EXPECT_FLOAT_EQ(r.hite, 250);
      }
      // Each construction is one group.
      EXPECT_EQ(r.last, (i + 1) % c.stored.size() == 0);
    }
    // One numbering call is expected for each of the two walls, and none when lines are drawn.
    EXPECT_EQ(wallServices().calls, c.walls ? (std::vector<std::string>{"number wall", "number wall"})
                                            : std::vector<std::string>{});
  }
}

TEST_F(TangentArcsTest, UndoOfAnOutsideSideGivesTheFirstLineItsStyleBack) {
  DrawingSettings().SetDoubleLineMode(1);
  DrawingSettings().SetDoubleLineCentred(true);
  DrawingSettings().SetDoubleLineEmphasis(true);
  Add(TEntityType::line, {0, 0, 0}, {100, 0, 0});
  // The side point is outside the circle, so the emphasis falls on the outer line, which was
  // stored in the plain style before the side was given.
  Points({{90, 0, 0}, {150, 50, 0}, {100, 150, 0}});
  h().Run(kTangentArcChainMode);
  ASSERT_EQ(Stored().size(), 2u);
  EXPECT_EQ(Stored()[0].color, kTangentEmphColour);
  // This one step takes back the second line together with the restyling of the first, but not the
  // first line itself.
  Undo();
  const std::vector<TEntityRecord> left = Stored();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].color, kTangentPlainColour);
  EXPECT_EQ(left[0].width, 0);
  EXPECT_NEAR(left[0].Radius, 55, 1e-4);
}

// The mended refusal: the chain neither moves to the refused point nor leaves the point prompt.
TEST_F(TangentArcsTest, ARefusedArcLeavesTheChainAtTheEndOfTheLastStoredArc) {
  Add(TEntityType::line, {0, 0, 0}, {100, 0, 0});
  Points({{90, 0, 0}, {150, 50, 0}, {200, 120, 0}});
  h().Run(kTangentArcChainMode);
  ASSERT_EQ(Stored().size(), 2u);
  // From here on the layer refuses new arcs; the chain stands at (200, 120).
  Lock(true);
  Points({{260, 60, 0}});
  h().Run();
  EXPECT_EQ(std::count(h().engine.calls.begin(), h().engine.calls.end(), "info 5041"), 1);
  EXPECT_EQ(Stored().size(), 2u);
  EXPECT_EQ(h().Frames(), (TangentFrames{0, kTangentArcChainMode, 3}));
  EXPECT_EQ(Sys().echoKind, kEchoTangentArcChain);
  // The echo still starts at the last stored end and has not moved to the refused (260, 60).
  EXPECT_FLOAT_EQ(CurrentArcEcho().EchoP1.x, 200);
  Lock(false);
  const TVec3 next{300, 140, 0};
  Points({next});
  h().Run();
  const std::vector<TEntityRecord> arcs = Stored();
  ASSERT_EQ(arcs.size(), 3u);
  const TVec3 joint{200, 120, 0};
  EXPECT_NEAR(std::sqrt(double(DistSq2D(arcs[2].Center, joint))), arcs[2].Radius, 1e-3);
  EXPECT_NEAR(std::sqrt(double(DistSq2D(arcs[2].Center, next))), arcs[2].Radius, 1e-3);
  // The second arc ran from (150, 50) to the joint. The arc after the refusal must continue its
  // heading, as though the refused point had not been given.
  const double arriving = TravelDirection(arcs[1], {150, 50, 0}, joint);
  EXPECT_LT(std::fabs(TangentWrap(TravelDirection(arcs[2], joint, joint) - arriving)), 1e-5);
}

TEST_F(TangentArcsTest, PicksPromptsAndKeys) {
  Add(TEntityType::line, {0, 0, 0}, {100, 0, 0});
  TEntityRecord circle;
  InitEntityRecord(circle, TEntityType::circle);
  circle.Center = {300, 300, 0};
  circle.Radius = 20;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), h().layers[0]));
  // Nothing within the aperture: ignored without a word; a circle: message 742; both leave the
  // pick standing.
  DrawingSettings().SetShort(kPickApertureAt, 10);
  // With the aperture at 10, (200, -200) is near neither entity, while (320, 300) lies on the
  // circle of radius 20 about (300, 300).
  Points({{200, -200, 0}, {320, 300, 0}});
  h().Run(kTangentArcChainMode);
  EXPECT_EQ(GetMenuNumber(), 318);
  EXPECT_EQ(h().InfoTexts(), (std::vector<std::string>{"{742}"}));
  EXPECT_EQ(h().InputLines().back(), "{741}");
  EXPECT_EQ(Sys().echoKind, 0);
  // The line: the echo of kind 5 from its near end.
  Points({{90, 0, 0}});
  h().Run();
  EXPECT_EQ(h().InputLines().back(), "{734}");
  EXPECT_EQ(Sys().echoKind, kEchoTangentArcChain);
  EXPECT_EQ(Sys().lineFromBase, 1);
  // The band starts at the line's end nearer to the pick, (100, 0). EchoP2 lies behind it at x =
  // 0, so the arriving direction is +x and its left normal pi / 2.
  EXPECT_FLOAT_EQ(Sys().basePoint[0], 100);
  EXPECT_FLOAT_EQ(CurrentArcEcho().EchoP1.x, 100);
  EXPECT_FLOAT_EQ(CurrentArcEcho().EchoP2.x, 0);
  EXPECT_NEAR(CurrentArcEcho().EchoAngle, kTangentPi / 2, 1e-6);
  ASSERT_NE(GetKey(2), nullptr);
  // A point on the tangent: message 739; F1 turns the band off; another key is a global command.
  Points({{150, 0, 0}});
  h().Key(kKeyF1);
  h().Key(kTangentDelKey);
  h().Run();
  EXPECT_TRUE(Shown("{739}"));
  EXPECT_FALSE(DrawingSettings().RubberBandOn());
  // Turning the band off also clears the echo, although the point prompt stays open.
  EXPECT_EQ(Sys().echoKind, 0);
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{kTangentDelKey}));
  EXPECT_EQ(h().Frames(), (TangentFrames{0, kTangentArcChainMode, 3}));
  // Two records are skipped here, the line and the circle.
  EXPECT_TRUE(Stored(2).empty());
  // At a side prompt keys choose nothing: F1 and Del are ignored and the side is asked again.
  DrawingSettings().SetDoubleLineMode(1);
  DrawingSettings().SetDoubleLineCentred(false);
  Points({{150, 50, 0}});
  h().Key(kKeyF1);
  h().Key(kTangentDelKey);
  h().Run();
  EXPECT_EQ(h().InputLines().back(), "{520}");
  // The band is still off and the count of global commands still 1, so neither key had the effect
  // it has at the point prompt.
  EXPECT_FALSE(DrawingSettings().RubberBandOn());
  EXPECT_EQ(h().GlobalCommands().size(), 1u);
  EXPECT_EQ(Stored(2).size(), 1u);
  // The back key there: no second line, the chain goes on.
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().InputLines().back(), "{734}");
  EXPECT_EQ(Stored(2).size(), 1u);
  // F2 picks a new element; the back key at the pick leaves.
  h().Key(kTangentF2);
  h().Run();
  EXPECT_EQ(h().InputLines().back(), "{741}");
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (TangentFrames{0}));
  EXPECT_EQ(Sys().echoKind, 0);
  // Leaving the mode must clear the base line as well as the echo.
  EXPECT_EQ(Sys().lineFromBase, 0);
}

}  // namespace
}  // namespace kv
