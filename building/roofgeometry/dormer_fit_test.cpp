// Dormers fitted to the roof of a 20 x 10 rectangle of 45-degree slopes: the face of the first
// edge rises as z = y up to the ridge at y 5 and ends at the hips x = y and x = 20 - y.
#include "building/roofgeometry/dormer_fit.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "building/roof/roof_attributes.h"
#include "building/roof/roof_generator.h"
#include "building/testing/dormer_roof.h"
#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

using testing::TPathPoint;

// Adds readers for a fitted outline to the shared roof fixture. Vertices walks the stored path and
// Group looks up one edge's attribute, so the tests check what was stored.
class DormerFitTest : public testing::TDormerRoofFixture {
 protected:
  struct TVertex {
    TVec3 p;
    float bulge;
  };
  std::vector<TVertex> Vertices(const TEntityRecord& outline) {
    std::vector<TVertex> out;
    WalkPath(DrawingStore(), outline.firstVertex, [&](const TPathCursor& c) {
      out.push_back({c.pnt, c.bulge});
      return true;
    });
    return out;
  }
  // Edges count from one: edge 3 runs from v[2] to v[3]. An outline without that edge's attribute
  // gives "none", which equals no numbered group.
  std::string Group(const TEntityRecord& outline, int edge) {
    TAttributeRecord a;
    if (!FindAttribute(outline.attrHead, testing::RoofEdgeName(edge), a)) return "none";
    return ReadRoofEdgeValue(a).group;
  }
  std::int16_t Fit(TEntityRecord& dormer) { return DormerFitToRoof(u.layers[1], roof, dormer); }
};

TEST_F(DormerFitTest, FourVerticesOnOneFaceGetTheirTopEdgeOnTheRoofAndANumberedSlopeGroup) {
  // With z = y the eave height 2 is met at y 2, so the uphill vertices slide down from y 4 to y 2
  // and the two at y 1 stay.
  TEntityRecord dormer = Dormer({{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 2);
  ASSERT_EQ(Fit(dormer), kDormerFitDone);
  const std::vector<TVertex> v = Vertices(dormer);
  ASSERT_EQ(v.size(), 4u);
  const float expected[4][2] = {{8, 1}, {12, 1}, {12, 2}, {8, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(v[i].p.x, expected[i][0], 1e-3) << i;
    EXPECT_NEAR(v[i].p.y, expected[i][1], 1e-3) << i;
  }
  // The top edge runs between the two uphill vertices and carries the marker.
  EXPECT_FLOAT_EQ(v[2].bulge, kDormerTopEdgeBulge);
  EXPECT_FLOAT_EQ(v[0].bulge, 0);
  EXPECT_EQ(Group(dormer, 3), "#DEF0001");
  TAttributeRecord list;
  ASSERT_TRUE(FindAttribute(dormer.attrHead, "%#DEF0001", list));
  std::int16_t count = 0;
  // The list is raw bytes: a two-byte count, then floats at unaligned offsets such as 2 and 38,
  // hence memcpy instead of a cast.
  std::memcpy(&count, list.str.View().data(), 2);
  EXPECT_EQ(count, 2);
  float angle = 0, height = 0, top = 0;
  std::memcpy(&angle, list.str.View().data() + 2, 4);
  std::memcpy(&height, list.str.View().data() + 38, 4);
  std::memcpy(&top, list.str.View().data() + 42, 4);
  // The 45-degree slope comes back as its supplement: 180 - 45 = 135 degrees, or 3 pi / 4.
  EXPECT_NEAR(angle, 3 * std::numbers::pi / 4, 1e-4);
  EXPECT_NEAR(height, 2, 1e-4);
  // The height above is the eave's 2; the top is the ridge's 5, where the face ends.
  EXPECT_NEAR(top, 5, 1e-3);
  EXPECT_EQ(SelectionSetCount(kDormerFaceSet), 0);

  // A second fit of the already fitted outline has to take a fresh group number instead of reusing
  // the first.
  ASSERT_EQ(Fit(dormer), kDormerFitDone);
  EXPECT_EQ(Group(dormer, 3), "#DEF0002");
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// Across the hip, (14, 1) lies on the first edge's face as 1 < 20 - 14, but (19.5, 1) is past the
// hip as 1 > 0.5. With the top vertices apart, the uphill ones at y 3.5 are the second and fourth,
// which share no edge.
TEST_F(DormerFitTest, EveryFailureLeavesTheOutlineAsItWas) {
  struct TCase {
    const char* what;
    std::vector<TPathPoint> points;
    float eave;
    bool withEave, withSlopes;
    std::int16_t code;
  };
  const TCase cases[] = {
      {"across the hip", {{14, 1}, {19.5f, 1}, {19.5f, 3}, {14, 3}}, 2, true, true, kDormerSeveralRoofEdges},
      {"no eave height", {{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 2, false, true, kDormerNoEaveHeight},
      {"outside the roof", {{30, 1}, {32, 1}, {32, 4}, {30, 4}}, 2, true, true, kDormerTooFewOnRoof},
      {"top vertices apart", {{10, 1}, {12, 3.5f}, {10, 2}, {8, 3.5f}}, 2, true, true, kDormerTopNotNeighbours},
      {"eave above the ridge", {{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 6, true, true, kDormerSideMissesRoof},
      {"no edge attributes", {{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 2, true, false, kDormerFitRefused},
      {"two vertices", {{8, 1}, {12, 1}}, 2, true, true, kDormerVertexCount},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TEntityRecord dormer = Dormer(c.points, c.eave, c.withEave, c.withSlopes);
    // The snapshot follows the dormer's creation, so any difference comes from the fit alone.
    const std::string before = testing::DumpDrawing();
    EXPECT_EQ(Fit(dormer), c.code);
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
  TEntityRecord dormer = Dormer({{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 2);
  TEntityRecord none;
  EXPECT_EQ(DormerFitToRoof(u.layers[1], none, dormer), kDormerNoRoofOutline);
  EXPECT_EQ(Fit(none), kDormerNoOutline);
  // An outline the roof generator never stamped has no faces.
  EXPECT_EQ(DormerFitToRoof(u.layers[1], dormer, dormer), kDormerNoRoofFace);
  EXPECT_EQ(SelectionSetCount(kDormerFaceSet), 0);
}

TEST_F(DormerFitTest, OneUndoTakesTheFitBack) {
  TEntityRecord dormer = Dormer({{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 2);
  // Numbered before the snapshot, so that a number handed out here can't appear as a difference
  // after Undo.
  EnsureEntityNumber(dormer);
  const std::string before = testing::DumpDrawing();
  BeginUndoStep();
  ASSERT_EQ(Fit(dormer), kDormerFitDone);
  EndUndoStep(Msg(3279));
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace
}  // namespace kv
