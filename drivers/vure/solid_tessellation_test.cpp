#include "drivers/vure/solid_tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "database/records/entity_init.h"
#include "database/testing/store_fixture.h"
#include "display/faces/face_registration.h"
#include "drivers/vure/solid_booleans.h"
#include "foundation/core/context.h"
#include "geometry/vectors.h"
#include "foundation/core/system_variables.h"
#include "render/faces/face_generators.h"

namespace kv::vure {
namespace {

class SolidTessellation : public ::testing::Test {
 protected:
  SolidTessellation() {
    AllocSystemVariables();
    RegisterFaceGenerators();
    RegisterPlanFaceGenerators();
  }

  testing::TStoreFixture stores_{kDefaultCachePages, false};

  static TEntityRecord Cylinder(float radius, float length, float from, float to) {
    TEntityRecord c;
    InitEntityRecord(c, TEntityType::cylin3d);
    c.rad = radius;
    c.cylLen = length;
    c.bang = from;
    c.eang = to;
    c.clos = 1;
    c.modmat = TMat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return c;
  }
};

// Each precision gives a closed cylinder of its 16 x 2^(p - 1) segments: its volume is that
// polygon's area times the length, to the floats' precision. A half turn keeps its cut face.
TEST_F(SolidTessellation, CylindersAtEveryPrecisionAreClosed) {
  const double pi = std::numbers::pi;
  const float r = 2000, h = 3000;
  for (int precision = 1; precision <= 4; ++precision) {
    SCOPED_TRACE(precision);
    TVureRequest request;
    request.precision = precision;
    request.chordLength = 1000;  // no chord asks for more
    const TEntityRecord full = Cylinder(r, h, 0, static_cast<float>(2 * pi));
    EXPECT_EQ(SegmentCount(full, request), 16 << (precision - 1));
    TSolidMesh mesh;
    TessellateSolid(full, request, mesh);
    // As the modeller does at epsilon 5: the seam of a turn meets within the floats' precision.
    MergeCloseVertices(mesh, 1e-5 * LargestBoxSize(mesh));
    TMeasures m;
    ASSERT_EQ(SolidMeasures(mesh, m), kExitDone);
    const int n = 16 << (precision - 1);
    const double polygon = 0.5 * n * r * r * std::sin(2 * pi / n);
    EXPECT_NEAR(m.volume, polygon * h, 1e-5 * polygon * h);
    EXPECT_NEAR(m.centre[2], h / 2, 1e-4 * h);

    TSolidMesh half;
    TessellateSolid(Cylinder(r, h, 0, static_cast<float>(pi)), request, half);
    MergeCloseVertices(half, 1e-5 * LargestBoxSize(half));
    ASSERT_EQ(SolidMeasures(half, m), kExitDone);
    const int steps = std::min(n / 2, 32);
    const double segment = 0.5 * steps * r * r * std::sin(pi / steps);
    EXPECT_NEAR(m.volume, segment * h, 1e-5 * segment * h);
  }
}

// The cones' generators close their bases only up to 36 stations: at 64 and 128 segments the
// sectors' sides and the modeller's own bases make the solid.
TEST_F(SolidTessellation, ConesAtTheFinePrecisionsAreClosed) {
  const double pi = std::numbers::pi;
  const float r = 2000, h = 3000;
  for (int precision : {3, 4}) {
    SCOPED_TRACE(precision);
    TVureRequest request;
    request.precision = precision;
    request.chordLength = 1000;
    const int n = 16 << (precision - 1);
    const double polygon = 0.5 * n * r * r * std::sin(2 * pi / n);
    TEntityRecord cone;
    InitEntityRecord(cone, TEntityType::cone3d);
    cone.rad = r;
    cone.cent = MakeVec(0, 0, h);
    cone.bang = 0;
    cone.eang = static_cast<float>(2 * pi);
    cone.clos = 1;
    cone.modmat = TMat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    TEntityRecord trunc = cone;
    InitEntityRecord(trunc, TEntityType::trunc3d);
    trunc.rad1 = r;
    trunc.rad2 = r / 2;
    trunc.cent = MakeVec(0, 0, h);
    trunc.bang = 0;
    trunc.eang = static_cast<float>(2 * pi);
    trunc.clos = 1;
    trunc.modmat = cone.modmat;
    const struct {
      const TEntityRecord& solid;
      double volume;
    } cases[] = {{cone, polygon * h / 3}, {trunc, h / 3.0 * (polygon + polygon / 4 + polygon / 2)}};
    for (const auto& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.solid.type));
      TSolidMesh mesh;
      TessellateSolid(c.solid, request, mesh);
      MergeCloseVertices(mesh, 1e-5 * LargestBoxSize(mesh));
      TMeasures m;
      ASSERT_EQ(SolidMeasures(mesh, m), kExitDone);
      EXPECT_NEAR(m.volume, c.volume, 1e-5 * c.volume);
    }
  }
}

}  // namespace
}  // namespace kv::vure
