// The kernel binding over the built module: every entry bound by name, the port's Booleans
// reaching Clipper through it, and a binding without its module answering failure.
#include "model3d/kern_dll.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "building/roofgeometry/roof_side_values.h"
#include "database/ports/model3d.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/testing/drawing_fixture.h"
#include "display/ports/solids.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

// Signed area by the shoelace formula, positive for a counter-clockwise loop; z is ignored. The
// index (i + 1) % n joins the last point to the first. For the square (1,1), (2,1), (2,2), (1,2)
// the terms are -1, 2, 2 and -1, their sum is 2 and the area 1. With n = 0 the result is 0.
double LoopArea(const TVec3* p, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const TVec3& a = p[i];
    const TVec3& b = p[(i + 1) % n];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum / 2;
}

TEST(KernDll, BindsEveryEntryAndServesThePolygonBooleans) {
  testing::FreshContext fresh;
  // The fake boxes stand ready before the load, so an error box about a missing module or entry
  // would be caught and counted below.
  testing::FakeMessageBoxes boxes;
  InstallSolidKernel();
  ASSERT_TRUE(KernDll().Loaded());
  EXPECT_TRUE(boxes.boxes.empty());
  TKvCKernDll& k = KernDll();
  // The entries have different function types; casting them all to const void* lets one list and
  // one loop check them.
  for (const void* cell :
       {reinterpret_cast<const void*>(k.KvExplodeInit), reinterpret_cast<const void*>(k.KvExplodeExit),
        reinterpret_cast<const void*>(k.KvExplode_addSolidBlock), reinterpret_cast<const void*>(k.KvExplode_addHoleBlock),
        reinterpret_cast<const void*>(k.KvExplode_calcPartial), reinterpret_cast<const void*>(k.KvExplode_setExtraDepth),
        reinterpret_cast<const void*>(k.KvExplode_polyGetHole), reinterpret_cast<const void*>(k.KvExplode_polyGetLoop),
        reinterpret_cast<const void*>(k.KvMisc_Triangulate), reinterpret_cast<const void*>(k.KvExplode_polyOp),
        reinterpret_cast<const void*>(k.InitPolygon), reinterpret_cast<const void*>(k.AddHoleToPolygon),
        reinterpret_cast<const void*>(k.RemoveHoles), reinterpret_cast<const void*>(k.FreePolygon),
        reinterpret_cast<const void*>(k.CalcDachSeite), reinterpret_cast<const void*>(k.cmovesl)}) {
    EXPECT_NE(cell, nullptr);
  }

  // Two unit-overlapping squares through the installed port: they cross, and keeping A within B
  // leaves the 1 x 1 overlap.
  const std::vector<TVec3> a = {{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}};
  // B lies at z = 0 and A at z = 5, so the height of the result shows which polygon it comes from:
  // the check below expects A's.
  const std::vector<TVec3> b = {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
  // Goes in as the operation and comes back as the relation found, which is why the same variable
  // is compared with kKernCrossing after the call.
  std::uint16_t word = kKernKeepInside;
  ASSERT_TRUE(SolidKernelPort().KernPolyOp(a.data(), 4, b.data(), 4, word, 0.0001f));
  EXPECT_EQ(word, kKernCrossing);
  const TVec3* loop = nullptr;
  std::uint16_t count = 0;
  ASSERT_TRUE(SolidKernelPort().KernPolyGetLoop(loop, count));
  EXPECT_NEAR(LoopArea(loop, count), 1.0, 1e-3);
  // Must come before the next KernPolyGetLoop, which sets the pointer to null before it asks the
  // kernel.
  EXPECT_FLOAT_EQ(loop[0].z, 5.0f);
  // Each successful call hands out one loop. The overlap is a single square, so the second request
  // has nothing left and answers false.
  EXPECT_FALSE(SolidKernelPort().KernPolyGetLoop(loop, count));
  EXPECT_TRUE(SolidKernelPort().KernExplodeExit());

  // A hole block longer than the kernel's 36 slots never reaches it.
  std::vector<TVec3> profile(37, TVec3{1, 1, 0});
  // Both arrays really hold 37 items, so the count alone is the reason for the refusal.
  std::vector<std::uint8_t> flags(37, 1);
  EXPECT_FALSE(KernAddHoleBlock(profile.data(), flags.data(), 37, 0, 1));
}

// The roof side through the macros' operation and the installed kernel: seven quantities of a side
// with slope 30 degrees, run 4, eave 10.
TEST(KernDll, RoofSideValuesCompleteTheSideFromWhatIsGiven) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  InstallSolidKernel();
  // The rise is 4 * tan 30° = 2.309 and the rafter, the hypotenuse over run and rise, is 4.619.
  const double slope = 0.5235987755982988, run = 4, rise = run * std::tan(slope), rafter = std::hypot(run, rise),
               eave = 10;
  // Index order shared by the tables and the call: slope, run, rise, rafter, eave, plan area, roof
  // area. The areas are 4 * 10 = 40 and 4.619 * 10 = 46.19. In the case that gives only both areas
  // and the rafter, the eave follows as 46.19 / 4.619 = 10 and the run as 40 / 10 = 4.
  const double full[7] = {slope, run, rise, rafter, eave, run * eave, rafter * eave};
  const struct {
    const char* name;
    std::int16_t given[7];
    double value[7];  // the given ones; the rest start at -7
    // By the cases below: 0 for a solved side, 1 for too few quantities, 2 for quantities that
    // contradict each other, 3 for a value outside its range.
    std::int32_t result;
  } cases[] = {
      {"slope, run, eave", {1, 1, 0, 0, 1, 0, 0}, {slope, run, 0, 0, eave, 0, 0}, 0},
      {"run, rise, eave", {0, 1, 1, 0, 1, 0, 0}, {0, run, rise, 0, eave, 0, 0}, 0},
      {"plan area, roof area, rafter", {0, 0, 0, 1, 0, 1, 1}, {0, 0, 0, rafter, 0, run * eave, rafter * eave}, 0},
      {"all seven agreeing", {1, 1, 1, 1, 1, 1, 1}, {full[0], full[1], full[2], full[3], full[4], full[5], full[6]}, 0},
      {"rafter and eave alone", {0, 0, 0, 1, 1, 0, 0}, {0, 0, 0, rafter, eave, 0, 0}, 1},
      {"nothing", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, 1},
      {"a rise the slope contradicts", {1, 1, 1, 0, 1, 0, 0}, {slope, run, rise * 1.01, 0, eave, 0, 0}, 2},
      {"a rafter shorter than its run", {0, 1, 0, 1, 1, 0, 0}, {0, run, 0, run * 0.9, eave, 0, 0}, 2},
      {"a roof area below the plan area", {0, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, eave, 50, 40}, 2},
      {"a negative run", {1, 1, 0, 0, 1, 0, 0}, {slope, -run, 0, 0, eave, 0, 0}, 3},
      {"a slope of 90 degrees", {1, 1, 0, 0, 1, 0, 0}, {1.5707963705062866, run, 0, 0, eave, 0, 0}, 3},
      {"an eave not finite", {1, 1, 0, 0, 1, 0, 0}, {slope, run, 0, 0, INFINITY, 0, 0}, 3},
  };
  for (const auto& c : cases) {
    float v[7];
    // Quantities not given start at -7, which no correct answer equals, so one left unfilled shows
    // up in the comparison.
    for (int i = 0; i < 7; ++i) v[i] = c.given[i] ? static_cast<float>(c.value[i]) : -7.0f;
    float before[7];
    // The snapshot lets the refused cases prove that nothing was written, neither to the given
    // values nor to the -7 ones.
    std::copy(v, v + 7, before);
    EXPECT_EQ(RoofSideValues(v[0], c.given[0], v[1], c.given[1], v[2], c.given[2], v[3], c.given[3], v[4], c.given[4],
                             v[5], c.given[5], v[6], c.given[6]),
              c.result)
        << c.name;
    for (int i = 0; i < 7; ++i) {
      if (c.result == 0) {
        // The tolerance is relative, because the quantities run from about 0.52 to 46: the rise
        // may be off by 0.00023, the roof area by 0.0046.
        EXPECT_NEAR(v[i], full[i], 1e-4 * full[i]) << c.name << " quantity " << i;
      } else {
        // Exact equality is right here, since untouched floats keep their value; it holds for the
        // infinite eave too, as infinity equals itself.
        EXPECT_EQ(v[i], before[i]) << c.name << " quantity " << i;
      }
    }
  }
}

