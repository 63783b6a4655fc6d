/*
 * Runs the clipping entry, the attribute reader, the outline conversion and the segment offset on
 * a small fixture drawing, with fakes in place of the solid kernel, the display and the engine.
 * The clipping tests put faces on layer 1 in selection set 0, pass a closed polyline as the region
 * and read the pieces back from layer 2. The chain-path tests also compare a dump of everything
 * off that layer from before and after the call, so that a changed source or a leftover working
 * polyline shows as a difference.
 */
#include "database/regions/region_clipping.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/regions/region_entities.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/fake_solid_kernel.h"
#include "database/testing/layer_records.h"
#include "database/testing/path_builder.h"
#include "database/testing/plane_faces.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using testing::TDrawingFixture;
using testing::TPathPoint;

// The sloped plane of the test faces and the slabs' thickness vector.
const testing::TFacePlane kClipPlane{0.05f, -0.1f, 2};
float ClipHeight(float x, float y) { return kClipPlane.At(x, y); }
// The x part makes the extrusion oblique: a piece whose thickness was rebuilt as a plain vertical
// one would fail ExpectOnPlane.
const TVec3 kClipExtrusion{1, 0, 4};
// Where the view state keeps the segments per circle that arcs are flattened with.
constexpr int kClipSegmentsPerCircleAt = 4;

// Counter-clockwise from the lower left corner: ClipSquare(60, 20, 60) covers x 60 to 120 and y 20
// to 80.
std::vector<TVec3> ClipSquare(float x0, float y0, float size) {
  return {{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}};
}

// The signed area in plan, positive for a counter-clockwise outline, so one value checks both size
// and direction. The modulo closes the outline from the last point to the first; the square at
// (15, 15) of size 5 sums to 50 and gives 25.
double ClipShoelace(const TVec3* p, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += double(p[i].x) * p[(i + 1) % n].y - double(p[(i + 1) % n].x) * p[i].y;
  return s / 2;
}

// The test parameter is the world pixel size. It and the 64 segments per circle are set in the
// constructor's body, after all members exist, so that setting up the drawing cannot overwrite
// them.
class RegionClippingTest : public ::testing::TestWithParam<float> {
 protected:
  RegionClippingTest() : d(3) {
    GeometryState().WorldPixelSize = GetParam();
    ViewState().SetShort(kClipSegmentsPerCircleAt, 64);
  }
  // Whatever a test did, the drawing it leaves passes the integrity check.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }
  // The pixel size is global state that outlives the fixture; without the reset a run with 0.01
  // would pass it on to later tests.
  ~RegionClippingTest() override { GeometryState().WorldPixelSize = 1; }

  // A face on the sloped plane on layer 1, in selection set 0.
  TEntityRecord Face(const std::vector<TVec3>& outline, TEntityType type = TEntityType::slab3d,
                     const std::vector<std::vector<TVec3>>& holes = {}) {
    TEntityRecord r = testing::AddPlaneFace(outline, type, kClipPlane, kClipExtrusion, d.layers[1], holes, true);
    EXPECT_TRUE(AddToSelectionSet(0, r));
    return r;
  }

