/*
 * Checks hidden line removal end to end on small scenes. Polygons go through the face sink into a
 * real store under a view matrix, the removal runs over that store, and its stretches are merged
 * before they are counted or looked up. The merging matters, because an edge shared by two faces
 * is output twice and a covered edge can arrive in several pieces. Expected lines are given in
 * model coordinates and turned by the same view, or directly in plan where the view is the
 * identity.
 */
#include "render/hidden/hidden_lines.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "database/testing/store_fixture.h"
#include "geometry/matrices.h"
#include "render/faces/face_sink.h"
#include "render/hidden/line_merge.h"

namespace kv {
namespace {

// Seen from +x, -y, +z: the top, the right and the front faces of a box face the viewer.
TMat4 Isometric() { return NormalToZRotation(1, -1, 1); }

// All four edges are flagged for output. kind goes into user0: the plate test gives 2 for the hole
// and 1 for the outline around it.
TEntityRecord Quad(TVec3 a, TVec3 b, TVec3 c, TVec3 d, std::int16_t kind = 1) {
  TEntityRecord e;
  e.type = TEntityType::polygon;
  e.addr = TEntityAddress{1, 1};
  e.npnts = 4;
  e.poly[0] = a;
  e.poly[1] = b;
  e.poly[2] = c;
  e.poly[3] = d;
  for (int i = 0; i < 4; ++i) e.isln[i] = true;
  e.user0 = kind;
  return e;
}

// Corners 0 to 3 are the lower ring and 4 to 7 the upper one in the same order, so corner i + 4
// stands above corner i. Bottom and top turn the same way, so the bottom's winding points into the
// box while the others point outward.
std::vector<TEntityRecord> Box(TVec3 lo, TVec3 hi) {
  const TVec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                      {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  return {Quad(p[0], p[1], p[2], p[3]), Quad(p[4], p[5], p[6], p[7]), Quad(p[0], p[1], p[5], p[4]),
          Quad(p[1], p[2], p[6], p[5]), Quad(p[2], p[3], p[7], p[6]), Quad(p[3], p[0], p[4], p[7])};
}

struct TRunOutput {
  std::vector<TMergeLine> visible;
  std::vector<TMergeLine> hidden;
};

class HiddenLines : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a store that was not created.
  void SetUp() override { ASSERT_TRUE(store_.Create(fixture_.Folder().Path(""))); }

  // Each polygon becomes a face entity of its own, all under one address, so these scenes cannot
  // tell sources apart.
  void Feed(const std::vector<TEntityRecord>& polygons, const TMat4& matrix) {
    TFaceSink sink(store_, TFaceSinkSettings{});
    TEntityRecord entity;
    entity.addr = TEntityAddress{1, 1};
    for (const TEntityRecord& p : polygons) {
      sink.BeginFaceEntity(entity, false);
      sink.Accept(p, matrix);
      sink.FinishFaceEntity();
    }
  }

  TRunOutput Run(THiddenLineSettings settings = {}) {
    TRunOutput out;
    RemoveHiddenLines(store_, settings, [&](const TVec3& s, const TVec3& e, bool hidden, const TEntityAddress&) {
      TMergeLine line;
      line.start = s;
      line.end = e;
      // The merge joins overlapping and touching collinear stretches, so the sizes of the lists
      // count whole edges. Returning true keeps the output from stopping the run.
      AddMergedLine(hidden ? out.hidden : out.visible, line, false);
      return true;
    });
    return out;
  }

  testing::TStoreFixture fixture_;
  TFaceStore store_;
};

// Accepts either direction, as the two faces of a shared edge may run it opposite ways. Only x and
// y are compared, to within 0.001.
bool HasLine(const std::vector<TMergeLine>& lines, TVec3 a, TVec3 b) {
  auto near = [](TVec3 p, TVec3 q) { return std::fabs(p.x - q.x) < 1e-3 && std::fabs(p.y - q.y) < 1e-3; };
  return std::any_of(lines.begin(), lines.end(), [&](const TMergeLine& l) {
    return (near(l.start, a) && near(l.end, b)) || (near(l.start, b) && near(l.end, a));
  });
}

TVec3 Seen(TVec3 p) {
  TVec3 q = TransformPoint(p, Isometric());
  q.z = 0;
  return q;
}

TEST_F(HiddenLines, UnitCubeShowsItsNineVisibleEdges) {
  Feed(Box({0, 0, 0}, {1, 1, 1}), Isometric());
  const TRunOutput out = Run();
  // The box has twelve edges; the three that meet at the far corner (0,1,0) are covered, which
  // leaves nine. The hidden list stays empty because hiddenToo is off by default.
  ASSERT_EQ(out.visible.size(), 9u);
  EXPECT_TRUE(HasLine(out.visible, Seen({0, 1, 1}), Seen({1, 1, 1})));  // the top's far edge
  EXPECT_TRUE(HasLine(out.visible, Seen({0, 0, 1}), Seen({1, 0, 1})));  // shared by top and front
  EXPECT_TRUE(HasLine(out.visible, Seen({1, 0, 0}), Seen({1, 0, 1})));  // shared by front and right
  EXPECT_TRUE(out.hidden.empty());
  EXPECT_FALSE(store_.run.stop);
}

TEST_F(HiddenLines, HiddenStretchesComeInTheHiddenStyle) {
  Feed(Box({0, 0, 0}, {1, 1, 1}), Isometric());
  THiddenLineSettings settings;
  settings.hiddenToo = true;
  const TRunOutput out = Run(settings);
  EXPECT_EQ(out.visible.size(), 9u);
  // The three edges at the far corner, merged.
  EXPECT_EQ(out.hidden.size(), 3u);
  EXPECT_TRUE(HasLine(out.hidden, Seen({0, 1, 0}), Seen({0, 1, 1})));
}

TEST_F(HiddenLines, AHoleShowsWhatIsBehindIt) {
  const TMat4 top = MakeTranslation(0, 0, 0);  // plan: +z toward the viewer
  // A plate at z = 5 from 0 to 10 with a hole 4..6, and a line at z = 0 across it.
  TFaceSink sink(store_, TFaceSinkSettings{});
  TEntityRecord entity;
  entity.addr = TEntityAddress{1, 1};
  sink.BeginFaceEntity(entity, false);
  // The hole is handed to the sink before the outline it belongs to, within the same face entity.
  sink.Accept(Quad({4, 4, 5}, {6, 4, 5}, {6, 6, 5}, {4, 6, 5}, 2), top);
  sink.Accept(Quad({0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}, 1), top);
  sink.FinishFaceEntity();
  TEntityRecord line;
  line.type = TEntityType::polygon;
  // A line is given with npnts 1, though both of its ends are filled in.
  line.npnts = 1;
  line.user0 = 0;
  line.user1 = 1;
  line.poly[0] = TVec3{-2, 5, 0};
  line.poly[1] = TVec3{12, 5, 0};
  sink.BeginFaceEntity(entity, false);
  sink.Accept(line, top);
  sink.FinishFaceEntity();

  // The line is cut at x = 0, 4, 6 and 10. The midpoints 2 and 8 lie under the plate and are
  // hidden, 5 lies in the hole, and -1 and 11 lie outside the outline.
  const TRunOutput out = Run();
  EXPECT_TRUE(HasLine(out.visible, {-2, 5, 0}, {0, 5, 0}));
  EXPECT_TRUE(HasLine(out.visible, {4, 5, 0}, {6, 5, 0}));
  EXPECT_TRUE(HasLine(out.visible, {10, 5, 0}, {12, 5, 0}));
  EXPECT_FALSE(HasLine(out.visible, {0, 5, 0}, {4, 5, 0}));
}

TEST_F(HiddenLines, ASegmentInTheFacesPlaneStays) {
  const TMat4 top = MakeTranslation(0, 0, 0);
  TFaceSink sink(store_, TFaceSinkSettings{});
  TEntityRecord entity;
  sink.BeginFaceEntity(entity, false);
  sink.Accept(Quad({0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}, 1), top);
  TEntityRecord line;
  line.npnts = 1;
  line.user1 = 1;
  line.poly[0] = TVec3{2, 2, 5};
  line.poly[1] = TVec3{8, 8, 5};
  sink.Accept(line, top);
  sink.FinishFaceEntity();
  // Both ends lie in the plane and the diagonal crosses no edge, so the one piece is kept by the
  // plane test at its midpoint.
  const TRunOutput out = Run();
  EXPECT_TRUE(HasLine(out.visible, {2, 2, 0}, {8, 8, 0}));
}

// A gable roof seen from above at a slant: the ridge belongs to both slopes and stays seen, as do
// the eaves.
TEST_F(HiddenLines, AnEdgeSharedByTwoFacesStaysVisible) {
  const TMat4 view = NormalToZRotation(0.3f, -0.2f, 1);
  Feed({Quad({0, 0, 0}, {10, 0, 0}, {10, 5, 3}, {0, 5, 3}), Quad({0, 5, 3}, {10, 5, 3}, {10, 10, 0}, {0, 10, 0})},
       view);
  const TRunOutput out = Run();
  auto seen = [&](TVec3 p) {
    TVec3 q = TransformPoint(p, view);
    q.z = 0;
    return q;
  };
  EXPECT_TRUE(HasLine(out.visible, seen({0, 5, 3}), seen({10, 5, 3})));
  EXPECT_TRUE(HasLine(out.visible, seen({0, 0, 0}), seen({10, 0, 0})));
  EXPECT_TRUE(HasLine(out.visible, seen({0, 10, 0}), seen({10, 10, 0})));
  // Two quads have eight edges, and the ridge they share merges into one line, which gives seven.
  EXPECT_EQ(out.visible.size(), 7u);
}

TEST_F(HiddenLines, WorkBudgetStopsTheRun) {
  for (int k = 0; k < 5; ++k) Feed(Box({0, 0, float(k)}, {1, 1, float(k) + 1}), Isometric());
  THiddenLineSettings settings;
  settings.workBudget = 3;
  Run(settings);
  // Only the flag is checked: the budget is looked at between pieces, so the number of tests made
  // may exceed 3.
  EXPECT_TRUE(store_.run.stop);
}

}  // namespace
}  // namespace kv
