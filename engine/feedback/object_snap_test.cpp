// Object snap: each kind in the plan, in a projected view and on the working plane, from the cursor
// to the point, its kind and the info line; the aperture, ties, the three failures, the empty
// candidate set afterwards, points that are no sane singles; and the marker's figures.
#include "engine/feedback/object_snap.h"

#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "engine/ports/shell.h"
#include "engine/testing/view_fakes.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Both settings stay public so that a test can change them between snaps: one test turns virtual
// intersections on, and the marker test walks through three marker sizes.
class FakeSnapOptions final : public testing::TPortFake<TSnapOptionsPort> {
 public:
  bool VirtualIntersections() override { return virtualIntersections; }
  int SnapMarkerSize() override { return markerSize; }
  bool ShowSnapMarker() override { return true; }
  bool ShowReferencePoint() override { return false; }
  bool virtualIntersections = false;
  int markerSize = 5;
};

// The type can be replaced because a projected snap treats the line3 type differently from the
// plain one when it pairs lines for intersections.
TEntityRecord SnapLine(TVec3 a, TVec3 b, TEntityType type = TEntityType::line) {
  TEntityRecord r;
  r.type = type;
  r.pt1 = a;
  r.pt2 = b;
  return r;
}

// Angles are in radians. A sweep of a full turn or more makes a circle and a shorter one an arc,
// so the default 0 to TwoPi gives a circle.
TEntityRecord SnapCircle(TVec3 centre, float radius, float start = 0, float end = TwoPi) {
  TEntityRecord r;
  r.type = end - start >= TwoPi ? TEntityType::circle : TEntityType::arc;
  r.Center = centre;
  r.Radius = radius;
  r.Startang = start;
  r.Endang = end;
  return r;
}

// Corners run from the lower left through the lower right, and every edge flag is set. The nil
// hole addresses leave the polygon without holes.
TEntityRecord SnapSquare(float x, float y, float size) {
  TEntityRecord r;
  r.type = TEntityType::polygon;
  r.npnts = 4;
  r.poly[0] = {x, y, 0};
  r.poly[1] = {x + size, y, 0};
  r.poly[2] = {x + size, y + size, 0};
  r.poly[3] = {x, y + size, 0};
  for (bool& e : r.isln) e = true;
  SetNilAddress(r.firstHole);
  SetNilAddress(r.lastHole);
  return r;
}

// The insert is an identity matrix with the position in elements 12 to 14. Its definition address
// is nil, so the insertion point is all a snap can find on it.
TEntityRecord SnapInsert(TVec3 at) {
  TEntityRecord r;
  r.type = TEntityType::symbol;
  SetIdentity(r.modmat);
  r.modmat.m[12] = at.x;
  r.modmat.m[13] = at.y;
  r.modmat.m[14] = at.z;
  SetNilAddress(r.defAddr);
  return r;
}

enum class TSnapView { plan, projected, workingPlane };

// A view tilted about x: points on the x axis stay where they are, heights come forward.
TMat4 TiltedView() { return MakeRotation(0, -HalfPi / 2); }

class ObjectSnapTest : public ::testing::Test {
 protected:
  // At the fixture's scale one pixel is one world unit, so the aperture of 5 reaches 5 units. The
  // distances chosen in the tests depend on that.
  void SetUp() override {
    DrawingSettings().SetShort(snap_at::kAperture, 5);
    DrawingSettings().SetShort(snap_at::kDivisions, 4);
  }