// A filled polygon with two holes reaches the display as faces without holes that cover it.
TEST(KernDll, APolygonWithHolesSplitsIntoFacesForTheFill) {
  testing::TDrawingFixture drawing;
  testing::FakeMessageBoxes boxes;
  InstallSolidKernel();
  TEntityRecord polygon;
  InitEntityRecord(polygon, TEntityType::polygon);
  const TVec3 outline[4] = {{0, 0, 3}, {100, 0, 3}, {100, 60, 3}, {0, 60, 3}};
  polygon.npnts = 4;
  for (int i = 0; i < 4; ++i) {
    polygon.poly[i] = outline[i];
    polygon.isln[i] = true;
  }
  ASSERT_TRUE(AddEntity(polygon, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  // Two triangles with base 20 and height 30, area 300 each. They span x 10 to 30 and 60 to 80, so
  // they stay inside the outline and apart from each other.
  for (float x : {10.0f, 60.0f}) {
    TEntityRecord hole;
    InitEntityRecord(hole, TEntityType::polygon);
    hole.npnts = 3;
    hole.poly[0] = {x, 10, 3};
    hole.poly[1] = {x + 20, 10, 3};
    hole.poly[2] = {x + 10, 40, 3};
    for (int i = 0; i < 3; ++i) hole.isln[i] = true;
    ASSERT_TRUE(AddHoleRecord(polygon, hole));
  }
  // The polygon is read back from its address after the holes were added, so the split works on
  // the stored record.
  ASSERT_TRUE(ReadEntity(polygon, polygon.addr));
  std::vector<TEntityRecord> faces;
  ASSERT_TRUE(PolygonSplitPort().SplitPolygonHoles(polygon, faces));
  double area = 0;
  for (const TEntityRecord& face : faces) {
    EXPECT_TRUE(IsNilAddress(face.firstHole));
    EXPECT_LE(face.npnts, kMaxPolygonVertices);
    // The absolute value keeps faces of opposite winding from cancelling each other in the sum.
    area += std::fabs(LoopArea(face.poly, face.npnts));
  }
  // 6000 for the outline less 600 for the holes leaves 5400; a filled hole would add 300.
  EXPECT_NEAR(area, 100 * 60 - 2 * 300, 1e-3);
}

TEST(KernDll, WithoutTheModuleEveryOperationFails) {
  testing::FakeMessageBoxes boxes;
  // This unloads the instance shared by the whole process, so the test has to load it again before
  // it ends.
  KernDll().Unload();
  const std::vector<TVec3> a = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  std::uint16_t word = kKernKeepInside;
  EXPECT_FALSE(KernPolyOp(a.data(), 3, a.data(), 3, word, 0.0001f));
  EXPECT_EQ(word, kKernKeepInside);
  // The pointer and the count start with junk on purpose: only then do the null and 0 below prove
  // that the failed call cleared them.
  const TVec3* loop = reinterpret_cast<const TVec3*>(&word);
  std::uint16_t count = 7;
  EXPECT_FALSE(KernPolyGetLoop(loop, count));
  EXPECT_EQ(loop, nullptr);
  EXPECT_EQ(count, 0);
  std::int32_t handle = 9;
  EXPECT_FALSE(KernInitPolygon(handle, 3, a.data(), nullptr, 0, 3));
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(KernExplodeExit());
  // The null pointers are harmless here, because with no entry bound the call returns its fallback
  // without passing them on.
  EXPECT_EQ(KernDll().CalcRoofSide(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                   0),
            -1);
  // These two return nothing, so the check is just that they come back without a kernel.
  KernFreePolygon(handle);
  KernSetExtraDepth(1);
  // Restores the module for tests that run later in the same process. The empty box list then
  // shows that neither the failed calls nor the reload reported an error.
  ASSERT_TRUE(KernDll().Load());
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace kv
