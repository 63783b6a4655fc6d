/*
 * Runs the face generators for cones, cylinders, truncated cones and tori on small hand-filled
 * records and checks the polygons they emit. A test builds a record with Round, passes KeepFace as
 * the callback, and reads the faces back from KeptFaces in the order they were emitted. That list
 * keeps growing from call to call, so a test clears it before each further run. Kept points have
 * the view matrix applied, and faces are told apart by side, vertex count and edge flags, where
 * flag i belongs to the edge leaving vertex i.
 */
#include "display/faces/round_solid_faces.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "database/access/display_context.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "display/faces/testing/face_record.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::KeepFace;
using testing::KeptFaces;
using testing::TKeptFace;

constexpr double kTurn = 6.283185307179586;

class RoundSolidFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    KeptFaces().clear();
    SetIdentity(identity_);
    // The count that replaces a division below 1; the half-turn cases further down get their four
    // sides from it.
    ViewState().SetMinCurveDivision(8);
    ctx_.projKind = 1;
  }
  // Fills the fields of the different round solids at once, so that one builder serves each type.
  // The angles go into both bang/eang and bang1/eang1, while bang2, eang2 and division2 stay at
  // their defaults, so a torus test has to set the tube's range itself.
  TEntityRecord Round(TEntityType type, std::int16_t division, double bang, double eang, bool clos) {
    TEntityRecord e;
    e.type = type;
    SetIdentity(e.modmat);
    e.division = division;
    e.division1 = division;
    e.bang = e.bang1 = static_cast<float>(bang);
    e.eang = e.eang1 = static_cast<float>(eang);
    e.clos = clos;
    e.rad = 2;
    e.rad1 = 2;
    e.rad2 = 1;
    e.cent = TVec3{0, 0, 3};
    e.cylLen = 3;
    return e;
  }
  // The view from the model's +y side: model y comes toward the viewer.
  TMat4 SideView() const { return MakeRotation(0, static_cast<float>(kTurn / 4)); }
  // Copies the faces with side 1, which leaves out the caps; the copies stay valid when KeptFaces
  // is cleared.
  std::vector<TKeptFace> Sides() const {
    std::vector<TKeptFace> sides;
    for (const TKeptFace& f : KeptFaces())
      if (f.side == 1) sides.push_back(f);
    return sides;
  }
  testing::FreshContext fresh_;
  TDisplayContext ctx_;
  TMat4 identity_;
};

TEST_F(RoundSolidFaces, PlainConeSidesCapAndChord) {
  // Half a turn, closed: sides, then the base cap, then the chord triangle.
  TEntityRecord cone = Round(TEntityType::cone3d, 8, 0, kTurn / 2, true);
  ConeFaces(ctx_, cone, identity_, true, KeepFace);
  const auto& f = KeptFaces();
  // The last two faces are the cap and the chord, so four faces mean at least two sides, and the
  // subtraction below cannot wrap.
  ASSERT_GE(f.size(), 4u);
  const std::size_t sides = f.size() - 2;
  for (std::size_t i = 0; i < sides; ++i) {
    EXPECT_EQ(f[i].n, 3);
    EXPECT_EQ(f[i].side, 1);
    EXPECT_EQ(f[i].normals, 3);
    const bool edge = i == 0 || i + 1 == sides;
    EXPECT_EQ(f[i].flags, (std::vector<bool>{true, true, edge}));
  }
  const TKeptFace& cap = f[sides];
  EXPECT_EQ(cap.side, 0);
  // An arc of N sides has N + 1 stations, and the cap takes each once. Its edges stay unmarked
  // because the sides already mark the rim with their first flag.
  EXPECT_EQ(cap.n, static_cast<int>(sides) + 1);
  EXPECT_EQ(cap.Marked(), 0);
  const TKeptFace& chord = f.back();
  EXPECT_EQ(chord.n, 3);
  EXPECT_EQ(chord.side, 1);
  EXPECT_EQ(chord.Marked(), 3);
  // The sweep ends at half a turn on radius 2, so x is 2 * cos(pi) = -2.
  EXPECT_NEAR(chord.points[1].x, -2, 1e-5);

  // A full turn: no chord; 8 segments make nine side triangles in the plain variant, the last a
  // sliver, and eight in the others.
  KeptFaces().clear();
  cone = Round(TEntityType::cone3d, 8, 0, kTurn, true);
  ConeFaces(ctx_, cone, identity_, false, KeepFace);
  EXPECT_EQ(Sides().size(), 9u);
  EXPECT_EQ(KeptFaces().size(), 10u);
  KeptFaces().clear();
  ConeOutlineFaces(ctx_, cone, SideView(), false, KeepFace);
  int outlineSides = 0;
  for (const TKeptFace& face : KeptFaces()) outlineSides += face.side == 1 && face.closed == 1 ? 1 : 0;
  EXPECT_LE(outlineSides, 8);
  KeptFaces().clear();
  // Open, the cone keeps all eight sides whichever way they face, where the closed one may drop
  // those turned away.
  cone.clos = false;
  ConeOutlineFaces(ctx_, cone, SideView(), false, KeepFace);
  EXPECT_EQ(Sides().size(), 8u);
  // A full turn marks no cut edges: only the base rim of each side.
  for (const TKeptFace& face : Sides()) EXPECT_EQ(face.flags, (std::vector<bool>{true, false, false}));
}

