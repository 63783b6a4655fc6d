// The roof generator with the built solid kernel: a face of more than 36 points arrives as slabs
// whose plan areas sum to the face's.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "building/roof/roof_generator.h"
#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "geometry/tolerance.h"
#include "model3d/kern_dll.h"

namespace kv {
namespace {

// Shoelace sum over x and y only: z is ignored, so a sloped slab yields its area as seen in plan.
// The modulo joins the last corner to the first, and the absolute value makes the corner order
// irrelevant.
double PlanArea(const TEntityRecord& slab) {
  double a = 0;
  for (int i = 0; i < slab.npnts; ++i) {
    const TVec3& p = slab.poly[i];
    const TVec3& q = slab.poly[(i + 1) % slab.npnts];
    a += double(p.x) * q.y - double(q.x) * p.y;
  }
  return std::fabs(a) / 2;
}

TEST(RoofKernel, AHalfDiscsStraightFaceArrivesAsSlabsThatSumToIt) {
  testing::TDrawingFixture d(3);
  InstallSolidKernel();
  GeometryState().WorldPixelSize = 0.01f;
  // A half disc: the face of its straight edge meets every arc edge's face (63 points).
  std::vector<testing::TPathPoint> pts;
  // 61 points in steps of 3 degrees; the closing edge from (-100, 0) back to (100, 0) is the
  // straight one.
  for (int i = 0; i <= 60; ++i) {
    const double a = std::numbers::pi * i / 60;
    // Radius 100, rounded to thousandths: at i = 20 the point is (50, 86.603).
    pts.push_back({static_cast<float>(std::round(1e5 * std::cos(a)) / 1e3),
                   static_cast<float>(std::round(1e5 * std::sin(a)) / 1e3)});
  }
  const testing::TPathChain path = testing::BuildPath(pts);
  TEntityRecord outline;
  outline.type = TEntityType::polyline;
  outline.pclos = true;
  outline.firstVertex = path.head;
  outline.lastVertex = path.tail;
  ASSERT_TRUE(AddEntity(outline, CurrentEntityStyle(), d.layers[0]));
  // The first four bytes hold the slope angle as a raw float, 45 degrees in radians; the other
  // eight stay zero.
  std::string single(12, '\0');
  const float angle = static_cast<float>(std::numbers::pi / 4);
  std::memcpy(&single[0], &angle, 4);
  // Edges count from 1, so the names run from ~00001 to ~00061, the last for the closing edge.
  for (int e = 1; e <= static_cast<int>(pts.size()); ++e) {
    char name[16];
    std::snprintf(name, sizeof name, "~%05d", e);
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = TShortString(name);
    a.str = TShortString(single);
    ASSERT_TRUE(AddAttribute(a, outline.attrHead, outline.attrTail));
    ASSERT_TRUE(UpdateEntity(outline));
  }
  ASSERT_EQ(GenerateRoof(outline, d.layers[1], d.layers[2], false), kRoofDone);
  TLayerRecord faces;
  ASSERT_TRUE(ReadLayer(d.layers[1], faces));
  double straight = 0, all = 0;
  int pieces = 0;
  for (TEntityAddress at = faces.first; !IsNilAddress(at);) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, at));
    all += PlanArea(r);
    // Edge number 61, the straight edge, picks out its slabs.
    if (r.user3 == static_cast<int>(pts.size())) {
      ++pieces;
      straight += PlanArea(r);
    }
    at = r.next;
  }
  EXPECT_GT(pieces, 1);
  float area = 0;
  PathArea(outline.firstVertex, area);
  // The slabs must cover the outline without gaps or overlaps: about 15700 square units, within
  // about 1.6.
  EXPECT_NEAR(all, std::fabs(area), 1e-4 * std::fabs(area));
  // Keeps mere slivers from passing as the straight edge's face.
  EXPECT_GT(straight, 0.1 * std::fabs(area));
  EXPECT_EQ(CheckDrawingStore(), 0);
  GeometryState().WorldPixelSize = 1;
}

}  // namespace
}  // namespace kv
