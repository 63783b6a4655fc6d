/*
 * Checks the triangulation of stored polygons and slabs through its triangles, source maps and
 * messages on the info line. The fixture stores an entity with its holes, reads it back, and
 * collects the callback's triangles while comparing the result code. The tests then use the source
 * map to look up the input vertex behind a corner, so they do not depend on the order in which
 * triangles arrive. The fake engine records port calls, which lets a test demand certain messages
 * or none.
 */
#include "database/regions/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

// Holds copies, because the record and map behind the callback's references are locals of a single
// callback run.
struct TriangleOut {
  TEntityRecord record;
  TTriangleSourceMap map;
};

class PolygonTriangulation : public ::testing::Test {
 protected:
  // Runs after each test, so a triangulation that left the store inconsistent would fail even when
  // its triangles are right.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }

  // A stored polygon or slab with holes, read back; visible edges where the flags say.
  TEntityRecord Stored(TEntityType type, const std::vector<TVec3>& outline,
                       const std::vector<std::vector<TVec3>>& holes, const std::vector<bool>& edges = {}) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.npnts = static_cast<std::int16_t>(outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
      r.poly[i] = outline[i];
      // Flags missing from edges count as visible, so a call without them stores a ring of visible
      // edges.
      r.isln[i] = i < edges.size() ? edges[i] : true;
    }
    // A style of its own, not the current one the triangles start from.
    TEntityStyle style;
    style.color = 5;
    style.linetype = 3;
    style.width = 2;
    style.factor = 250;
    // The entity has to be in the store before its holes, which are attached to the stored record.
    EXPECT_TRUE(AddEntity(r, style, d.layers[0]));
    for (const std::vector<TVec3>& points : holes) {
      TEntityRecord hole;
      hole.npnts = static_cast<std::int16_t>(points.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        hole.poly[i] = points[i];
        hole.isln[i] = true;
      }
      EXPECT_TRUE(AddHoleRecord(r, hole));
    }
    // The tests work on what the store holds, not on the local record that was used to fill it.
    TEntityRecord back;
    EXPECT_TRUE(ReadEntity(back, r.addr));
    return back;
  }

  // The result code is checked here, but the triangles are returned even when a failure is
  // expected.
  std::vector<TriangleOut> Triangulate(const TEntityRecord& entity, TEarResult expected = TEarResult::ok) {
    std::vector<TriangleOut> out;
    EXPECT_EQ(TriangulatePolygon(entity, [&out](const TEntityRecord& t, const TTriangleSourceMap& m) {
                out.push_back({t, m});
              }),
              expected);
    return out;
  }

  testing::TDrawingFixture d{1};
  testing::FakeEngine engine;
};

// Runs counter-clockwise from the lower left corner, so vertex 1 is (x0, y0) and vertex 3 lies
// opposite.
std::vector<TVec3> Square(float x0, float y0, float size, float z = 0) {
  return {{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}};
}

double Distance(const TVec3& p, const TVec3& q) {
  return std::sqrt(double(p.x - q.x) * (p.x - q.x) + double(p.y - q.y) * (p.y - q.y) + double(p.z - q.z) * (p.z - q.z));
}

