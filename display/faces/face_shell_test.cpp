// Seeded primitives of every type and variant: faces of 3 to 36 finite points, and the plain faces
// of the closed solids close round them with their normals pointing out.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "database/access/display_context.h"
#include "database/drawing/view_state.h"
#include "database/testing/drawing_fixture.h"
#include "display/faces/flat_solid_faces.h"
#include "display/faces/round_solid_faces.h"
#include "display/faces/surface_faces.h"
#include "display/faces/testing/face_record.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::KeepFace;
using testing::KeptFaces;
using testing::TKeptFace;

// One full turn in radians. The round solids sweep from 0 to it when they are whole, and the
// slab's outline points are spread evenly over it.
constexpr float kShellTurn = 6.2831855f;

struct FaceShells : ::testing::Test {
  testing::FreshContext fresh;
  testing::TDrawingFixture d{1};
  TDisplayContext ctx;
  // The start value is fixed, so a failing case comes back on the next run. The sequence runs on
  // from one seed to the next, though: adding, dropping or reordering a draw changes every later
  // case.
  std::mt19937 random{20261215};
  FaceShells() {
    ViewState().SetMinCurveDivision(8);
    ctx.projKind = 1;
  }
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
  int Count(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
  // Two rotations of up to 3 radians either way, without any move or scaling. Each call takes two
  // draws from the shared sequence.
  TMat4 View() {
    TMat4 m = MakeRotation(0, Uniform(-3, 3));
    PostMulMatrix(m, MakeRotation(2, Uniform(-3, 3)));
    return m;
  }
};

bool ShellSame(const TVec3& a, const TVec3& b, float tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// Every edge of a face with an area shared by exactly two faces; every face normal pointing away
// from the middle.
void ExpectClosedOutwardShell(const TVec3& middle, const char* what, int seed) {
  struct Edge {
    TVec3 a, b;
    int uses;
  };
  std::vector<Edge> edges;
  const float tolerance = 1e-3f;
  for (const TKeptFace& f : KeptFaces()) {
    const int n = static_cast<int>(f.local.size());
    TVec3 area{0, 0, 0}, centre{0, 0, 0};
    for (int k = 0; k < n; ++k) {
      // The cross products of neighbouring points add up to a vector along the face's normal whose
      // length is twice the area, wherever the origin lies: a unit square gives length 2.
      area = AddVec(area, CrossVec(f.local[k], f.local[(k + 1) % n]));
      centre = AddVec(centre, ScaleVec(f.local[k], 1.0f / n));
    }
    // A face squeezed to a line or a point has no direction to test, and its edges would upset the
    // count of uses, so it is left out of both checks.
    if (VecLength(area) < 1e-4f) continue;
    ASSERT_FALSE(f.normalVectors.empty()) << what << " " << seed;
    EXPECT_GT(DotVec(f.normalVectors[0], SubVec(centre, middle)), 0) << what << " " << seed;
    for (int k = 0; k < n; ++k) {
      const TVec3 a = f.local[k], b = f.local[(k + 1) % n];
      // An edge that shrinks to a point has no neighbour across it and would be left with a wrong
      // count.
      if (ShellSame(a, b, tolerance)) continue;
      // The two faces at an edge may run it in opposite directions, so either order of its ends is
      // a match.
      auto it = std::find_if(edges.begin(), edges.end(), [&](const Edge& e) {
        return (ShellSame(e.a, a, tolerance) && ShellSame(e.b, b, tolerance)) ||
               (ShellSame(e.a, b, tolerance) && ShellSame(e.b, a, tolerance));
      });
      if (it == edges.end()) edges.push_back({a, b, 1});
      else ++it->uses;
    }
  }
  // One use means a gap in the shell, three or more an overlap.
  for (const Edge& e : edges) EXPECT_EQ(e.uses, 2) << what << " " << seed;
}

void ExpectSoundFaces(const char* what, int seed) {
  for (const TKeptFace& f : KeptFaces()) {
    // Faces of kind 0 may have just two points; the other kinds need at least a triangle.
    const std::size_t lo = f.kind == 0 ? 2 : 3;
    EXPECT_GE(f.points.size(), lo) << what << " " << seed;
    EXPECT_LE(f.points.size(), 36u) << what << " " << seed;
    EXPECT_TRUE(f.kind >= 0 && f.kind <= 2) << what << " " << seed;
    for (const TVec3& p : f.points)
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << what << " " << seed;
  }
}

TEST_F(FaceShells, SeededPrimitivesGiveSoundFacesAndClosedShells) {
  TMat4 identity;
  SetIdentity(identity);
  using TGenerator = void (*)(TDisplayContext&, const TEntityRecord&, const TMat4&, bool, TFaceCallback);
  for (int seed = 0; seed < 500; ++seed) {
    TEntityRecord round;
    SetIdentity(round.modmat);
    round.division = round.division1 = static_cast<std::int16_t>(Count(3, 36));
    round.division2 = static_cast<std::int16_t>(Count(3, 36));
    round.rad = round.rad1 = Uniform(1, 50);
    round.rad2 = Uniform(0.5f, round.rad1);
    round.cent = TVec3{Uniform(-0.2f, 0.2f) * round.rad, Uniform(-0.2f, 0.2f) * round.rad, Uniform(5, 60)};
    round.cylLen = Uniform(1, 50);
    round.clos = true;
    round.bang = round.bang1 = round.bang2 = 0;
    round.eang = round.eang1 = round.eang2 = kShellTurn;
    // Seeds 0, 3, 6 and so on sweep less than a full turn. The cone and truncated cone are then
    // not expected to close, so their shell flag is off.
    const bool partial = seed % 3 == 0;
    if (partial) round.eang = round.eang1 = Uniform(0.5f, 6);

    // The shell flag does three jobs in the loop below: it picks the identity matrix instead of a
    // random view, is handed to the generator as its flag argument, and turns on the closed shell
    // check.
    struct Run {
      TEntityType type;
      TGenerator generator;
      bool shell;
    };
    const Run runs[] = {
        {TEntityType::cone3d, ConeFaces, !partial},
        {TEntityType::cone3d, ConeFrontFaces, false},
        {TEntityType::cone3d, ConeOutlineFaces, false},
        {TEntityType::cylin3d, CylinderFrontFaces, false},
        {TEntityType::cylin3d, CylinderOutlineFaces, false},
        {TEntityType::trunc3d, TruncatedConeFaces, !partial},
        {TEntityType::trunc3d, TruncatedConeFrontFaces, false},
        {TEntityType::trunc3d, TruncatedConeOutlineFaces, false},
        {TEntityType::torus3d, TorusFaces, false},
        {TEntityType::torus3d, TorusFrontFaces, false},
        {TEntityType::torus3d, TorusOutlineFaces, false},
        {TEntityType::dome3d, DomeFaces, false},
    };
    for (const Run& run : runs) {
      round.type = run.type;
      // The record is shared by all runs of a seed, so the centre stays on the axis for the runs
      // that follow too. The cones come earlier in the table and keep their sideways offset.
      if (run.type == TEntityType::trunc3d) round.cent.x = round.cent.y = 0;
      KeptFaces().clear();
      run.generator(ctx, round, run.shell ? identity : View(), run.shell, KeepFace);
      ExpectSoundFaces("round", seed);
      if (run.shell) ExpectClosedOutwardShell(TVec3{0, 0, round.cent.z / 3}, "round shell", seed);
    }

    TEntityRecord box;
    box.type = TEntityType::skewbox;
    box.spnt1 = {Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5)};
    // Each box edge is at least 5 long on its own axis and at most 2 off on each of the other two.
    // As 5 exceeds 2 + 2, the three edges can never lie in one plane.
    box.spnt2 = AddVec(box.spnt1, {Uniform(5, 20), Uniform(-2, 2), Uniform(-2, 2)});
    box.spnt3 = AddVec(box.spnt1, {Uniform(-2, 2), Uniform(5, 20), Uniform(-2, 2)});
    box.spnt4 = AddVec(box.spnt1, {Uniform(-2, 2), Uniform(-2, 2), Uniform(5, 20)});
    // Swapping two edges mirrors the corner order, so odd seeds test left-handed boxes and even
    // seeds right-handed ones.
    if (seed % 2) std::swap(box.spnt2, box.spnt3);
    KeptFaces().clear();
    SkewBoxFaces(ctx, box, identity, true, KeepFace);
    ExpectSoundFaces("box", seed);
    // The middle is spnt1 plus half of the three edge vectors, which comes to half of (spnt2 +
    // spnt3 + spnt4 - spnt1).
    const TVec3 boxMiddle = ScaleVec(SubVec(AddVec(AddVec(box.spnt2, box.spnt3), box.spnt4), box.spnt1), 0.5f);
    ExpectClosedOutwardShell(boxMiddle, "box", seed);
    KeptFaces().clear();
    SkewBoxFrontFaces(ctx, box, View(), true, KeepFace);
    ExpectSoundFaces("box front", seed);

    TEntityRecord slab;
    slab.type = TEntityType::slab3d;
    const int n = Count(3, 36);
    slab.npnts = static_cast<std::int16_t>(n);
    const float radius = Uniform(2, 30), sense = seed % 2 ? 1.0f : -1.0f;
    for (int k = 0; k < n; ++k) {
      const float a = sense * kShellTurn * k / n;
      slab.poly[k] = {radius * std::cos(a), radius * std::sin(a), 0};
      slab.isln[k] = true;
    }
    // Every fourth seed extrudes downwards. Those seeds are even, so their outline runs clockwise.
    const float height = seed % 4 == 0 ? -Uniform(1, 9) : Uniform(1, 9);
    // The thickness is given as the point above the first vertex, not as a vector, so x and y must
    // repeat those of poly[0].
    slab.thick = {slab.poly[0].x, slab.poly[0].y, height};
    SetNilAddress(slab.firstHole);
    SetNilAddress(slab.lastHole);
    KeptFaces().clear();
    SlabFaces(ctx, slab, identity, true, KeepFace);
    ExpectSoundFaces("slab", seed);
    ExpectClosedOutwardShell(TVec3{0, 0, height / 2}, "slab", seed);
    KeptFaces().clear();
    SlabFrontFaces(ctx, slab, View(), true, KeepFace);
    ExpectSoundFaces("slab front", seed);
    // Stops at the first seed that fails, so the output isn't flooded by the cases after it.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kv
