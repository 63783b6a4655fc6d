// The lower folders' probe (extents, picking, window tests) runs on the display's probe
// generators once the display's services are installed.
#include <gtest/gtest.h>
#include <vector>

#include "database/ports/display.h"
#include "display/testing/display_harness.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

TEST(ProbeServices, TheVectoriserPortProbesThroughTheGenerators) {
  testing::TDisplayHarness h(64, 48);
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::bounds);
  TEntityRecord ellipse;
  ellipse.type = TEntityType::ellipse;
  ellipse.rads = {10, 5, 0};
  ellipse.cent = {100, 0, 0};
  ellipse.ang1 = 0;
  ellipse.ang2 = TwoPi;
  std::vector<TVec3> points;
  VectoriserPort().ProbeEntity(context, ellipse,
                               [&](const TVec3& p, const TMat4& m) { points.push_back(TransformPoint(p, m)); });
  ASSERT_EQ(points.size(), 33u);  // the basic stand-in knew no ellipses
  EXPECT_THAT(points[8], testing::VecNear(TVec3{100, 5, 0}, 1e-3f));
}

}  // namespace
}  // namespace kv
