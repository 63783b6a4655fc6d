/*
 * Checks the dome, Bezier and contour generators by collecting their faces through KeepFace and
 * reading them back from KeptFaces. The fixture clears that list and sets the view's least segment
 * count; further runs within a test clear the list themselves. Vertex counts tell a dome's pole
 * triangles from its band quads, and edge flags show which lines get drawn. The contour test also
 * sets up a fake face sink to count the calls around each span.
 */
#include "display/faces/surface_faces.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/display_context.h"
#include "database/drawing/view_state.h"
#include "database/testing/fake_ports.h"
#include "display/faces/testing/face_record.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::KeepFace;
using testing::KeptFaces;
using testing::TKeptFace;

constexpr double kSurfTestPi = 3.141592653589793;

struct SurfaceFaces : ::testing::Test {
  testing::FreshContext fresh;
  TDisplayContext ctx;
  TMat4 identity{};
  SurfaceFaces() {
    KeptFaces().clear();
    SetIdentity(identity);
    ViewState().SetMinCurveDivision(8);
  }
  // A full azimuth turn in 8 steps and elevation steps of 22.5 degrees, so the quarter from the
  // equator to the north pole makes four bands.
  static TEntityRecord Dome(double from, double to) {
    TEntityRecord dome;
    dome.type = TEntityType::dome3d;
    SetIdentity(dome.modmat);
    dome.rad = 5;
    dome.division1 = 8;
    dome.division2 = 16;
    dome.bang1 = 0;
    dome.eang1 = static_cast<float>(2 * kSurfTestPi);
    dome.bang2 = static_cast<float>(from);
    dome.eang2 = static_cast<float>(to);
    return dome;
  }
};

TEST_F(SurfaceFaces, HemispheresCloseAtTheirPole) {
  DomeFaces(ctx, Dome(0, kSurfTestPi / 2), identity, true, KeepFace);
  ASSERT_FALSE(KeptFaces().empty());
  int triangles = 0;
  for (const TKeptFace& f : KeptFaces()) {
    EXPECT_EQ(f.closed, 1);
    EXPECT_EQ(f.side, 1);
    EXPECT_EQ(f.normals, f.n);
    if (f.n == 3) {
      ++triangles;
      EXPECT_NEAR(f.points[2].z, 5, 1e-5);
    }
  }
  // At least one triangle per azimuth segment; a closing sliver may add another.
  EXPECT_GE(triangles, 8);
  EXPECT_EQ(KeptFaces().back().n, 3);

  KeptFaces().clear();
  DomeFaces(ctx, Dome(3 * kSurfTestPi / 2, 2 * kSurfTestPi), identity, false, KeepFace);
  ASSERT_FALSE(KeptFaces().empty());
  // The sweep runs upward, so a dome starting at the south pole has its triangles first and its
  // quads last.
  EXPECT_EQ(KeptFaces().front().n, 3);
  EXPECT_NEAR(KeptFaces().front().points[2].z, -5, 1e-5);
  EXPECT_EQ(KeptFaces().back().n, 4);
  for (const TKeptFace& f : KeptFaces())
    for (const TVec3& p : f.points) EXPECT_LE(std::fabs(p.z), 5.0001);

  // Counts below one take the view's least; angles that are no numbers give nothing.
  for (const std::int16_t bad : {std::int16_t{0}, std::int16_t{-5}}) {
    KeptFaces().clear();
    TEntityRecord dome = Dome(0, kSurfTestPi / 2);
    dome.division1 = bad;
    dome.division2 = bad;
    DomeFaces(ctx, dome, identity, false, KeepFace);
    EXPECT_FALSE(KeptFaces().empty());
    EXPECT_LT(KeptFaces().size(), 200u);
  }
  KeptFaces().clear();
  DomeFaces(ctx, Dome(0, std::nan("")), identity, false, KeepFace);
  EXPECT_TRUE(KeptFaces().empty());
}

TEST_F(SurfaceFaces, BezierGridTrianglesDrawEachGridLineOnce) {
  TEntityRecord surface;
  surface.type = TEntityType::bezsurf;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) surface.bez[r][c] = TVec3{float(c), float(r), float((r * c) % 3)};
  struct Case {
    std::int16_t s, t;
    std::size_t triangles;
  };
  // Each cell gives two triangles, and divisions below 1 count as 1: 3 x 4 gives 24, -3 x 2 gives
  // 1 * 2 * 2 = 4.
  for (const Case& c : {Case{1, 1, 2}, Case{0, 0, 2}, Case{-3, 2, 4}, Case{3, 4, 24}}) {
    KeptFaces().clear();
    surface.sdiv = c.s;
    surface.tdiv = c.t;
    BezierSurfaceFaces(ctx, surface, identity, false, KeepFace);
    ASSERT_EQ(KeptFaces().size(), c.triangles) << c.s << " " << c.t;
    for (const TKeptFace& f : KeptFaces())
      for (const TVec3& p : f.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  }
  // The corners are the net's corners; 1 x 1 marks the four sides and hides the diagonal.
  KeptFaces().clear();
  surface.sdiv = surface.tdiv = 1;
  BezierSurfaceFaces(ctx, surface, identity, false, KeepFace);
  EXPECT_EQ(KeptFaces()[0].flags, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(KeptFaces()[1].flags, (std::vector<bool>{false, true, true}));
  // The net's x is the column and y the row, so the far corner bez[3][3] lies at (3, 3).
  EXPECT_NEAR(KeptFaces()[1].points[2].x, 3, 1e-5);
  EXPECT_NEAR(KeptFaces()[1].points[2].y, 3, 1e-5);
}

TEST_F(SurfaceFaces, ContourSpansAreEdgeLines) {
  TEntityRecord contour;
  contour.type = TEntityType::contour;
  const TVec3 knots[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  for (int i = 0; i < 4; ++i) contour.cknot[i] = knots[i];
  contour.cstiff = 1;
  struct Case {
    std::int16_t count, mode, divs;
    int spans, steps;
  };
  // Mode 1 closes the loop with as many spans as knots, mode 0 gives one fewer, and mode 5 none.
  // 50 divisions are cut to 35, 0 is raised to 1, and 200 knots are cut to 36.
  for (const Case& c : {Case{4, 1, 50, 4, 35}, Case{4, 0, 8, 3, 8}, Case{1, 0, 8, 0, 0}, Case{0, 1, 8, 0, 0},
                        Case{200, 1, 0, 36, 1}, Case{4, 5, 8, 0, 0}}) {
    KeptFaces().clear();
    contour.cnpnt = c.count;
    contour.cmode = c.mode;
    contour.cdivs = c.divs;
    testing::FakeFaceSink sink;
    ctx.faceStore = 1;
    ContourFaces(ctx, contour, identity, false, KeepFace);
    ASSERT_EQ(static_cast<int>(KeptFaces().size()), c.spans) << c.count << " " << c.mode;
    // A begin and an end call per span.
    EXPECT_EQ(sink.calls.size(), static_cast<std::size_t>(2 * c.spans));
    for (const TKeptFace& f : KeptFaces()) {
      EXPECT_EQ(f.kind, 0);
      EXPECT_EQ(f.open, 1);
      EXPECT_EQ(f.n, c.steps);
      // One more mark than steps, since both end points of the span count.
      EXPECT_EQ(f.Marked(), c.steps + 1);
    }
  }
}

}  // namespace
}  // namespace kv