  // A closed clipping polyline on layer 1, with "@ClipInside" when a value is given.
  TEntityRecord Clip(const std::vector<TPathPoint>& points, int clipInside = -100) {
    TEntityRecord r;
    r.type = TEntityType::polyline;
    r.pclos = true;
    const testing::TPathChain path = testing::BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    SetNilAddress(r.attrHead);
    SetNilAddress(r.attrTail);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[1]));
    // -100 stands for "no attribute" because -1 is itself a value that a test stores.
    if (clipInside != -100) {
      TAttributeRecord a;
      InitAttribute(a, kAttrInteger);
      a.name = "@CLIPINSIDE";
      a.Int = static_cast<std::int16_t>(clipInside);
      EXPECT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
      // AddAttribute sets the chain's ends in this working record; the entity has to be stored
      // again for a reader of the drawing to find the attribute.
      EXPECT_TRUE(UpdateEntity(r));
    }
    return r;
  }

  static std::vector<TPathPoint> Path(const std::vector<TVec3>& points) {
    std::vector<TPathPoint> path;
    for (const TVec3& p : points) path.push_back({p.x, p.y});
    return path;
  }

  std::vector<TEntityRecord> On(TEntityAddress layer) { return testing::LayerRecords(d, layer); }

  // The loop runs over a list of record copies, so deleting an entity does not disturb the walk.
  // Cases that share a drawing call this first, so that the pieces they count are their own.
  void ClearTarget() {
    for (TEntityRecord& r : On(d.layers[2])) EraseAndDeleteEntity(r, false);
  }

  void ExpectOnPlane(const TEntityRecord& r) {
    for (int i = 0; i < r.npnts; ++i) EXPECT_NEAR(r.poly[i].z, ClipHeight(r.poly[i].x, r.poly[i].y), 1e-3) << i;
    if (r.type == TEntityType::slab3d) {
      // A slab's thick is a point, not a vector: with a first vertex at (60, 20, 3) it has to lie
      // near (61, 20, 7).
      const TVec3 e = SubVec(r.thick, r.poly[0]);
      EXPECT_NEAR(e.x, kClipExtrusion.x, 1e-3);
      EXPECT_NEAR(e.y, kClipExtrusion.y, 1e-3);
      EXPECT_NEAR(e.z, kClipExtrusion.z, 1e-3);
    }
  }

  // The dump without the target layer's part: the sources and every other layer as they were,
  // no working entity left anywhere.
  std::string DumpOffTarget() { return testing::DumpDrawingOffLayer("L2"); }

  // Declared first, so the drawing is constructed before the fakes and destroyed after them.
  TDrawingFixture d;
  testing::FakeSolidKernel kernel;
  testing::FakeEditDisplay display;
  testing::FakeEngine engine;
};

INSTANTIATE_TEST_SUITE_P(PixelSizes, RegionClippingTest, ::testing::Values(1.0f, 0.01f));

// The chain path: what comes of a slab for clipping regions placed against it.
TEST_P(RegionClippingTest, ChainPathClipsSlabsToTheRegion) {
  struct TCase {
    std::vector<TVec3> clip;
    int pieces;
    double area;  // of the piece, in plan
    bool result;  // apart, the intersection itself still succeeded
    const char* what;
  };
  // The slab covers 100 by 60. The first region spans x 60 to 120 and y 20 to 80, which leaves x
  // 60 to 100 and y 20 to 60, hence 40 * 40. The last case returns true without a piece: the
  // result alone does not tell whether anything was stored.
  const TCase cases[] = {
      {ClipSquare(60, 20, 60), 1, 40 * 40, true, "across a corner: the overlap"},
      {ClipSquare(20, 10, 30), 1, 30 * 30, true, "inside the slab: the clipping outline"},
      {ClipSquare(-50, -50, 300), 1, 100 * 60, true, "around the slab: all of it"},
      {ClipSquare(200, 200, 10), 0, 0, true, "apart: nothing"},
  };
  Face({{0, 0, 0}, {100, 0, 0}, {100, 60, 0}, {0, 60, 0}}, TEntityType::slab3d);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ClearTarget();
    const TEntityRecord clip = Clip(Path(c.clip));
    // Taken once the clipping polyline is stored, so that the polyline is in both dumps and only
    // effects of the call can differ.
    const std::string before = DumpOffTarget();
    EXPECT_EQ(ClipPolygonsToContour(clip, 0, d.layers[2]), c.result);
    const std::vector<TEntityRecord> pieces = On(d.layers[2]);
    ASSERT_EQ(static_cast<int>(pieces.size()), c.pieces);
    EXPECT_EQ(testing::DumpDifferences(before, DumpOffTarget()), "");
    EXPECT_TRUE(kernel.calls.empty());
    for (const TEntityRecord& p : pieces) {
      EXPECT_EQ(p.type, TEntityType::slab3d);
      EXPECT_EQ(p.ss, 0);
      ExpectOnPlane(p);
      EXPECT_NEAR(ClipShoelace(p.poly, p.npnts), c.area, 1e-2 * c.area);  // counter-clockwise
      for (int i = 0; i < p.npnts; ++i) EXPECT_TRUE(p.isln[i]) << i;
    }
    // Deleting sets the address in the record it is given to none, so it works on a copy of the
    // const record. The region goes before the next case adds its own.
    TEntityRecord stored = clip;
    EraseAndDeleteEntity(stored, false);
  }
}

