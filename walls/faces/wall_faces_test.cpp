/*
 * Checks the wall faces against a solid kernel that records its calls and hands back polygons set
 * by the test. A test adds a wall and its junctions, openings or roof cuts through the fixture,
 * sets the display context and global switches, and calls Run. What went into the kernel is then
 * read from the fake's call texts, solids, holes and partials, and what came out from the faces
 * KeepFace gathered. The records pile up from run to run, so a test that runs more than once
 * clears what it compares or indexes past the earlier entries.
 */
#include "walls/faces/wall_faces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/drawing/view_state.h"
#include "database/testing/fake_solid_kernel.h"
#include "display/faces/testing/face_record.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::FakeSolidKernel;
using testing::KeepFace;
using testing::KeptFaces;
using testing::Fresh;
using testing::TWallFixture;
using testing::Fresh;

constexpr float kHalfTurn = 3.14159265f;

std::vector<std::string> ExplodeCalls(const FakeSolidKernel& kernel) { return kernel.calls; }

// A drawing with walls on a recording kernel; the faces kept, nothing rendered.
class WallFacesOnFake : public ::testing::Test, public TWallFixture {
 protected:
  // The kept faces and the system switches live outside the fixture, so each test has to start by
  // resetting them.
  WallFacesOnFake() {
    KeptFaces().clear();
    Sys().renderFlag = 0;
    Sys().outlineSwitch = 0;
  }
  // The front-faces-only byte belongs to the shared view state. It is put back here so that a
  // culling test does not change the kernel mode of a test that runs after it.
  ~WallFacesOnFake() override {
    Sys().renderFlag = 0;
    Sys().outlineSwitch = 0;
    ViewState().SetByte(view_at::kFrontFacesOnly, 0);
  }
  // Fresh is applied on each run, after a test has added its items, so callers can pass the record
  // they already hold.
  void Run(const TEntityRecord& wall, std::uint8_t mask = 0, bool normals = false) {
    WallFaces(ctx, Fresh(wall), IdentityMatrix, normals, KeepFace, mask);
  }
  // Builds the text of one partial computation: the along value and two mode numbers of its start,
  // then the same for its end. In the cases below the first mode is 0 at an end of the wall and 1
  // at a seam; the second is 0 on straight walls and 2 on arcs. The along values go through the
  // fake's own Num so that whole strings can be compared.
  static std::string Partial(float from, int a, int b, float to, int c, int d) {
    return "partial " + FakeSolidKernel::Num(from) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
           FakeSolidKernel::Num(to) + " " + std::to_string(c) + " " + std::to_string(d);
  }
  std::vector<std::string> PartialCalls() const {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
    // test.
    for (const std::string& call : kernel.calls)
      if (call.rfind("partial", 0) == 0) out.push_back(call);
    return out;
  }
  // A hole's text carries its point count and the two across values it spans, the larger first, so
  // "hole block 4 150 -150" is a rectangle through the full thickness of a wall 300 wide.
  std::vector<std::string> HoleCalls() const {
    std::vector<std::string> out;
    for (const std::string& call : kernel.calls)
      if (call.rfind("hole block", 0) == 0) out.push_back(call);
    return out;
  }

  FakeSolidKernel kernel;
  TDisplayContext ctx;
};

// A kernel point (u, v, w) of the side-profile plane.
TVec3 K(float along, float z, float across) { return TVec3{along, -z, across}; }

