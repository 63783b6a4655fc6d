// The roof side's values pass to the kernel in their order with their flags and come back as the
// kernel left them; without a kernel the answer is -1 and nothing changes.
#include "building/roofgeometry/roof_side_values.h"

#include <gtest/gtest.h>

#include "building/ports/model3d.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

class FakeRoofKernel final : public testing::TPortFake<TRoofKernelPort> {
 public:
  float seen[7] = {};
  std::int16_t flags[7] = {};
  std::int32_t CalcRoofSide(float* v1, std::int16_t g1, float* v2, std::int16_t g2, float* v3, std::int16_t g3,
                            float* v4, std::int16_t g4, float* v5, std::int16_t g5, float* v6, std::int16_t g6,
                            float* v7, std::int16_t g7) override {
    float* values[7] = {v1, v2, v3, v4, v5, v6, v7};
    const std::int16_t given[7] = {g1, g2, g3, g4, g5, g6, g7};
    for (int i = 0; i < 7; ++i) {
      seen[i] = *values[i];
      flags[i] = given[i];
      if (!given[i]) *values[i] = 100.0f + i;
    }
    return 7;
  }
};

TEST(RoofSideValues, PassesTheValuesInOrderAndTakesBackWhatTheKernelFilled) {
  testing::FreshContext fresh;
  float v[7] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(RoofSideValues(v[0], 1, v[1], 0, v[2], 1, v[3], 0, v[4], 1, v[5], 0, v[6], -1), -1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(v[i], float(i + 1));

  FakeRoofKernel kernel;
  EXPECT_EQ(RoofSideValues(v[0], 1, v[1], 0, v[2], 1, v[3], 0, v[4], 1, v[5], 0, v[6], -1), 7);
  const std::int16_t flags[7] = {1, 0, 1, 0, 1, 0, -1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(kernel.seen[i], float(i + 1)) << i;
    EXPECT_EQ(kernel.flags[i], flags[i]) << i;
    EXPECT_EQ(v[i], flags[i] ? float(i + 1) : 100.0f + i) << i;
  }
}

}  // namespace
}  // namespace kv