TEST_P(RegionClippingTest, APolygonInsideKeepsItsOutlineCounterClockwise) {
  // Given clockwise, with a hole in it and one that the piece keeps.
  const std::vector<TVec3> clockwise = {{10, 10, 0}, {10, 30, 0}, {40, 30, 0}, {40, 10, 0}};
  Face(clockwise, TEntityType::polygon, {ClipSquare(15, 15, 5)});
  const TEntityRecord clip = Clip(Path(ClipSquare(0, 0, 100)));
  const std::string before = DumpOffTarget();
  EXPECT_TRUE(ClipPolygonsToContour(clip, 0, d.layers[2]));
  const std::vector<TEntityRecord> pieces = On(d.layers[2]);
  ASSERT_EQ(pieces.size(), 1u);
  const TEntityRecord& p = pieces[0];
  ASSERT_EQ(p.npnts, 4);
  EXPECT_GT(ClipShoelace(p.poly, 4), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(p.isln[i]);
    // The piece may start at any corner, so each vertex is looked up among the source's corners
    // instead of compared by position. The z is set to 0 because the source list is in plan.
    EXPECT_NE(std::find(clockwise.begin(), clockwise.end(), TVec3{p.poly[i].x, p.poly[i].y, 0}), clockwise.end());
  }
  EXPECT_EQ(CountHoles(p), 1);
  ExpectOnPlane(p);
  EXPECT_EQ(testing::DumpDifferences(before, DumpOffTarget()), "");
}

// The attribute hands the work to the kernel with its operation; other values do nothing.
TEST_P(RegionClippingTest, TheAttributeSelectsTheKernelOperation) {
  struct TCase {
    int value;
    bool result;
    const char* call;
  };
  // The value -1 is also what ReadClipInside reports for a missing attribute; only its return
  // value tells the two apart. A stored -1 must therefore do nothing, not fall back to the chain
  // path. The call text is expected twice, once for the slab and once for the polygon.
  const TCase cases[] = {{0, true, "polyop 4 4 op 1"}, {1, true, "polyop 4 4 op 3"}, {2, false, ""}, {-1, false, ""}};
  Face(ClipSquare(0, 0, 100), TEntityType::slab3d);
  Face(ClipSquare(300, 0, 100), TEntityType::polygon);
  kernel.resultCase = kKernCrossing;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    ClearTarget();
    kernel.calls.clear();
    // The fake answers with this loop whatever the outlines are, so the case checks the choice of
    // operation and the storing of pieces, not the geometry.
    kernel.loops = {ClipSquare(0, 0, 10)};
    const TEntityRecord clip = Clip(Path(ClipSquare(50, 50, 100)), c.value);
    std::int16_t value = 0;
    EXPECT_TRUE(ReadClipInside(clip, value));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(ClipPolygonsToContour(clip, 0, d.layers[2]), c.result);
    if (c.result) {
      EXPECT_EQ(std::count(kernel.calls.begin(), kernel.calls.end(), c.call), 2);
      EXPECT_EQ(On(d.layers[2]).size(), 2u);
    } else {
      EXPECT_TRUE(kernel.calls.empty());
      EXPECT_TRUE(On(d.layers[2]).empty());
    }
    TEntityRecord stored = clip;
    EraseAndDeleteEntity(stored, false);
  }
  std::int16_t value = 0;
  const TEntityRecord plain = Clip(Path(ClipSquare(0, 0, 1)));
  EXPECT_FALSE(ReadClipInside(plain, value));
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(ClipPolygonsToContour(TEntityRecord{}, 0, d.layers[2]));
}

// A circle flattens to more points than an outline holds: the kernel splits the region, and a
// refused split leaves nothing behind, not even the working entities.
TEST_P(RegionClippingTest, LongLoopsBecomeKernelPiecesAndNothingStaysBehind) {
  Face(ClipSquare(-100, -100, 200), TEntityType::slab3d,
       {ClipSquare(-5, -5, 10), ClipSquare(80, 80, 10)});
  // A circle of radius 40 from two arcs. At 64 segments per circle it exceeds the 36 points of an
  // outline. The hole around the origin lies inside it; the one from (80, 80) lies outside and
  // must not reach the pieces.
  const TEntityRecord clip = Clip({{40, 0, 1}, {-40, 0, 1}});
  const std::string before = DumpOffTarget();
  EXPECT_TRUE(ClipPolygonsToContour(clip, 0, d.layers[2]));
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "hole 4"), kernel.calls.end());
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "faces 36"), kernel.calls.end());
  const std::vector<TEntityRecord> pieces = On(d.layers[2]);
  ASSERT_GE(pieces.size(), 2u);
  double area = 0;
  for (const TEntityRecord& p : pieces) {
    EXPECT_LE(p.npnts, 36);
    EXPECT_EQ(CountHoles(p), 0);
    ExpectOnPlane(p);
    area += ClipShoelace(p.poly, p.npnts);
  }
  EXPECT_NEAR(area, M_PI * 40 * 40, 0.02 * M_PI * 40 * 40);
  EXPECT_EQ(testing::DumpDifferences(before, DumpOffTarget()), "");

  ClearTarget();
  kernel.refuse.insert("faces");
  EXPECT_FALSE(ClipPolygonsToContour(clip, 0, d.layers[2]));
  EXPECT_TRUE(On(d.layers[2]).empty());
  // Comparing the whole list also shows that the successful run before gave no message.
  EXPECT_EQ(engine.calls, std::vector<std::string>{"info 5041"});
  EXPECT_EQ(testing::DumpDifferences(before, DumpOffTarget()), "");
}

