/*
 * Checks the world sizes of the matrix-placed solids against values worked out by hand. Small
 * adapters give the six queries one signature, so that a table of solid type, matrix, query and
 * expected results can drive them in a single loop. The rows share one set of record sizes, so
 * only type and matrix differ. A second test follows the two points that the cylinder query marks
 * through a fake display, and a third covers the axis and distance helpers.
 */
#include "database/access/primitive_queries.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/ports/display.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// Records what the cylinder query marks.
class MarkerDisplay final : public testing::TPortFake<TEditDisplayPort> {
 public:
  void BeginDeviceDraw() override {}
  void EndDeviceDraw() override {}
  void DrawEntity(const TEntityRecord& record, int mode) override {
    // Marks arrive as pt records with their position in mrkpnt. Other modes and types are dropped,
    // so the count in the marker test is of these alone.
    if (mode == kDrawMarker && record.type == TEntityType::pt) markers.push_back(record.mrkpnt);
  }
  void FormatFileErrorText(std::int32_t, std::string_view) override {}
  void ReportEntityError(std::int16_t, TEntityType) override {}
  std::vector<TVec3> markers;
};

// Scales first, then turns about z, then moves. The scales therefore act along the solid's own
// axes, wherever the turn points them, and the shift is neither scaled nor turned.
TMat4 Turned(float angle, float sx, float sy, float sz, TVec3 at) {
  TMat4 m = MakeScale(sx, sy, sz);
  RotateMatrix(m, 2, angle);
  TranslateMatrix(m, at.x, at.y, at.z);
  return m;
}

TEntityRecord Solid(TEntityType type, const TMat4& m) {
  TEntityRecord r;
  r.type = type;
  r.modmat = m;
  r.rad = 10;
  r.rad1 = 10;
  r.rad2 = 4;
  r.cylLen = 50;
  // The point lies off the z axis: its full length is about 40.42, so a height of 40 shows that z
  // alone counts.
  r.cent = MakeVec(5, -3, 40);
  return r;
}

// Every query through one signature: the irregular flag and the outputs, which start at -1 so that
// an output left alone shows.
using TQuery = std::function<std::vector<float>(const TEntityRecord&, std::uint8_t&)>;

std::vector<float> Arc(const TEntityRecord& r, std::uint8_t& irregular) {
  std::vector<float> out{-1};
  Arc3DRadius(r, irregular, out[0]);
  return out;
}
std::vector<float> Cone(const TEntityRecord& r, std::uint8_t& irregular) {
  std::vector<float> out{-1, -1, -1};
  ConeDimensions(r, irregular, out[0], out[1], out[2]);
  return out;
}
std::vector<float> Cylinder(const TEntityRecord& r, std::uint8_t& irregular) {
  std::vector<float> out{-1, -1, -1};
  CylinderDimensions(r, irregular, out[0], out[1], out[2]);
  return out;
}
std::vector<float> Trunc(const TEntityRecord& r, std::uint8_t& irregular) {
  std::vector<float> out{-1, -1, -1};
  TruncConeDimensions(r, irregular, out[0], out[1], out[2]);
  return out;
}
std::vector<float> Dome(const TEntityRecord& r, std::uint8_t& irregular) {
  std::vector<float> out{-1, -1, -1};
  DomeRadii(r, irregular, out[0], out[1], out[2]);
  return out;
}
std::vector<float> Torus(const TEntityRecord& r, std::uint8_t& irregular) {
  std::vector<float> out{-1, -1};
  TorusRadii(r, irregular, out[0], out[1]);
  return out;
}