TEST_F(RoundSolidFaces, CountsFromTheEntityOrTheViewAndMended) {
  struct Case {
    std::int16_t division;
    double eang;
    std::size_t sides;  // 0: bounded only
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1e30 still fits a float, so it reaches the sweep as a finite angle far beyond one turn, unlike
  // the NaN, which must yield no sides at all.
  const Case cases[] = {
      {0, kTurn / 2, 0}, {-5, kTurn / 2, 0}, {8, 1e30, 0}, {8, nan, 0}, {40, kTurn, 0}, {100, kTurn, 0},
  };
  for (const Case& c : cases) {
    KeptFaces().clear();
    TEntityRecord cone = Round(TEntityType::cone3d, c.division, 0, c.eang, false);
    ConeFaces(ctx_, cone, identity_, false, KeepFace);
    const std::size_t sides = Sides().size();
    if (std::isnan(c.eang)) {
      EXPECT_EQ(sides, 0u);
      continue;
    }
    const int count = c.division < 1 ? 8 : c.division;
    EXPECT_GE(sides, 1u) << c.division;
    // A sweep has at most count + 2 stations, and n stations bound n - 1 sides: for 8 that is ten
    // stations and nine sides.
    EXPECT_LE(sides, static_cast<std::size_t>(count) + 1) << c.division;
    for (const TKeptFace& f : KeptFaces())
      for (const TVec3& p : f.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    if (c.division >= 40 && c.eang == kTurn) {
      EXPECT_GE(sides, static_cast<std::size_t>(c.division));
    }
    if (c.division < 1) {
      EXPECT_EQ(sides, 4u) << "half a turn at the view's least count";
    }
  }
  // A cap keeps 36 stations, while every side is made.
  KeptFaces().clear();
  TEntityRecord cone = Round(TEntityType::cone3d, 40, 0, kTurn, true);
  ConeFaces(ctx_, cone, identity_, false, KeepFace);
  ASSERT_FALSE(KeptFaces().empty());
  EXPECT_EQ(KeptFaces().back().n, 36);
  EXPECT_GE(Sides().size(), 40u);
}

TEST_F(RoundSolidFaces, FrontFaceConeMarksCapEdgesUnderDroppedSides) {
  TEntityRecord cone = Round(TEntityType::cone3d, 8, 0, kTurn, true);
  cone.cent = TVec3{0, 0, 0.5f};
  // Seen from below the base and slanted: the cap faces, some sides are dropped.
  TMat4 view = MakeRotation(0, static_cast<float>(kTurn / 2 - 0.6));
  ConeFrontFaces(ctx_, cone, view, false, KeepFace);
  const auto sides = Sides();
  // Without a dropped side the loop below would have no marked cap edge to test.
  ASSERT_LT(sides.size(), 8u);
  ASSERT_FALSE(KeptFaces().empty());
  const TKeptFace& cap = KeptFaces().back();
  ASSERT_EQ(cap.side, 0);
  // Nine vertices carry the eight rim edges 0 to 7; edge 8 runs from the last vertex back to the
  // first and is checked apart.
  ASSERT_EQ(cap.n, 9);
  EXPECT_TRUE(cap.flags[8]);
  // Each marked cap edge k lies under a dropped side: its base edge is no emitted side's rim.
  for (int k = 0; k < 8; ++k) {
    bool emitted = false;
    // A side starts at its rim station, so cap edge k counts as covered when some side's first
    // vertex coincides with cap vertex k.
    for (const TKeptFace& s : sides)
      emitted = emitted || (std::fabs(s.points[0].x - cap.points[k].x) < 1e-5 &&
                            std::fabs(s.points[0].y - cap.points[k].y) < 1e-5 &&
                            std::fabs(s.points[0].z - cap.points[k].z) < 1e-5);
    EXPECT_EQ(cap.flags[k], !emitted) << k;
  }
}

TEST_F(RoundSolidFaces, CylinderSilhouettesAtTangentStations) {
  TEntityRecord cylinder = Round(TEntityType::cylin3d, 8, 0, kTurn, true);
  CylinderOutlineFaces(ctx_, cylinder, SideView(), false, KeepFace);
  std::vector<TKeptFace> silhouettes;
  for (const TKeptFace& f : KeptFaces())
    if (f.n == 3) silhouettes.push_back(f);
  ASSERT_EQ(silhouettes.size(), 2u);
  // Seen from +y the mantle turns away at x = +r and x = -r.
  const TMat4 back = MakeRotation(0, static_cast<float>(-kTurn / 4));
  const TVec3 a = TransformPoint(silhouettes[0].points[0], back);
  const TVec3 b = TransformPoint(silhouettes[1].points[0], back);
  EXPECT_NEAR(std::fabs(a.x), 2, 1e-4);
  EXPECT_NEAR(a.x, -b.x, 1e-4);
  EXPECT_EQ(silhouettes[0].flags, (std::vector<bool>{true, false, false}));
  // A transform the generator pushed and did not pop would show up here.
  EXPECT_EQ(ctx_.xformDepth, 0);

  // Half a cylinder facing the viewer throughout: both silhouettes at the first station.
  KeptFaces().clear();
  cylinder = Round(TEntityType::cylin3d, 8, 0, kTurn / 2, false);
  CylinderOutlineFaces(ctx_, cylinder, SideView(), false, KeepFace);
  silhouettes.clear();
  for (const TKeptFace& f : KeptFaces())
    if (f.n == 3) silhouettes.push_back(f);
  ASSERT_EQ(silhouettes.size(), 2u);
  for (const TKeptFace& s : silhouettes) {
    const TVec3 p = TransformPoint(s.points[0], back);
    EXPECT_NEAR(p.x, 2, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
  }
}

TEST_F(RoundSolidFaces, TruncatedConeCutQuadOnlyWhenPartial) {
  for (const double end : {kTurn, kTurn / 4}) {
    KeptFaces().clear();
    TEntityRecord trunc = Round(TEntityType::trunc3d, 8, 0, end, true);
    TruncatedConeFaces(ctx_, trunc, identity_, true, KeepFace);
    int caps = 0, cuts = 0;
    for (const TKeptFace& f : KeptFaces()) {
      if (f.side == 1) continue;
      // The cut is known by four vertices with every edge marked; a cap goes to the other branch
      // whatever its vertex count.
      if (f.n == 4 && f.Marked() == 4) ++cuts;
      else ++caps;
    }
    EXPECT_EQ(caps, 2);
    EXPECT_EQ(cuts, end == kTurn ? 0 : 1);
    const TKeptFace& first = KeptFaces().front();
    EXPECT_EQ(first.flags, (std::vector<bool>{true, false, true, true}));
    EXPECT_NEAR(first.points[3].z, 3, 1e-5);
  }
}

TEST_F(RoundSolidFaces, TorusCountsFromTheContext) {
  TEntityRecord torus = Round(TEntityType::torus3d, 8, 0, kTurn, true);
  torus.bang2 = 0;
  torus.eang2 = static_cast<float>(kTurn);
  torus.division2 = 6;
  ctx_.fixedSegments = 1;
  ctx_.curveSegs = 24;
  for (const std::int16_t least : {std::int16_t{3}, std::int16_t{16}}) {
    KeptFaces().clear();
    ctx_.minSegs = least;
    TorusFaces(ctx_, torus, identity_, true, KeepFace);
    // The tube count is 12 until the context's minimum exceeds it: 3 leaves 12, 16 gives 16. The
    // face total must then be a whole number of tube turns, such as 24 * 12 = 288 or 25 * 12 =
    // 300.
    const std::size_t tube = std::max<std::size_t>(12, static_cast<std::size_t>(least));
    EXPECT_EQ(KeptFaces().size() % tube, 0u);
    const std::size_t ring = KeptFaces().size() / tube;
    EXPECT_TRUE(ring == 24 || ring == 25) << ring;
  }
  // Every ring line and tube line once: the first row marks its lower ring, Q(1) its start line.
  KeptFaces().clear();
  ctx_.fixedSegments = 0;
  TorusFaces(ctx_, torus, identity_, false, KeepFace);
  ASSERT_FALSE(KeptFaces().empty());
  EXPECT_EQ(KeptFaces()[0].flags, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(KeptFaces()[1].flags, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(KeptFaces().back().flags, (std::vector<bool>{true, true, false, false}));
}

TEST_F(RoundSolidFaces, FrontVariantsKeepWhatFacesTheViewer) {
  // Seen from the side a closed solid keeps about half its mantle, and every face is finite.
  TEntityRecord cylinder = Round(TEntityType::cylin3d, 16, 0, kTurn, true);
  CylinderFrontFaces(ctx_, cylinder, SideView(), false, KeepFace);
  // Half of 16 segments is 8; the margin of two either way allows for quads seen edge-on.
  EXPECT_GE(Sides().size(), 6u);
  EXPECT_LE(Sides().size(), 10u);
  KeptFaces().clear();
  TEntityRecord trunc = Round(TEntityType::trunc3d, 16, 0, kTurn, true);
  TruncatedConeFrontFaces(ctx_, trunc, SideView(), false, KeepFace);
  EXPECT_GE(Sides().size(), 6u);
  EXPECT_LE(Sides().size(), 10u);
  KeptFaces().clear();
  TEntityRecord torus = Round(TEntityType::torus3d, 16, 0, kTurn, true);
  torus.division2 = 8;
  torus.eang2 = static_cast<float>(kTurn);
  TorusFrontFaces(ctx_, torus, SideView(), false, KeepFace);
  EXPECT_GT(KeptFaces().size(), 0u);
  // A torus with nothing dropped would give 16 * 8 = 128 quads.
  EXPECT_LT(KeptFaces().size(), 16u * 8u);
}

TEST_F(RoundSolidFaces, TorusOutlineEndsWithTheTurningRingSegments) {
  TEntityRecord torus = Round(TEntityType::torus3d, 12, 0, kTurn, true);
  torus.division2 = 8;
  torus.eang2 = static_cast<float>(kTurn);
  TorusOutlineFaces(ctx_, torus, SideView(), false, KeepFace);
  const auto& f = KeptFaces();
  // Twelve sweep positions with two ring segments each make the 24 faces at the end; the check
  // also keeps size() - 24 from wrapping.
  ASSERT_GE(f.size(), 24u);
  const std::vector<bool> ringLine{false, false, true, false};
  for (std::size_t i = f.size() - 24; i < f.size(); ++i) {
    EXPECT_EQ(f[i].flags, ringLine) << i;
    EXPECT_EQ(f[i].closed, 0);
  }
  for (std::size_t i = 0; i + 24 < f.size(); ++i) {
    EXPECT_TRUE(f[i].flags[1]) << "tube lines stay";
    EXPECT_FALSE(f[i].flags[0] || f[i].flags[2]) << "ring lines are hidden";
  }
  // f refers to the live list, so the size has to be taken before the clear.
  const std::size_t withLines = f.size();
  KeptFaces().clear();
  TorusOutlineFaces(ctx_, torus, SideView(), true, KeepFace);
  EXPECT_EQ(KeptFaces().size(), withLines - 24);
}

TEST_F(RoundSolidFaces, OutlineApexIsASquareOfOnePixelAtAnyZoom) {
  TEntityRecord cone = Round(TEntityType::cone3d, 8, 0, kTurn, true);
  cone.modmat = MakeTranslation(10, 20, 0);
  for (const float factor : {0.5f, 4.0f}) {
    KeptFaces().clear();
    ZoomTable().SetCurrentFactor(factor);
    ConeOutlineFaces(ctx_, cone, identity_, false, KeepFace);
    ASSERT_FALSE(KeptFaces().empty());
    const TKeptFace& apex = KeptFaces().front();
    ASSERT_EQ(apex.n, 4);
    EXPECT_EQ(apex.Marked(), 4);
    // The width shrinks as the zoom grows: 2 / 0.5 = 4 units at the first factor, 2 / 4 = 0.5 at
    // the second.
    EXPECT_NEAR(apex.points[2].x - apex.points[0].x, 2 / factor, 1e-4);
    EXPECT_NEAR((apex.points[0].x + apex.points[2].x) / 2, 10, 1e-4);
    EXPECT_NEAR((apex.points[0].y + apex.points[2].y) / 2, 20, 1e-4);
    EXPECT_NEAR(apex.points[0].z, 3, 1e-4);
  }
}

}  // namespace
}  // namespace kv