TEST_P(RegionClippingTest, OutlineToPolylineKeepsEveryVertex) {
  // The point (10, 0) is there twice on purpose: the conversion must not merge equal neighbours,
  // or vertex numbers of polygon and polyline would no longer match.
  const TEntityRecord polygon = Face({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}}, TEntityType::polygon);
  TEntityRecord polyline;
  ASSERT_TRUE(OutlineToPolyline(polygon, polyline));
  const std::vector<TPathCursor> path = testing::ReadPath(polyline.firstVertex);
  ASSERT_EQ(path.size(), 4u);
  for (std::size_t i = 0; i < path.size(); ++i) {
    EXPECT_EQ(path[i].pnt.x, polygon.poly[i].x);
    EXPECT_EQ(path[i].pnt.z, 0);
  }
  EXPECT_TRUE(polyline.pclos);
  EXPECT_EQ(AddressKey(polyline.layer), AddressKey(d.layers[0]));
  TEntityRecord line = TDrawingFixture::Line(0, 0);
  EXPECT_FALSE(OutlineToPolyline(line, polyline));
}

TEST_P(RegionClippingTest, OffsetPolylineSegmentMovesOneSideOutwards) {
  struct TCase {
    std::vector<TVec3> outline;
    int vertex;
    float distance;
    bool result;
    std::vector<TVec3> expected;
    const char* what;
  };
  const std::vector<TVec3> square = ClipSquare(0, 0, 10);
  const std::vector<TVec3> clockwise = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
  const std::vector<TVec3> straightOn = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  // The vertex number names the start of the moved segment. Moving the square's bottom side by 2
  // slides both its corners along the vertical sides from y 0 to -2. The clockwise square runs
  // through that side the other way, yet a positive distance still has to lead outwards. In the
  // last case the side from (5, 0) continues the one before it, so the moved line never meets its
  // neighbour and the outline must stay unchanged.
  const TCase cases[] = {
      {square, 0, 2, true, {{0, -2, 0}, {10, -2, 0}, {10, 10, 0}, {0, 10, 0}}, "counter-clockwise, outwards"},
      {square, 0, -2, true, {{0, 2, 0}, {10, 2, 0}, {10, 10, 0}, {0, 10, 0}}, "inwards"},
      {clockwise, 3, 2, true, {{0, -2, 0}, {0, 10, 0}, {10, 10, 0}, {10, -2, 0}}, "clockwise, outwards"},
      {square, 1, 0, true, square, "no distance"},
      {straightOn, 1, 2, false, straightOn, "previous segment parallel"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TEntityRecord polyline = Clip(Path(c.outline));
    std::vector<TPathCursor> path = testing::ReadPath(polyline.firstVertex);
    display.calls.clear();
    EXPECT_EQ(OffsetPolylineSegment(polyline, path[c.vertex].addr, c.distance), c.result);
    path = testing::ReadPath(polyline.firstVertex);
    ASSERT_EQ(path.size(), c.expected.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
      EXPECT_NEAR(path[i].pnt.x, c.expected[i].x, 1e-4) << i;
      EXPECT_NEAR(path[i].pnt.y, c.expected[i].y, 1e-4) << i;
    }
    // A zero distance counts as done but must not touch the display, just like a refused move.
    EXPECT_EQ(display.calls.size(), c.result && c.distance != 0 ? 2u : 0u);
  }
}

}  // namespace
}  // namespace kv