TEST_F(PolygonTriangulation, SlabWithHoleGivesSlabTriangles) {
  std::vector<TVec3> outline = Square(0, 0, 10, 20);
  std::vector<TVec3> hole = Square(3, 3, 4, 20);
  TEntityRecord slab = Stored(TEntityType::slab3d, outline, {hole});
  // Stored sets neither the slab flag nor thick, so both are added here and written back before
  // the triangulation.
  slab.slab = true;
  slab.thick = {2, 1, 50};  // the extrusion (2, 1, 30)
  ASSERT_TRUE(UpdateEntity(slab));

  std::int32_t holeCount = 0, total = 0;
  CountPolygonPoints(slab, holeCount, total);
  EXPECT_EQ(holeCount, 1);
  EXPECT_EQ(total, 8);

  const auto triangles = Triangulate(slab);
  // A ring set with v vertices and h holes gives v + 2h - 2 triangles, here 8 + 2 - 2 = 8.
  ASSERT_EQ(triangles.size(), 8u);
  // Each of the four hole vertices must turn up as a corner; triangles that ignored the hole would
  // leave entries false.
  std::vector<bool> holeSeen(4);
  for (const TriangleOut& t : triangles) {
    EXPECT_EQ(t.record.type, TEntityType::slab3d);
    EXPECT_TRUE(t.record.slab);
    EXPECT_EQ(t.record.npnts, 3);
    EXPECT_EQ(t.record.color, 5);
    EXPECT_EQ(t.record.linetype, 3);
    EXPECT_EQ(t.record.width, 2);
    EXPECT_EQ(t.record.factor, 250);
    EXPECT_LT(Distance(t.record.thick, AddVec(t.record.poly[0], {2, 1, 30})), 1e-4);
    for (int i = 0; i < 3; ++i) {
      const std::vector<TVec3>& ring = t.map.contour[i] == 0 ? outline : hole;
      ASSERT_LE(t.map.contour[i], 1);
      ASSERT_GE(t.map.vertex[i], 1);
      ASSERT_LE(t.map.vertex[i], 4);
      EXPECT_LT(Distance(t.record.poly[i], ring[t.map.vertex[i] - 1]), 1e-4);
      if (t.map.contour[i] == 1) holeSeen[t.map.vertex[i] - 1] = true;
    }
  }
  EXPECT_EQ(holeSeen, std::vector<bool>(4, true));
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(PolygonTriangulation, PolygonTrianglesCarryTheEdgeFlags) {
  // Edge 2 -> 3 hidden in the source; the diagonal hidden in both triangles.
  const TEntityRecord quad = Stored(TEntityType::polygon, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {},
                                    {true, false, true, true});
  const auto triangles = Triangulate(quad);
  ASSERT_EQ(triangles.size(), 2u);
  // Edges are stored as pairs with the smaller vertex first, so 4 -> 1 becomes {1, 4}. A multiset
  // keeps duplicates, which is how an edge shared by two triangles shows up with count 2.
  std::multiset<std::pair<int, int>> visible, hidden;
  for (const TriangleOut& t : triangles) {
    EXPECT_EQ(t.record.type, TEntityType::polygon);
    EXPECT_FALSE(t.record.slab);
    EXPECT_EQ(t.record.thick, (TVec3{0, 0, 0}));
    for (int i = 0; i < 3; ++i) {
      const int from = t.map.vertex[i], to = t.map.vertex[(i + 1) % 3];
      (t.record.isln[i] ? visible : hidden).insert({std::min(from, to), std::max(from, to)});
    }
  }
  EXPECT_EQ(visible, (std::multiset<std::pair<int, int>>{{1, 2}, {3, 4}, {1, 4}}));
  // The source's hidden edge and the diagonal, which both triangles share.
  ASSERT_EQ(hidden.size(), 3u);
  EXPECT_EQ(hidden.count({2, 3}), 1u);
  const auto diagonal = *std::find_if(hidden.begin(), hidden.end(), [](auto e) { return e != std::pair{2, 3}; });
  // A quad may be split along {1, 3} or {2, 4}. Both differ by 2, so the test accepts either
  // diagonal.
  EXPECT_EQ(diagonal.second - diagonal.first, 2);
  EXPECT_EQ(hidden.count(diagonal), 2u);
}

TEST_F(PolygonTriangulation, FailuresAreShown) {
  struct Case {
    const char* name;
    std::vector<TVec3> points;
    std::vector<std::string> calls;
  } cases[] = {
      {"bow-tie", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, {"info 2063", "info 2064"}},
      {"square wound twice",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
       {"info 2063", "info 2064"}},
      {"collapsed", {{0, 0, 0}, {0.0002f, 0, 0}, {0, 0.0002f, 0}}, {"info 2064"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine is shared by the cases, so messages of the previous one must go first.
    engine.calls.clear();
    const TEntityRecord polygon = Stored(TEntityType::polygon, c.points, {});
    // The expected code follows from the messages: two belong to noConvexCorner, one to ringLeft.
    Triangulate(polygon, c.calls.size() == 2 ? TEarResult::noConvexCorner : TEarResult::ringLeft);
    EXPECT_EQ(engine.calls, c.calls);
  }
}

TEST_F(PolygonTriangulation, HolesAreNumberedAlongTheChain) {
  // The second hole runs the same way as the outline, the first against it.
  const std::vector<TVec3> first = {{2, 2, 0}, {2, 6, 0}, {6, 6, 0}, {6, 2, 0}};
  const std::vector<TVec3> second = {{12, 3, 0}, {16, 3, 0}, {14, 7, 0}};
  const TEntityRecord polygon = Stored(TEntityType::polygon, Square(0, 0, 20), {first, second});
  std::int32_t holeCount = 0, total = 0;
  CountPolygonPoints(polygon, holeCount, total);
  EXPECT_EQ(holeCount, 2);
  EXPECT_EQ(total, 11);
  const auto triangles = Triangulate(polygon);
  // The 11 points are 4 + 4 + 3, so two holes give 11 + 4 - 2 = 13 triangles.
  EXPECT_EQ(triangles.size(), 11u + 2 * 2 - 2);
  double area = 0;
  for (const TriangleOut& t : triangles) {
    const TVec3 n = TriangleNormal(t.record.poly[0], t.record.poly[1], t.record.poly[2]);
    // The normal's z is twice the triangle's area in the plan. Its absolute value is used so that
    // the winding does not matter.
    area += std::fabs(n.z) / 2;
    for (int i = 0; i < 3; ++i) {
      // One branch is a temporary, so the whole conditional yields a temporary, which the
      // reference keeps alive for this pass of the loop.
      const std::vector<TVec3>& ring = t.map.contour[i] == 0 ? Square(0, 0, 20) : t.map.contour[i] == 1 ? first : second;
      EXPECT_LT(Distance(t.record.poly[i], ring[t.map.vertex[i] - 1]), 1e-4);
    }
  }
  // The first hole is 4 x 4 = 16 and the second 4 x 4 / 2 = 8. A triangle laid over a hole, or two
  // overlapping ones, would make the sum too large.
  EXPECT_NEAR(area, 400 - 16 - 8, 1e-3);
}

// An unsupported type differs from a failed clipping, which has the same result code, by leaving
// the info line silent.
TEST_F(PolygonTriangulation, OtherTypesGiveNothing) {
  TEntityRecord line = d.Line(1, 1);
  EXPECT_TRUE(Triangulate(line, TEarResult::ringLeft).empty());
  EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
}  // namespace kv