TEST_F(WallFacesOnFake, AWallWithoutItemsIsOneBlockAndOnePartialOverItsRange) {
  const TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  Run(wall);
  // The order matters as well as the content: the mode is set first, the block is given before a
  // range of it is computed, and the exit ends the run.
  EXPECT_EQ(kernel.calls, (std::vector<std::string>{"explode mode 0", "solid 4 150 -150",
                                                    Partial(0, 0, 0, 1000, 0, 0), "exit"}));
  ASSERT_EQ(kernel.solids.size(), 1u);
  const auto& block = kernel.solids[0];
  const std::vector<TVec3> expected{{0, -250, 0}, {1000, -250, 0}, {1000, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(block.points, expected);
  EXPECT_EQ(block.flags, (std::vector<std::uint8_t>{1, 1, 1, 1}));
}

// A flag belongs to the edge from its point to the next. The block starts at its top left, so flag
// 0 is the top edge and flag 2 the bottom one; the two upright ends keep their flags in both runs.
TEST_F(WallFacesOnFake, TopAndBottomEdgesFollowTheViewsWallFlags) {
  const TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  ctx.wallFlags = kWallFlagNoTopEdge;
  Run(wall);
  ctx.wallFlags = kWallFlagNoBottomEdge;
  Run(wall);
  ASSERT_EQ(kernel.solids.size(), 2u);
  EXPECT_EQ(kernel.solids[0].flags, (std::vector<std::uint8_t>{0, 1, 1, 1}));
  EXPECT_EQ(kernel.solids[1].flags, (std::vector<std::uint8_t>{1, 1, 0, 1}));
}

// The partial computations of straight and curved walls: the wall's own ends are capped, the
// seams between its stretches joined.
TEST_F(WallFacesOnFake, PartialsCapTheWallsEndsAndJoinItsSeams) {
  struct Case {
    const char* name;
    bool arc;
    float arcEnd;  // radians
    std::vector<std::pair<float, float>> junctions;  // start (hinge 0) or end (hinge 2) junctions
    bool opening;
    std::vector<std::string> partials;
  };
  const float quarter = kHalfTurn / 2;
  // Eight stations to the turn are 45 degrees apart, which on a radius of 2000 is 2000 x 0.7854 =
  // 1570.8 along the wall. The quarter arc is 3141.6 long and so has one seam in its middle.
  const float arcQuarter = 2000 * quarter / 2;  // one step
  const std::vector<Case> cases{
      {"no items", false, 0, {}, false, {Partial(0, 0, 0, 1000, 0, 0)}},
      {"a lone interval", false, 0, {}, true, {Partial(0, 0, 0, 1000, 0, 0)}},
      {"start and end junctions",
       false,
       0,
       {{0, 20}, {980, 1000}},
       false,
       {Partial(0, 0, 0, 20, 1, 0), Partial(20, 1, 0, 980, 1, 0), Partial(980, 1, 0, 1000, 0, 0)}},
      {"start junction", false, 0, {{0, 20}}, false, {Partial(0, 0, 0, 20, 1, 0), Partial(20, 1, 0, 1000, 0, 0)}},
      {"arc of two steps",
       true,
       quarter,
       {},
       false,
       {Partial(0, 0, 2, arcQuarter, 1, 2), Partial(arcQuarter, 1, 2, 2 * arcQuarter, 0, 2)}},
      {"arc shorter than a step", true, 0.5f, {}, false, {Partial(0, 0, 2, 1000, 0, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The exit count at the end of the loop is per run, so the calls of the previous case must go
    // first.
    kernel.calls.clear();
    TEntityRecord wall = AddWall(c.arc ? Arc(2000, 0, c.arcEnd, 300) : AlongX(0, 1000, 300));
    // A junction that starts at 0 is made a start junction, any other an end junction. The end of
    // its range that faces the middle of the wall becomes the seam: 20 for 0 to 20, and 980 for
    // 980 to 1000.
    for (auto [back, front] : c.junctions) AddItem(wall, Junction(wall, 1, back == 0 ? 0 : 2, back, front));
    // An opening from 400 to 500 is cut as a hole and does not split the wall, so this case still
    // expects a single partial.
    if (c.opening) AddItem(wall, Opening(wall, 1, 400, 100));
    // Eight stations to the turn: a chord of 1570 on a radius of 2000.
    ctx.curveSegs = 1570;
    const std::vector<std::string> got = PartialCalls();
    Run(wall);
    std::vector<std::string> partials = PartialCalls();
    // Arc lengths are Singles: compare the calls by their numbers within a unit.
    ASSERT_EQ(partials.size(), c.partials.size());
    for (std::size_t i = 0; i < partials.size(); ++i) {
      float f1, t1, f2, t2;
      int a1, b1, c1, d1, a2, b2, c2, d2;
      ASSERT_EQ(std::sscanf(partials[i].c_str(), "partial %f %d %d %f %d %d", &f1, &a1, &b1, &t1, &c1, &d1), 6);
      ASSERT_EQ(std::sscanf(c.partials[i].c_str(), "partial %f %d %d %f %d %d", &f2, &a2, &b2, &t2, &c2, &d2), 6);
      EXPECT_NEAR(f1, f2, 1) << partials[i];
      EXPECT_NEAR(t1, t2, 1) << partials[i];
      // The modes are whole numbers and must match exactly; the tolerance of one unit is for the
      // along values alone.
      EXPECT_EQ(std::vector<int>({a1, b1, c1, d1}), std::vector<int>({a2, b2, c2, d2})) << partials[i];
    }
    EXPECT_EQ(kernel.Count("exit"), 1u);
  }
}

TEST_F(WallFacesOnFake, ArcSeamsAreSmoothOrEdgesByTheirFacingWithTheOutlineOption) {
  // Half a turn in two stations (four to the turn), seen along x: the first quarter faces the
  // viewer, the second away, so their seam is an edge.
  TEntityRecord wall = AddWall(Arc(2000, 0, kHalfTurn, 300));
  // The circumference of 12566 holds 2700 four whole times, so stations lie a quarter turn apart
  // and the half turn is computed in two partials.
  ctx.curveSegs = 2700;
  ctx.projKind = 1;
  const float view[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  std::copy(std::begin(view), std::end(view), ctx.viewMatrix.m);
  Sys().renderFlag = 1;
  for (int outline : {1, 0}) {
    SCOPED_TRACE(outline);
    Sys().outlineSwitch = static_cast<std::uint8_t>(outline);
    kernel.partials.clear();
    Run(wall);
    ASSERT_EQ(kernel.partials.size(), 2u);
    // With the outline option on, the wall's start gets 0 and the seam where the facing changes
    // gets 3. With it off, both get 2, so facing makes no difference. The seam's mode is checked
    // on both partials that meet there, since they have to agree.
    const std::uint16_t smooth = outline ? 0 : 2, edge = outline ? 3 : 2;
    EXPECT_EQ(kernel.partials[0].fromMode, smooth);
    EXPECT_EQ(kernel.partials[0].toMode, edge);
    EXPECT_EQ(kernel.partials[1].fromMode, edge);
  }
}

// Culling counts only together with rendering: the front-faces byte alone leaves mode 0, while
// rendering gives 1 and rendering with culling gives 3.
TEST_F(WallFacesOnFake, TheModeFollowsRenderingAndBackFaceCulling) {
  const TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  struct Case {
    int render, front;
    const char* call;
  };
  for (const Case& c : {Case{0, 0, "explode mode 0"}, Case{0, 1, "explode mode 0"}, Case{1, 0, "explode mode 1"},
                        Case{1, 1, "explode mode 3"}}) {
    Sys().renderFlag = static_cast<std::uint8_t>(c.render);
    ViewState().SetByte(view_at::kFrontFacesOnly, static_cast<std::uint8_t>(c.front));
    kernel.calls.clear();
    Run(wall);
    ASSERT_FALSE(kernel.calls.empty());
    EXPECT_EQ(kernel.calls[0], c.call);
  }
}

// A recess is measured from the face its hinge picks. In a wall from -150 to 150, depth 100 gives
// -150 to -50 for hinge 0 and 150 to 50 for hinge 1. A depth of 500 exceeds the thickness and is
// held to it, which makes a hole right through. An opening of nearly no length gives no hole at
// all.
TEST_F(WallFacesOnFake, OpeningsAreHolesThroughTheWallOrRecessesFromTheirFace) {
  struct Case {
    const char* name;
    std::int16_t kind;
    float length, depth;
    std::uint16_t hinge;
    std::vector<std::string> holes;
  };
  const std::vector<Case> cases{
      {"door", 1, 100, 0, 0, {"hole block 4 150 -150"}},
      {"window", 3, 100, 0, 0, {"hole block 4 150 -150"}},
      {"too short", 1, 1e-9f, 0, 0, {}},
      {"shallow recess", 4, 100, 100, 0, {"hole block 4 -50 -150"}},
      {"recess from the other face", 5, 100, 100, 1, {"hole block 4 150 50"}},
      {"recess deeper than the wall", 6, 100, 500, 0, {"hole block 4 150 -150"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kernel.calls.clear();
    kernel.holeBlocks.clear();
    TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
    TEntityRecord opening = Opening(wall, c.kind, 400, c.length);
    opening.Depth = c.depth;
    opening.Bound.hinge = c.hinge;
    opening.Bound.base = 50;
    // This is the height of the opening's top above the wall's zero, not above its base: base 50
    // and 200 here give v from -50 to -200.
    opening.Bound.hite = 200;
    AddItem(wall, opening);
    Run(wall);
    EXPECT_EQ(HoleCalls(), c.holes);
    if (!c.holes.empty()) {
      // The hole runs round the opposite way to the wall's block, starting at its bottom left; the
      // roof cuts below keep the same direction.
      const std::vector<TVec3> rectangle{{400, -50, 0}, {500, -50, 0}, {500, -200, 0}, {400, -200, 0}};
      EXPECT_EQ(kernel.holeBlocks.at(0).points, rectangle);
    }
  }
}

// The plane is solved for z at both ends of the cut. For 0.5 x - z + 100 = 0 that is 200 at along
// 200 and 300 at along 400; it meets the top, 250, at along 300, which leaves a triangle. A plane
// without a z term has no height to solve for and is skipped. The sign of the z term does not
// matter: 1 and -1 both cut away what lies above.
TEST_F(WallFacesOnFake, RoofCutsCutTheRegionAboveTheirPlane) {
  struct Case {
    const char* name;
    float p1, p3, p4;
    std::vector<TVec3> hole;  // empty: none
  };
  // Planes a x + c z + d = 0 over 200 .. 400 of a wall 250 high.
  const std::vector<Case> cases{
      {"level at 200: a quad", 0, 1, -200, {{200, -200, 0}, {400, -200, 0}, {400, -250, 0}, {200, -250, 0}}},
      {"upright: ignored", 1, 0, -300, {}},
      {"above the top", 0, 1, -300, {}},
      {"rising through the top: a triangle", 0.5f, -1, 100, {{200, -200, 0}, {300, -250, 0}, {200, -250, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kernel.holeBlocks.clear();
    TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
    // The helper supplies the range from 200 to 400; the plane it made is then replaced by the
    // case's coefficients.
    TEntityRecord cut = LevelRoofCut(wall, 200, 400, 0);
    cut.plane1 = c.p1;
    cut.plane3 = c.p3;
    cut.plane4 = c.p4;
    AddItem(wall, cut);
    Run(wall);
    if (c.hole.empty()) {
      EXPECT_TRUE(kernel.holeBlocks.empty());
      continue;
    }
    ASSERT_EQ(kernel.holeBlocks.size(), 1u);
    const auto& hole = kernel.holeBlocks[0];
    ASSERT_EQ(hole.points.size(), c.hole.size());
    for (std::size_t i = 0; i < c.hole.size(); ++i) {
      EXPECT_NEAR(hole.points[i].x, c.hole[i].x, 1e-3);
      EXPECT_NEAR(hole.points[i].y, c.hole[i].y, 1e-3);
    }
    EXPECT_EQ(hole.low, 150) << "passed larger first, as the block";
    EXPECT_EQ(hole.high, -150);
    EXPECT_EQ(hole.flags, std::vector<std::uint8_t>(c.hole.size(), 1));
  }
}

// The mitre rises 300 along over 300 across, a slope of 1, so the trim is along = across + 150.
// The corner at along 0, across 150 is raised to 300 and lands on its neighbour, which turns the
// quad into a triangle.
TEST_F(WallFacesOnFake, CornerJunctionsTrimThePolygonsAndTwoSurfaceJunctionsSetTheExtraDepth) {
  TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  // A mitre at the start: the surface runs from (across -150, along 0) to (150, 300).
  TEntityRecord mitre = Junction(wall, 1, 0, 0, 300);
  MakeLineAxis(mitre.Surf, AxisLocalToWorld(wall.Bound, {-150, 0, 0}), AxisLocalToWorld(wall.Bound, {150, 300, 250}));
  AddItem(wall, mitre);
  // The bottom face of the first stretch, as the kernel hands it.
  kernel.explodeFaces = {{K(0, 0, -150), K(300, 0, -150), K(300, 0, 150), K(0, 0, 150)}};
  Run(wall);
  // Along is raised to the mitre: at across -150 to 0, at 150 to 300, where the last two corners
  // meet and become one; flat in z, not split.
  ASSERT_EQ(KeptFaces().size(), 2u);  // one per stretch
  // In the face's local points x is across and y is along, unlike the kernel's order of along, -z,
  // across.
  const auto& f = KeptFaces()[0];
  ASSERT_EQ(f.n, 3);
  EXPECT_NEAR(f.local[0].y, 0, 1e-3);
  EXPECT_NEAR(f.local[1].y, 300, 1e-3);
  EXPECT_NEAR(f.local[2].y, 300, 1e-3);
  EXPECT_NEAR(f.local[2].x, 150, 1e-3);
  EXPECT_EQ(kernel.partials.at(0).to, 300) << "the junction's far end is a breakpoint";
  EXPECT_EQ(kernel.extraDepths.size(), 0u);

  // A kind 6 junction at the same end (after the mitre in the chain, which sorts by start) adds
  // the second line and the extra depth, and only lowers the first breakpoint.
  kernel.calls.clear();
  kernel.partials.clear();
  TEntityRecord second = Junction(wall, 6, 0, 5, 10);
  MakeLineAxis(second.Surf, AxisLocalToWorld(wall.Bound, {0, 5, 0}), AxisLocalToWorld(wall.Bound, {150, 10, 250}));
  AddItem(wall, second);
  // The first trim line comes from the first junction in the chain. If the kind 6 junction were
  // stored ahead of the mitre, the two lines would change places and the depth expected below
  // would not hold.
  ASSERT_EQ(testing::StoredJunctions(wall).at(0).Kind, 1);
  Run(wall);
  ASSERT_EQ(kernel.extraDepths.size(), 1u);
  // The second line starts at across 0, along 5. The mitre's ends lie about 150 away at (-150, 0)
  // and about 331 away at (150, 300), so the nearer one gives its across value, -150.
  EXPECT_EQ(kernel.extraDepths[0], -150) << "the first line's end nearer the second line's first end";
  ASSERT_FALSE(kernel.partials.empty());
  EXPECT_EQ(kernel.partials.front().from, 0);
  EXPECT_EQ(kernel.partials.back().to, 1000);
}

// The surface's ends lie at along -40 and 20. The back of the range moves out to the lower one,
// while the front stays at 1000 because no surface reaches beyond it.
TEST_F(WallFacesOnFake, ASecondSurfaceWidensTheBlockToItsFarEnd) {
  TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  TEntityRecord two = Junction(wall, 6, 0, 0, 20);
  MakeLineAxis(two.Surf, AxisLocalToWorld(wall.Bound, {-150, -40, 0}), AxisLocalToWorld(wall.Bound, {150, 20, 250}));
  AddItem(wall, two);
  float back = wall.Bound.back, front = wall.Bound.front;
  bool changed = false;
  ExtendRangeForTwoSurfaces(Fresh(wall), back, front, changed);
  EXPECT_TRUE(changed);
  EXPECT_NEAR(back, -40, 1e-3);
  EXPECT_EQ(front, 1000);
  Run(wall);
  ASSERT_EQ(kernel.solids.size(), 1u);
  EXPECT_NEAR(kernel.solids[0].points[0].x, -40, 1e-3) << "the block starts at the surface's far end";
  // A wall without such junctions keeps its range.
  const TEntityRecord plain = AddWall(AlongX(0, 1000, 300));
  back = 0, front = 1000;
  // The flag is still true from the first call, so this also proves that the function clears it
  // when nothing is widened.
  ExtendRangeForTwoSurfaces(plain, back, front, changed);
  EXPECT_FALSE(changed);
}

// The first wall has no width, the second no length. Both are turned away before the kernel is
// started, so there is not even an exit to record.
TEST_F(WallFacesOnFake, ADegenerateWallGivesNothingAndStartsNoRun) {
  for (TWallAxis axis : {AlongX(0, 1000, 0), AlongX(0, 0, 300)}) {
    kernel.calls.clear();
    Run(AddWall(axis));
    EXPECT_TRUE(kernel.calls.empty());
  }
  EXPECT_TRUE(KeptFaces().empty());
}

TEST_F(WallFacesOnFake, MalformedKernelPolygonsAreDroppedAndTheRestKept) {
  const TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  // Forty points exceed the limit of 36, and the second polygon has two where three are needed.
  // Each is dropped by itself: the run goes on to the sound quad and still ends with its exit.
  std::vector<TVec3> forged(40, K(10, 10, 10));
  kernel.explodeFaces = {forged, {K(0, 0, -150), K(10, 0, -150)},
                         {K(0, 0, -150), K(100, 0, -150), K(100, 0, 150), K(0, 0, 150)}};
  Run(wall);
  ASSERT_EQ(KeptFaces().size(), 1u);
  EXPECT_EQ(KeptFaces()[0].n, 4);
  EXPECT_EQ(kernel.Count("exit"), 1u);
}

TEST_F(WallFacesOnFake, ATrimmedQuadOutOfItsPlaneBecomesTwoTriangles) {
  TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  TEntityRecord mitre = Junction(wall, 1, 0, 0, 300);
  // With this trim the two corners at across 150 both move to along 300, while those at -150 stay
  // at 0 and 100. The four points no longer share a plane, so the quad is split. The second face
  // starts at along 500, beyond the mitre's reach of 300, and stays whole.
  MakeLineAxis(mitre.Surf, AxisLocalToWorld(wall.Bound, {-150, 0, 0}), AxisLocalToWorld(wall.Bound, {150, 300, 250}));
  AddItem(wall, mitre);
  // A face across the wall rising in z: trimmed, it is no longer one plane.
  kernel.explodeFaces = {{K(0, 0, -150), K(100, 250, -150), K(100, 250, 150), K(0, 0, 150)},
                         {K(500, 0, -150), K(600, 0, -150), K(600, 0, 150), K(500, 0, 150)}};
  kernel.explodeFlags = {{1, 1, 1, 1}, {1, 1, 1, 1}};
  Run(wall);
  int triangles = 0, quads = 0;
  for (const auto& f : KeptFaces()) {
    triangles += f.n == 3;
    quads += f.n == 4;
    // All four edges of the quad were marked, so each triangle keeps two marked edges and the
    // unmarked third is the cut between them.
    if (f.n == 3) EXPECT_EQ(f.Marked(), 2) << "the diagonal is no edge";
  }
  // The mitre's far end splits the wall at 300, and the fake hands over the same faces for both
  // stretches, so every count doubles.
  EXPECT_EQ(triangles, 2 * 2);  // the first face in both stretches
  EXPECT_EQ(quads, 2);
}

// Of two faces that differ only in direction, most view kinds keep the one facing down and kind 3
// the one facing up. Kinds 4 and 9 cull nothing and keep both in the order the kernel gave them.
TEST_F(WallFacesOnFake, BackFacesAreCulledByViewKind) {
  const TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  // The top face twice: facing up, then down (its points the other way round).
  kernel.explodeFaces = {{K(0, 250, -150), K(0, 250, 150), K(100, 250, 150), K(100, 250, -150)},
                         {K(0, 250, -150), K(100, 250, -150), K(100, 250, 150), K(0, 250, 150)}};
  Sys().renderFlag = 1;
  ViewState().SetByte(view_at::kFrontFacesOnly, 1);
  struct Case {
    std::int16_t kind;
    std::vector<float> keptNormalZ;  // of the faces kept
  };
  for (const Case& c : {Case{0, {-1}}, Case{1, {-1}}, Case{2, {-1}}, Case{3, {1}}, Case{5, {-1}}, Case{6, {-1}},
                        Case{7, {-1}}, Case{8, {-1}}, Case{4, {1, -1}}, Case{9, {1, -1}}}) {
    SCOPED_TRACE(c.kind);
    KeptFaces().clear();
    ctx.projKind = c.kind;
    // Normals are asked for because the kept faces are told apart by them alone; their points are
    // the same.
    Run(wall, 0, true);
    std::vector<float> z;
    for (const auto& f : KeptFaces()) {
      ASSERT_EQ(f.normalVectors.size(), 4u) << "a normal per vertex";
      z.push_back(std::round(f.normalVectors[0].z));
    }
    EXPECT_EQ(z, c.keptNormalZ);
  }
}

// Rendering is off here, as the fixture leaves it, because the mask has no effect otherwise.
TEST_F(WallFacesOnFake, TheKindMaskDropsSideFacesWhileNotRendering) {
  const TEntityRecord wall = AddWall(AlongX(0, 1000, 300));
  // The side at across -150 (normal towards -across), the side at 150, and the top.
  kernel.explodeFaces = {{K(0, 0, -150), K(0, 250, -150), K(100, 250, -150), K(100, 0, -150)},
                         {K(0, 0, 150), K(100, 0, 150), K(100, 250, 150), K(0, 250, 150)},
                         {K(0, 250, -150), K(0, 250, 150), K(100, 250, 150), K(100, 250, -150)}};
  struct Case {
    std::uint8_t mask;
    std::size_t kept;
  };
  for (const Case& c : {Case{0, 3}, Case{kWallFaceKindSide1, 2}, Case{kWallFaceKindSide2, 2},
                        Case{kWallFaceKindSide1 | kWallFaceKindSide2, 1}, Case{kWallFaceKindOther, 2}}) {
    KeptFaces().clear();
    Run(wall, c.mask);
    EXPECT_EQ(KeptFaces().size(), c.kept) << int(c.mask);
  }
  // The side faces differ: each mask alone drops a different one.
  KeptFaces().clear();
  Run(wall, kWallFaceKindSide1);
  // Which side counts as side 1 depends on the wall's side sign, so the test does not name it. The
  // sides come before the top, so the first face kept is the side that survived, and its world y
  // tells the two apart. The value is copied before the list is cleared.
  const float keptSide1 = KeptFaces()[0].points[0].y;
  KeptFaces().clear();
  Run(wall, kWallFaceKindSide2);
  EXPECT_NE(KeptFaces()[0].points[0].y, keptSide1);
}

TEST(WallBreakpoints, AreKeptSortedAndApart) {
  TWallBreakpoints list;
  // The two bounds are put in by hand, as inserts are judged against the neighbours already there:
  // 50.5 is too near 50, and 99.5 too near 100.
  list.values[0] = 0;
  list.values[1] = 100;
  list.count = 2;
  EXPECT_TRUE(InsertWallBreakpoint(list, 50, 1));
  EXPECT_FALSE(InsertWallBreakpoint(list, 50.5f, 1));
  EXPECT_FALSE(InsertWallBreakpoint(list, 99.5f, 1));
  EXPECT_TRUE(InsertWallBreakpoint(list, 20, 1));
  EXPECT_EQ(std::vector<float>(list.values, list.values + list.count), (std::vector<float>{0, 20, 50, 100}));
  // The first value, 100, is already in the list and is refused. The values 102 to 220 then fill
  // the 60 free places, and the rest are refused without writing past the array. Values beyond the
  // last entry are accepted, so the caller has to keep them within the range.
  for (int i = 0; i < 2 * kWallBreakpointsMost; ++i) InsertWallBreakpoint(list, 100 + 2.0f * i, 1);
  EXPECT_EQ(list.count, kWallBreakpointsMost);
}

}  // namespace
}  // namespace kv
