#include "display/pipeline/device_mapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/test_values.h"

namespace kv {
namespace {

using testing::kNaNDouble;

TEST(DeviceMapping, WindowsScalesAndTheirRoundTrip) {
  testing::FreshContext fresh;
  Dev().aspect = 1.25;
  SetDeviceWindow(0, 0, 640, 480);
  SetWorldWindow(0, 0, 1000, 750);
  EXPECT_DOUBLE_EQ(DeviceMapping().deviceY2, 384);  // kept divided by the aspect
  EXPECT_DOUBLE_EQ(DeviceMapping().xScale, 0.64);
  EXPECT_DOUBLE_EQ(DeviceMapping().yScale, 0.64);
  double dx = 0, dy = 0;
  WorldToDevice(1000, 750, dx, dy);
  EXPECT_DOUBLE_EQ(dx, 640);
  EXPECT_DOUBLE_EQ(dy, 480);
  for (const double v : {-333.25, 0.0, 17.5, 999.0}) {
    double x = 0, y = 0;
    WorldToDevice(v, v / 2, dx, dy);
    DeviceToWorld(dx, dy, x, y);
    EXPECT_NEAR(x, v, 1e-9);
    EXPECT_NEAR(y, v / 2, 1e-9);
  }
  // A world window of no height keeps the y scale it had; the x scale follows the new window.
  SetWorldWindow(0, 5, 500, 5);
  EXPECT_DOUBLE_EQ(DeviceMapping().yScale, 0.64);
  EXPECT_DOUBLE_EQ(DeviceMapping().xScale, 1.28);
  // An axis of scale 0 is left as it is by the way back.
  DeviceMapping().xScale = 0;
  double x = 7, y = 0;
  DeviceToWorld(100, 100, x, y);
  EXPECT_EQ(x, 7);
}

TEST(DeviceMapping, ClampingToDeviceShorts) {
  const struct {
    double v;
    bool ok;
    std::int16_t value;
  } cases[] = {
      {40000, true, 32767},         {32766.995, true, 32767}, {-40000, true, -32768}, {-32767.995, true, -32768},
      {1.5, true, 2},               {2.5, true, 2},           {-0.4, true, 0},       {kNaNDouble, false, 5},
      {std::numeric_limits<double>::infinity(), true, 32767},
  };
  for (const auto& c : cases) {
    std::int16_t value = 5;
    EXPECT_EQ(ClampToDeviceShort(c.v, value), c.ok) << c.v;
    EXPECT_EQ(value, c.value) << c.v;
  }
  testing::FreshContext fresh;
  SetDeviceWindow(0, 0, 100, 100);
  SetWorldWindow(0, 0, 100, 100);
  std::int16_t x = 1, y = 1;
  EXPECT_FALSE(WorldToDeviceClamped(kNaNDouble, 3, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_TRUE(WorldToDeviceClamped(-1e9, 3, x, y));
  EXPECT_EQ(x, -32768);
  EXPECT_EQ(y, 3);
}

TEST(DeviceMapping, DisplayListSpace) {
  testing::FreshContext fresh;
  // Margin 1: half the window's size on every side, so twice as large, centred on it.
  double xmin = 0, ymin = 0, xmax = 10, ymax = 20;
  EnlargeWindow(1, xmin, ymin, xmax, ymax);
  EXPECT_EQ(xmin, -5);
  EXPECT_EQ(xmax, 15);
  EXPECT_EQ(ymin, -10);
  EXPECT_EQ(ymax, 30);

  ComputeDisplayListSpace(10, 20, 110, 70);
  EXPECT_EQ(DisplayListSpace().width, 32767);
  EXPECT_EQ(DisplayListSpace().height, 16384);  // 16383.5, to even
  std::int32_t lx = 0, ly = 0;
  ASSERT_TRUE(WorldToDisplayList(10, 20, lx, ly));
  EXPECT_EQ(lx, 0);
  EXPECT_EQ(ly, 0);
  ASSERT_TRUE(WorldToDisplayList(110, 45, lx, ly));
  EXPECT_EQ(lx, 32767);
  double x = 0, y = 0;
  DisplayListToWorld(lx, ly, x, y);
  EXPECT_NEAR(x, 110, 1e-9);
  EXPECT_NEAR(y, 45, 0.01);
  // A taller window: the height is the larger side.
  ComputeDisplayListSpace(0, 0, 10, 40);
  EXPECT_EQ(DisplayListSpace().height, 32767);
  EXPECT_EQ(DisplayListSpace().width, 8192);  // 8191.75
  // Beyond the 32-bit integers on either side, or not a number: no list coordinate.
  for (const double v : {1e12, -1e12, kNaNDouble}) {
    lx = ly = 9;
    EXPECT_FALSE(WorldToDisplayList(v, 0, lx, ly)) << v;
    EXPECT_FALSE(WorldToDisplayList(0, v, lx, ly)) << v;
    EXPECT_EQ(lx, 9);
  }
}

}  // namespace
}  // namespace kv
