// The free-form curves through the drawing vectoriser: their fixed point counts, their ends and the
// marked control points.
#include "display/generators/curve_generators.h"

#include <cmath>
#include <gtest/gtest.h>

#include "display/generators/testing/generator_record.h"
#include "display/pipeline/vectorise.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/curves.h"

namespace kv {
namespace {

TEntityRecord CurveOf(TEntityType type, int count, std::int16_t order = 3) {
  TEntityRecord e;
  e.type = type;
  e.num = static_cast<std::int16_t>(count);
  e.ordr = order;
  e.base = 7;
  for (int i = 0; i < count; ++i) e.control[i] = TVec3{10.f * i, (i % 2) * 10.f, 99};
  return e;
}

struct CurveGenerators : ::testing::Test {
  testing::FreshContext fresh;
  testing::TLoadedLineTypes lineTypes{1};
  CurveGenerators() { RegisterCurveGenerators(); }

  testing::TGeneratorRecord Draw(const TEntityRecord& e, bool markPoints = false) {
    testing::TGeneratorRecord record;
    TDisplayContext ctx = testing::RecordingContext(record);
    ctx.lineTypes = 1;
    ctx.markPoints = markPoints ? 1 : 0;
    VectoriseEntity(ctx, e, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix, false);
    return record;
  }
};

TEST_F(CurveGenerators, CurvesHaveFixedPointCountsAndEndOnTheirLastControlPoint) {
  struct TCase {
    const char* what;
    TEntityRecord entity;
    int segments;
  } const cases[] = {
      {"a Bezier curve of three points", CurveOf(TEntityType::bezier, 3), 20},
      {"a Bezier curve of twelve points", CurveOf(TEntityType::bezier, 12), 20},
      {"a B-spline of order 3 and four points", CurveOf(TEntityType::bSpline, 4), 25},
      {"two points: their segment", CurveOf(TEntityType::bezier, 2), 1},
      {"one point: nothing", CurveOf(TEntityType::bSpline, 1), 0},
      {"a count beyond the table", CurveOf(TEntityType::bezier, 3), 20},
  };
  for (const TCase& c : cases) {
    TEntityRecord e = c.entity;
    if (std::string_view(c.what).starts_with("a count beyond")) e.num = 400;
    const testing::TGeneratorRecord record = Draw(e);
    ASSERT_EQ(static_cast<int>(record.segments.size()), c.segments) << c.what;
    if (record.segments.empty()) continue;
    const int count = std::min<int>(e.num, kMaxControlPoints);
    EXPECT_EQ(record.segments.front().from.x, e.control[0].x) << c.what;
    EXPECT_NEAR(record.segments.back().to.x, e.control[count - 1].x, 1e-4) << c.what;
    EXPECT_NEAR(record.segments.back().to.y, e.control[count - 1].y, 1e-4) << c.what;
    for (const auto& s : record.segments) EXPECT_EQ(s.from.z, 7) << c.what << ": drawn at the base";
  }
  // The middle of a Bezier curve of twelve points weighs its points by C(11, i) / 2^11.
  const TEntityRecord twelve = CurveOf(TEntityType::bezier, 12);
  const testing::TGeneratorRecord record = Draw(twelve);
  const TVec3 middle = record.segments[9].to;
  double y = 0;
  for (int i = 0; i < 12; ++i) y += Binomial(11, i) / 2048.0 * twelve.control[i].y;
  EXPECT_NEAR(middle.y, y, 1e-4);
  EXPECT_NEAR(y, 5, 1e-9) << "alternating 0 and 10 weigh in halves";
}

TEST_F(CurveGenerators, MarkedControlPoints) {
  const testing::TGeneratorRecord record = Draw(CurveOf(TEntityType::bSpline, 5), true);
  ASSERT_EQ(record.markers.size(), 5U);
  for (const auto& m : record.markers) {
    EXPECT_EQ(m.kind, 3);
    EXPECT_EQ(m.point.z, 7);
  }
}

}  // namespace
}  // namespace kv