  // Plan and working plane share view kind 0; only the working-plane switch and the matrix tell
  // them apart. Both switches are written on each call, so a test may change views in a loop.
  void Use(TSnapView v) {
    ViewState().SetShort(snap_at::kViewKind, v == TSnapView::projected ? 1 : 0);
    ViewState().SetShort(snap_at::kWorkingPlane, v == TSnapView::workingPlane ? 1 : 0);
    TViewMatrices matrices;
    // The working plane lies 3 below the view's plane: heights change, the plan does not.
    matrices.effective = v == TSnapView::plan           ? IdentityMatrix
                         : v == TSnapView::workingPlane ? MakeTranslation(0, 0, -3)
                                                        : TiltedView();
    // The inverse is derived from the matrix just chosen, so the pair handed to the port agrees. A
    // stale inverse would carry points back to the wrong world position.
    InvertMatrix(matrices.effective, matrices.inverse);
    ViewDisplayPort().SetViewMatrices(matrices);
  }
  // Turns kind codes into the set's bits: {1, 10} becomes 2 + 1024 = 1026, and an empty list gives
  // 0, which is the case of nothing being sought.
  void Kinds(const std::vector<int>& bits) {
    std::uint16_t set = 0;
    for (int b : bits) set = static_cast<std::uint16_t>(set | (1u << b));
    DrawingSettings().SetWord(snap_at::kKinds, set);
  }
  // A failed assertion leaves only this helper, not the test that called it; the test then runs on
  // without the entity.
  void Add(TEntityRecord r) { ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), drawing.layers[0])); }
  std::vector<std::string> Infos() const {
    std::vector<std::string> out;
    // The status fake records its calls as text. Those that begin with "info " are info-line
    // messages, and dropping these five characters leaves the message itself.
    for (const auto& c : status.calls)
      if (c.rfind("info ", 0) == 0) out.push_back(c.substr(5));
    return out;
  }
  std::string LastInfo() const { return Infos().empty() ? "" : Infos().back(); }

  // Members are built in this order and destroyed in reverse, so the context exists before the
  // drawing and the fakes and outlives them.
  testing::FreshContext fresh;
  testing::TDrawingFixture drawing{1};
  testing::FakeViewVectoriser vectoriser;
  testing::FakeViewEcho view;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;  // above the status fake, so that the info line exists
  FakeSnapOptions options;
};

struct TSnapCase {
  const char* name;
  TSnapView view;
  std::vector<int> kinds;
  std::vector<TEntityRecord> entities;
  TVec3 cursor;
  TVec3 point;  // the answer
  std::int16_t kind;
  std::string info;  // the start of the info line
  friend void PrintTo(const TSnapCase& c, std::ostream* os) { *os << c.name; }
};

const TVec3 kRight{10, 0, 0};
const TEntityRecord kAxisLine = SnapLine({0, 0, 0}, kRight);

class SnapKinds : public ObjectSnapTest, public ::testing::WithParamInterface<TSnapCase> {};

TEST_P(SnapKinds, CursorToPointKindAndMessage) {
  const TSnapCase& c = GetParam();
  Use(c.view);
  Kinds(c.kinds);
  // Only the perpendicular and tangent cases depend on this point. From (5, 5) the foot on the x
  // axis is (5, 0). The circle about (5, 15) with radius 3 is 10 away, so the tangent point lies 9
  // / 10 = 0.9 below its centre and 3 * sqrt(1 - 0.09) = 2.862 to the side: (7.862, 14.1), on the
  // cursor's side.
  Sys().basePoint[0] = 5;  // the reference point, valid while a rubber line runs from it
  Sys().basePoint[1] = 5;
  Sys().lineFromBase = 1;
  for (const TEntityRecord& e : c.entities) Add(e);
  TVec3 p = c.cursor;
  ASSERT_TRUE(ObjectSnap(p)) << c.name << ": " << LastInfo();
  EXPECT_NEAR(p.x, c.point.x, 1e-3) << c.name;
  EXPECT_NEAR(p.y, c.point.y, 1e-3) << c.name;
  EXPECT_NEAR(p.z, c.point.z, 1e-3) << c.name;
  ASSERT_NE(GetSnapMarker(), nullptr) << c.name;
  EXPECT_EQ(GetSnapMarker()->kind, c.kind) << c.name;
  EXPECT_EQ(LastInfo().rfind(c.info, 0), 0u) << c.name << ": " << LastInfo();
  // The candidates must be gone after a successful snap too; the failure test checks the same for
  // misses.
  EXPECT_EQ(SelectionSetCount(kSnapCandidateSet), 0) << c.name;
}

const TEntityRecord kUpright = SnapLine({5, -5, 0}, {5, 5, 0});