TEST(PrimitiveQueries, WorldSizesAndRegularity) {
  testing::TDrawingFixture fixture;
  MarkerDisplay display;
  const TVec3 at = MakeVec(100, 200, 30);
  const TMat4 moved = MakeTranslation(at.x, at.y, at.z);
  const float turn = 0.6f;
  TMat4 sheared = moved;
  // The image of (0, 10, 0) gains 5 in x, which gives the sheared cone its second radius, about
  // 11.18. The x radius and the height keep their values.
  sheared.m[4] = 0.5f;  // y leans towards x
  struct TCase {
    const char* name;
    TEntityType type;
    TMat4 m;
    TQuery query;
    std::uint8_t irregular;  // 2: the query leaves the flag alone
    std::vector<float> out;
  };
  // The move must not count in a size: the moved cone's apex lands at z 70 and still measures 40
  // from the moved origin. The cylinder row is 10 * 1, 10 * 2 and 50 * 3.
  const std::vector<TCase> cases = {
      {"arc scaled 2, 1 is irregular, its radius untold", TEntityType::arc3d, Turned(0, 2, 1, 1, at), Arc, 1, {-1}},
      {"arc scaled 2 everywhere doubles", TEntityType::arc3d, Turned(0, 2, 2, 2, at), Arc, 0, {20}},
      {"arc turned keeps its radius", TEntityType::arc3d, Turned(turn, 1, 1, 1, at), Arc, 0, {10}},
      {"cone moved: the apex height is cent z", TEntityType::cone3d, moved, Cone, 0, {10, 10, 40}},
      {"cone sheared is irregular but measured", TEntityType::cone3d, sheared, Cone, 1,
       {10, float(std::hypot(5.0, 10.0)), 40}},
      {"cylinder scaled 1, 2, 3", TEntityType::cylin3d, Turned(turn, 1, 2, 3, at), Cylinder, 0, {10, 20, 150}},
      {"truncated cone turned and scaled 3", TEntityType::trunc3d, Turned(turn, 3, 3, 3, at), Trunc, 0, {30, 12, 120}},
      {"truncated cone scaled 3, 2 is irregular and zero", TEntityType::trunc3d, Turned(turn, 3, 2, 1, at), Trunc, 1,
       {0, 0, 0}},
      {"dome scaled 2, 3, 4", TEntityType::dome3d, Turned(turn, 2, 3, 4, at), Dome, 0, {20, 30, 40}},
      {"torus scaled in z only is irregular", TEntityType::torus3d, Turned(0, 1, 1, 2, at), Torus, 1, {-1, -1}},
      {"torus scaled 2 everywhere", TEntityType::torus3d, Turned(turn, 2, 2, 2, at), Torus, 0, {20, 8}},
      {"another type: nothing told", TEntityType::cone3d, moved, Arc, 2, {-1}},
  };
  for (const TCase& c : cases) {
    // 2 is neither of the flag's answers, so the last row can tell an untouched flag from one set
    // to 0.
    std::uint8_t irregular = 2;
    const std::vector<float> out = c.query(Solid(c.type, c.m), irregular);
    EXPECT_EQ(irregular, c.irregular) << c.name;
    // A mismatch ends the test here, before the loop could index past c.out.
    ASSERT_EQ(out.size(), c.out.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-3) << c.name << " output " << i;
  }
}

TEST(PrimitiveQueries, CylinderMarksTheEndsOfItsRadii) {
  testing::TDrawingFixture fixture;
  // Not passed to the query, so it has to exist before the call.
  MarkerDisplay display;
  std::uint8_t irregular = 2;
  float rx = 0, ry = 0, len = 0;
  CylinderDimensions(Solid(TEntityType::cylin3d, Turned(HalfPi, 1, 2, 1, MakeVec(100, 0, 5))), irregular,
                     rx, ry, len);
  ASSERT_EQ(display.markers.size(), 2u);
  // Turned a quarter: x goes to y, y (scaled 2) to -x.
  EXPECT_NEAR(display.markers[0].x, 100, 1e-3);
  EXPECT_NEAR(display.markers[0].y, 10, 1e-3);
  // (0, 10, 0) is scaled to y 20, turned to x -20 and moved by 100, which leaves 80.
  EXPECT_NEAR(display.markers[1].x, 80, 1e-3);
  EXPECT_NEAR(display.markers[1].y, 0, 1e-3);
  EXPECT_NEAR(display.markers[1].z, 5, 1e-3);
}

TEST(PrimitiveQueries, UnitAxes) {
  const TVec4 x = UnitAxis(0), z = UnitAxis(2), none = UnitAxis(3);
  EXPECT_EQ(x.x, 1);
  EXPECT_EQ(z.z, 1);
  EXPECT_EQ(none.x + none.y + none.z + none.w, 0);
  // The differences are 3, 4 and 0, hence 5.
  EXPECT_FLOAT_EQ(PointDistance3D(MakeVec(1, 2, 3), MakeVec(4, 6, 3)), 5);
}

}  // namespace
}  // namespace kv
