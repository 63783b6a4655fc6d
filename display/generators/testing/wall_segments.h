#pragma once
// Golden segment lists for the wall family's generators: what a recording callback got, compared
// end by end within a tolerance, and the axes the tests draw.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "display/generators/testing/generator_record.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"

namespace kv::testing {

struct TWallSegment {
  TVec3 from, to;
};

inline void ExpectWallSegments(const TGeneratorRecord& record, const std::vector<TWallSegment>& golden,
                               float tolerance = 1e-4f) {
  ASSERT_EQ(record.segments.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& got = record.segments[i];
    EXPECT_NEAR(got.from.x, golden[i].from.x, tolerance);
    EXPECT_NEAR(got.from.y, golden[i].from.y, tolerance);
    EXPECT_NEAR(got.from.z, golden[i].from.z, tolerance);
    EXPECT_NEAR(got.to.x, golden[i].to.x, tolerance);
    EXPECT_NEAR(got.to.y, golden[i].to.y, tolerance);
    EXPECT_NEAR(got.to.z, golden[i].to.z, tolerance);
  }
}

// A straight axis towards +x along y = 0 from x0 to x1, 250 high: across is -y, along is x.
inline TWallAxis StraightWallAxis(float x0, float x1, float width) {
  TWallAxis a = InitAxis();
  MakeLineAxis(a, {x0, 0, 0}, {x1, 0, 250});
  a.width = width;
  return a;
}

// A counter-clockwise quarter about the origin, radius 200, 30 wide, 250 high: at 16 segments a
// turn its along stations lie at every eighth of pi.
inline TWallAxis QuarterWallAxis() {
  TWallAxis a = InitAxis();
  MakeArcAxis(a, {0, 0, 0}, 200, 0, 1.57079637f);
  a.width = 30;
  a.hite = 250;
  return a;
}

}  // namespace kv::testing
