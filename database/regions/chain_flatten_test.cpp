#include "database/regions/chain_flatten.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::TDrawingFixture;
using testing::TPathChain;
using testing::TPathPoint;

constexpr int kSegmentsAt = 4;  // the view state's segments per circle

TEntityRecord Polyline(const std::vector<TPathPoint>& points) {
  const TPathChain path = BuildPath(points);
  TEntityRecord r;
  r.type = TEntityType::polyline;
  r.pclos = true;
  r.firstVertex = path.head;
  r.lastVertex = path.tail;
  return r;
}

// Half circles of radius 100 about (100, 0): first in the chain (its end stands for the next
// vertex) or last (its end closes the chain and is written).
TEST(ChainFlatten, HalfCirclesCountHalfTheSegmentsPlusTwo) {
  TDrawingFixture d(1);
  const struct {
    const char* name;
    std::vector<TPathPoint> points;
    int arcIndex;
  } chains[] = {
      {"counter-clockwise first", {{0, 0, 1}, {200, 0}}, 0},
      {"clockwise first", {{0, 0, -1}, {200, 0}}, 0},
      {"counter-clockwise last", {{200, 0}, {0, 0, -1}}, 1},
  };
  for (int segments : {36, 7, 4, 1, 0, -3}) {
    ViewState().SetShort(kSegmentsAt, static_cast<std::int16_t>(segments));
    const int used = segments < 1 ? 1 : segments;
    for (const auto& c : chains) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << segments << " per circle");
      const TEntityRecord r = Polyline(c.points);
      const std::int32_t expected = used / 2 + 2 + 1;  // the arc and the line
      EXPECT_EQ(FlattenedPathCount(r), expected);
      std::int32_t count = -1;
      std::vector<TVec3> points;
      std::vector<std::uint8_t> flags;
      ASSERT_TRUE(FlattenPolyline(r, count, points, flags, 5));
      ASSERT_EQ(points.size(), static_cast<std::size_t>(count));
      ASSERT_EQ(flags.size(), points.size());
      EXPECT_LE(count, expected);
      const bool arcLast = c.arcIndex == 1;
      if (!arcLast) {
        EXPECT_LT(count, expected);
      }
      for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(flags[i], 1);
        EXPECT_EQ(points[i].z, 5);
        EXPECT_NEAR(std::hypot(points[i].x - 100, points[i].y), 100, 1e-2f) << i;
      }
      if (arcLast) {
        EXPECT_NEAR(points.back().x, 200, 1e-3f);
      }
    }
  }
}

TEST(ChainFlatten, EmptyPathsAndOtherRecords) {
  TDrawingFixture d(1);
  ViewState().SetShort(kSegmentsAt, 36);
  std::int32_t count = -1;
  std::vector<TVec3> points(3);
  std::vector<std::uint8_t> flags(3);
  EXPECT_FALSE(FlattenPolyline(Polyline({}), count, points, flags, 0));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(points.empty());
  EXPECT_FALSE(FlattenPolyline(TDrawingFixture::Line(0, 0), count, points, flags, 0));
  EXPECT_EQ(FlattenedPathCount(TDrawingFixture::Line(0, 0)), 0);
  // Straight chains keep their vertices.
  const TPathChain square = BuildPath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_TRUE(FlattenPathChain(square.head, count, points, flags, 0));
  EXPECT_EQ(count, 4);
}

TEST(ChainFlatten, SubContoursAreCounted) {
  TDrawingFixture d(1);
  ViewState().SetShort(kSegmentsAt, 8);
  TEntityRecord r = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord sub;
  ASSERT_TRUE(AddSubContour(r, sub));
  const TPathChain circle = BuildPath({{40, 50, 1}, {60, 50, 1}});  // 2 x (8 / 2 + 2)
  sub.firstVertex = circle.head;
  sub.lastVertex = circle.tail;
  ASSERT_TRUE(WriteSubContour(sub));
  std::int32_t subContours = -1, total = -1;
  ASSERT_TRUE(CountPolylinePoints(r, subContours, total));
  EXPECT_EQ(subContours, 1);
  EXPECT_EQ(total, 4 + 12);
}

// The display step follows the radius in pixels: finer pixels, a denser curve setting or a view
// scale give more points, and no more are written than counted.
TEST(ChainFlatten, DisplayStepFollowsPixelsDensityAndScale) {
  TDrawingFixture d(1);
  TEntityRecord r = Polyline({{0, 0, 1}, {200, 0, 1}});  // a circle of radius 100 in two halves
  auto counted = [&](const TDisplayContext& context) {
    std::int32_t subContours = 0, total = 0;
    EXPECT_TRUE(CountPolylineDisplayPoints(r, subContours, total, context));
    return total;
  };
  auto written = [&](const TDisplayContext& context) {
    std::int32_t count = 0;
    std::vector<TVec3> points;
    std::vector<std::uint8_t> flags;
    EXPECT_TRUE(FlattenPathForDisplay(r.firstVertex, DrawingStore(), count, flags, points, context, 0));
    for (const TVec3& p : points) EXPECT_NEAR(std::hypot(p.x - 100, p.y), 100, 1e-2f);
    return count;
  };
  TDisplayContext coarse;
  coarse.pixelSize = 1;
  TDisplayContext fine = coarse;
  fine.pixelSize = 0.01f;
  TDisplayContext dense = coarse;
  dense.curveDensity = 2;
  TDisplayContext zoomed = coarse;
  zoomed.viewMatrix.m[0] = zoomed.viewMatrix.m[5] = 4;
  // 100 pixels of radius: a step of 1.515 * 100^0.6442 / 100, some 21 per turn.
  const double step = 1.515 * std::pow(100.0, 0.6442) / 100;
  EXPECT_NEAR(counted(coarse), TwoPi / step + 4, 2);
  EXPECT_GT(counted(fine), 3 * counted(coarse));
  EXPECT_NEAR(counted(dense), 2 * counted(coarse), 4);
  EXPECT_LE(written(coarse), counted(coarse));
  // The view scale acts on the drawn path only.
  EXPECT_EQ(counted(zoomed), counted(coarse));
  EXPECT_GT(written(zoomed), written(coarse));
  EXPECT_LE(written(fine), counted(fine));
  // No pixel size: the finest step, still a finite walk.
  TDisplayContext none;
  EXPECT_LE(written(none), counted(none));
  EXPECT_GT(counted(none), 1000);
}

}  // namespace
}  // namespace kv
