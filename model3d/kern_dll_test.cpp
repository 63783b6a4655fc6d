// The kernel binding over the built module: every entry bound by name, the port's Booleans
// reaching Clipper through it, and a binding without its module answering failure.
#include "model3d/kern_dll.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "database/ports/model3d.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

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
  testing::FakeMessageBoxes boxes;
  InstallSolidKernel();
  ASSERT_TRUE(KernDll().Loaded());
  EXPECT_TRUE(boxes.boxes.empty());
  TKvCKernDll& k = KernDll();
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
  const std::vector<TVec3> b = {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
  std::uint16_t word = kKernKeepInside;
  ASSERT_TRUE(SolidKernelPort().KernPolyOp(a.data(), 4, b.data(), 4, word, 0.0001f));
  EXPECT_EQ(word, kKernCrossing);
  const TVec3* loop = nullptr;
  std::uint16_t count = 0;
  ASSERT_TRUE(SolidKernelPort().KernPolyGetLoop(loop, count));
  EXPECT_NEAR(LoopArea(loop, count), 1.0, 1e-3);
  EXPECT_FLOAT_EQ(loop[0].z, 5.0f);
  EXPECT_FALSE(SolidKernelPort().KernPolyGetLoop(loop, count));
  EXPECT_TRUE(SolidKernelPort().KernExplodeExit());

  // A hole block longer than the kernel's 36 slots never reaches it.
  std::vector<TVec3> profile(37, TVec3{1, 1, 0});
  std::vector<std::uint8_t> flags(37, 1);
  EXPECT_FALSE(KernAddHoleBlock(profile.data(), flags.data(), 37, 0, 1));
}

TEST(KernDll, WithoutTheModuleEveryOperationFails) {
  testing::FakeMessageBoxes boxes;
  KernDll().Unload();
  const std::vector<TVec3> a = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  std::uint16_t word = kKernKeepInside;
  EXPECT_FALSE(KernPolyOp(a.data(), 3, a.data(), 3, word, 0.0001f));
  EXPECT_EQ(word, kKernKeepInside);
  const TVec3* loop = reinterpret_cast<const TVec3*>(&word);
  std::uint16_t count = 7;
  EXPECT_FALSE(KernPolyGetLoop(loop, count));
  EXPECT_EQ(loop, nullptr);
  EXPECT_EQ(count, 0);
  std::int32_t handle = 9;
  EXPECT_FALSE(KernInitPolygon(handle, 3, a.data(), nullptr, 0, 3));
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(KernExplodeExit());
  EXPECT_EQ(KernDll().CalcRoofSide(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                   0),
            -1);
  KernFreePolygon(handle);
  KernSetExtraDepth(1);
  ASSERT_TRUE(KernDll().Load());
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace kv