INSTANTIATE_TEST_SUITE_P(
    Table, SnapKinds,
    ::testing::Values(
        TSnapCase{"nearest on a line", TSnapView::plan, {0}, {kAxisLine}, {4, 1, 0}, {4, 0, 0}, 0, "{6155}{1062}{6167}"},
        TSnapCase{"end point", TSnapView::plan, {1}, {kAxisLine}, {9, 1, 0}, kRight, 1, "{6156}{1062}"},
        TSnapCase{"mid point", TSnapView::plan, {2}, {kAxisLine}, {5.5f, 1, 0}, {5, 0, 0}, 2, "{6157}"},
        TSnapCase{"centre", TSnapView::plan, {3}, {SnapCircle({0, 0, 0}, 3)}, {1, 0.5f, 0}, {0, 0, 0}, 3, "{6158}{1063}"},
        TSnapCase{"quadrant", TSnapView::plan, {5}, {SnapCircle({0, 0, 0}, 3)}, {2.5f, 1, 0}, {3, 0, 0}, 5, "{6159}"},
        TSnapCase{"intersection", TSnapView::plan, {6}, {kAxisLine, kUpright}, {4, 1, 0}, {5, 0, 0}, 6,
                  "{6160}{1062}{6168}{1062}{6167}"},
        TSnapCase{"perpendicular from the reference", TSnapView::plan, {8}, {kAxisLine}, {4, 1, 0}, {5, 0, 0}, 8,
                  "{6161}"},
        TSnapCase{"tangent from the reference", TSnapView::plan, {9}, {SnapCircle({5, 15, 0}, 3)}, {7, 11, 0},
                  {7.862f, 14.1f, 0}, 9, "{6162}"},
        TSnapCase{"division points", TSnapView::plan, {11}, {SnapLine({0, 0, 0}, {8, 0, 0})}, {5.8f, 0.5f, 0},
                  {6, 0, 0}, 11, "{6163}4{6169}{1062}"},
        TSnapCase{"nearest drawn vertex", TSnapView::plan, {3}, {SnapSquare(0, 0, 10)}, {9, 1, 0}, kRight, 100,
                  "{6165}"},
        TSnapCase{"vertex and mid edge of a polygon", TSnapView::plan, {2}, {SnapSquare(0, 0, 10)}, {5.5f, 0.5f, 0},
                  {5, 0, 0}, 2, "{6157}"},
        TSnapCase{"projected vertex", TSnapView::projected, {3}, {SnapLine({0, 0, 0}, kRight, TEntityType::line3)},
                  {9, 1, 0}, kRight, 100, "{6165}"},
        TSnapCase{"projected mid point", TSnapView::projected, {2}, {kAxisLine}, {5.5f, 0.5f, 0}, {5, 0, 0}, 2,
                  "{6157}"},
        TSnapCase{"projected divisions", TSnapView::projected, {11}, {SnapLine({0, 0, 0}, {8, 0, 0})},
                  {5.8f, 0.5f, 0}, {6, 0, 0}, 11, "{6163}4{6169}"},
        TSnapCase{"projected intersection of 3D lines", TSnapView::projected, {6},
                  {SnapLine({0, 0, 0}, kRight, TEntityType::line3), SnapLine({5, -5, 0}, {5, 5, 0}, TEntityType::line3)},
                  {4.5f, 0.5f, 0}, {5, 0, 0}, 6, "{6160}{1071}{6168}{1071}"},
        TSnapCase{"working-plane height from the world point", TSnapView::workingPlane, {2},
                  {SnapLine({0, 0, 0}, {10, 0, 20}, TEntityType::line3)}, {5.5f, 0.5f, 0}, {5, 0, 10}, 2, "{6157}"},
        TSnapCase{"working-plane height of an edge", TSnapView::workingPlane, {12},
                  {SnapLine({0, 0, -10}, {10, 0, 10}, TEntityType::line3)}, {5.5f, 0.5f, 0}, {6.5f, 0, 3}, 12,
                  "{6164}"}),
    [](const ::testing::TestParamInfo<TSnapCase>& param) {
      // GoogleTest accepts only letters, digits and underscores here and needs distinct names, so
      // two cases may not differ in punctuation alone. The cast keeps isalnum defined for negative
      // characters.
      std::string name = param.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Kinds 0 and 1 are on, yet the insertion switch decides: the result carries the insertion kind,
// which has no bit in the kind set.
TEST_F(ObjectSnapTest, SymbolInsertsByTheirInsertionPoint) {
  ViewState().SetByte(snap_at::kInsertionPoint, 1);
  Kinds({0, 1});
  Add(SnapInsert({3, 4, 0}));
  TVec3 p{4, 4, 0};
  ASSERT_TRUE(ObjectSnap(p));
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(GetSnapMarker()->kind, kSnapInsertion);
  EXPECT_EQ(LastInfo().rfind("{6166}", 0), 0u);
}

TEST_F(ObjectSnapTest, TheApertureIsStrictAndTiesGoToTheFirst) {
  Kinds({1});
  Add(SnapLine({-5, 5, 0}, {-5, 10, 0}));  // exactly 5 away: no candidate
  TVec3 p{0, 5, 0};
  EXPECT_FALSE(ObjectSnap(p));
  EXPECT_EQ(LastInfo(), "{1057}");
  EXPECT_EQ(p.x, 0);
  Add(SnapLine({1, 0, 0}, {1, 2, 0}));   // both ends 1 from (0, 1)
  Add(SnapLine({-1, 0, 0}, {-1, 2, 0}));  // as near, later
  // All four ends of the two added lines are the same distance from this cursor, sqrt(2), so only
  // the order of the search can decide. The first end of the line added first wins. The line at x
  // = -5 is still out of reach.
  TVec3 q{0, 1, 0};
  ASSERT_TRUE(ObjectSnap(q));
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, 0);
}

TEST_F(ObjectSnapTest, FailuresLeaveThePointAndTheCandidateSetEmpty) {
  Add(kAxisLine);
  // The three messages tell apart the stages at which a snap can fail: no kinds enabled, no entity
  // within the aperture, and candidates that offer no point of the kinds sought.
  struct TCase {
    std::vector<int> kinds;
    TVec3 cursor;
    const char* info;
  } const cases[] = {
      {{}, {5, 1, 0}, "{1221}"},
      {{1}, {5, 50, 0}, "{1057}"},
      {{3}, {5, 1, 0}, "{1220}"},  // a line has no centre
  };
  for (const TCase& c : cases) {
    Kinds(c.kinds);
    TVec3 p = c.cursor;
    EXPECT_FALSE(ObjectSnap(p)) << c.info;
    EXPECT_EQ(p.x, c.cursor.x);
    EXPECT_EQ(p.y, c.cursor.y);
    EXPECT_EQ(LastInfo(), c.info);
    EXPECT_EQ(SelectionSetCount(kSnapCandidateSet), 0);
    // No snap has succeeded in this test, so this shows that a miss makes no marker; it does not
    // show what happens to an earlier one.
    EXPECT_EQ(GetSnapMarker(), nullptr);
  }
}

TEST_F(ObjectSnapTest, NoDivisionsGiveNoPointInAnyView) {
  // With zero parts a step computed as length over parts would not be finite, which is why the
  // coordinate is checked as well as the message.
  DrawingSettings().SetShort(snap_at::kDivisions, 0);
  Kinds({11});
  Add(SnapLine({0, 0, 0}, {20, 0, 0}));
  for (TSnapView v : {TSnapView::plan, TSnapView::projected, TSnapView::workingPlane}) {
    Use(v);
    TVec3 p{10, 0.5f, 0};  // the vertices lie beyond the aperture
    EXPECT_FALSE(ObjectSnap(p));
    EXPECT_EQ(LastInfo(), "{1220}");
    EXPECT_TRUE(std::isfinite(p.x));
  }
}

TEST_F(ObjectSnapTest, NearlyParallelLinesMeetingBeyondTheSingleRangeGiveNoPoint) {
  GeometryState().WorldPixelSize = 0.01f;
  options.virtualIntersections = true;
  Kinds({6});
  Add(SnapLine({0, 0, 0}, {1e6f, 0, 0}));
  // The second line rises by one single-precision step, about 1.19e-7, over a length of 1e6.
  // Extended backwards it meets the first near x = -8.4e12. That is far outside both lines, so
  // virtual intersections must be on for the crossing to be considered at all.
  Add(SnapLine({0, 1, 0}, {1e6f, std::nextafter(1.0f, 2.0f), 0}));
  TVec3 p{5, 0.5f, 0};
  EXPECT_FALSE(ObjectSnap(p));
  EXPECT_EQ(LastInfo(), "{1220}");
}

// Only the partners of the projected intersections are 3D and auxiliary lines: a later candidate
// of another type is still looked at.
TEST_F(ObjectSnapTest, ProjectedIntersectionsLeaveLaterCandidatesOfOtherTypes) {
  Use(TSnapView::projected);
  Kinds({6});
  Add(SnapLine({-20, 0, 0}, {20, 0, 0}, TEntityType::line3));
  // This line's type makes it no partner for the line3 before it, so no intersection arises. Its
  // end at (3, 1) is one unit from the cursor and is offered as a vertex instead. The tilt is
  // about the x axis, so x can be compared exactly.
  Add(SnapLine({3, 1, 0}, {3, 30, 0}));
  TVec3 p{2, 1, 0};
  ASSERT_TRUE(ObjectSnap(p));
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(GetSnapMarker()->kind, kSnapVertex);
}

// Both ends of the first line are about 1.8 from the cursor, while the second line has an end only
// 0.5 away. Adding kind 6 makes the search look at both lines; being parallel they give no
// intersection, and the nearer end wins.
TEST_F(ObjectSnapTest, FirstOnlyStopsAtTheFirstCandidateUnlessIntersectionsAreOn) {
  Kinds({1, kSnapFirstOnlyBit});
  Add(SnapLine({0, 0, 0}, {0, 3, 0}));
  Add(SnapLine({1, 0, 0}, {1, 1, 0}));
  TVec3 p{1, 1.5f, 0};
  ASSERT_TRUE(ObjectSnap(p));
  EXPECT_EQ(p.x, 0);  // the nearer end of the second line was never looked at
  Kinds({1, 6, kSnapFirstOnlyBit});
  TVec3 q{1, 1.5f, 0};
  ASSERT_TRUE(ObjectSnap(q));
  EXPECT_EQ(q.x, 1);
}

// Three heights are in play: the cursor's 0, the line's 2 and the base height 7. Only the last may
// appear in the result.
TEST_F(ObjectSnapTest, TheResultLiesAtTheBaseHeightUnlessOnTheWorkingPlane) {
  DrawingSettings().SetReal(snap_at::kPlaneBase, 7);
  Kinds({1});
  Add(SnapLine({0, 0, 2}, {10, 0, 2}));
  TVec3 p{9, 1, 0};
  ASSERT_TRUE(ObjectSnap(p));
  EXPECT_EQ(p.z, 7);
}

// ---- The marker ------------------------------------------------------------------------------------

TEST_F(ObjectSnapTest, EveryMarkerDrawnTwiceLeavesNothingAndOnlyTheFiguresDraw) {
  struct TMarkerView final : testing::TPortFake<TCursorViewPort> {
    TCursorView CursorView() override { return {0, 0, 100, 100, 100, 0.5f}; }
    void SetProjectedGridOrigin(const TVec3&) override {}
  } cursorView;
  // Differs from the marker's initial colour 8, so the colour checks below show that drawing
  // refreshed it.
  Dev().hiliteColor = 12;
  for (int size : {0, 3, 5}) {
    options.markerSize = size;
    for (std::int16_t kind : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 100, 101}) {
      SetSnapMarker({10, 20, 0}, kind);
      // SetSnapMarker replaces the marker, so the reference is taken anew in each pass.
      const TSnapPoint& marker = *GetSnapMarker();
      view.worldLines = 0;
      DrawSnapMarker(marker);
      const int strokes = view.worldLines;
      // Strokes that were counted must also be visible after the first drawing. Otherwise the
      // empty picture after the second would prove nothing about erasing.
      EXPECT_FALSE(view.Shown().empty() && strokes > 0) << kind;
      // These three kinds have no figure of their own: they draw nothing at a positive size and
      // three strokes at size 0.
      if (kind == 12 || kind == 100 || kind == 101) {
        EXPECT_EQ(strokes, size > 0 ? 0 : 3) << kind;
      } else {
        EXPECT_GT(strokes, 0) << kind;
      }
      DrawSnapMarker(marker);
      EXPECT_TRUE(view.Shown().empty()) << "kind " << kind << " size " << size;
      if (strokes > 0) {
        EXPECT_EQ(view.lastColour, 12);
      }
    }
  }
  EXPECT_EQ(GetSnapMarker()->colour, 12);
}

// The valid marker set first shows that a refused point also removes the one before it. NaN and a
// finite but far too large value are refused alike.
TEST(SnapMarker, OnlySaneCoordinatesGetAMarker) {
  testing::FreshContext fresh;
  SetSnapMarker({1, 2, 3}, 1);
  ASSERT_NE(GetSnapMarker(), nullptr);
  SetSnapMarker({1, std::nanf(""), 3}, 1);
  EXPECT_EQ(GetSnapMarker(), nullptr);
  SetSnapMarker({1, 2, 3e12f}, 1);
  EXPECT_EQ(GetSnapMarker(), nullptr);
}

}  // namespace
}  // namespace kv
