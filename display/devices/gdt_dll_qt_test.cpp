// The drawing-window control on Qt's offscreen platform: what the driver draws appears in the
// widget in its palette colours, y upward; nothing is painted before the device is opened; Redraw
// and resizing drive OnResize; pointer and key events reach the device's setters.
#include "display/devices/gdt_dll_qt.h"

#include <QTest>
#include <gtest/gtest.h>

#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

TEST(GdtDllWidget, ALineShowsInItsPaletteColourOnlyOnceTheDeviceIsOpen) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGdtDLL control;
  control.resize(40, 30);
  ASSERT_TRUE(control.LoadGraphicsDriver("VEZUR32"));
  SetCurrentGraphicsDevice(&control.Device());
  control.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
  control.repaint();
  EXPECT_TRUE(control.ShownImage().isNull());  // before opening nothing is shown

  std::int16_t status = -1;
  DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
  ASSERT_EQ(status, 0);
  DeviceSetPaletteRGB(0, 255, 255, 255);
  DeviceSetPaletteRGB(12, 0, 0, 200);
  control.Device().BeginDraw();
  DeviceFillRect(0, 0, 39, 29, 0);
  DeviceLine(0, 2, 39, 2, 12);  // two pixels above the bottom
  DeviceText(1, 10, "\xA6\xA0r", 12, 0, 1, 0);  // "Žár" in CP852
  control.Device().EndDraw();
  control.repaint();
  const QImage shown = control.grab().toImage();
  EXPECT_EQ(shown.pixelColor(10, 27), QColor(0, 0, 200));
  EXPECT_EQ(shown.pixelColor(10, 5), QColor(255, 255, 255));
  EXPECT_EQ(control.ShownImage().format(), QImage::Format_Indexed8);
  EXPECT_EQ(control.ShownImage().pixelIndex(10, 27), 12);
  int ink = 0;
  for (int y = 4; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) ink += shown.pixelColor(x, y) == QColor(0, 0, 200);
  }
  EXPECT_GT(ink, 30);  // the text
  SetCurrentGraphicsDevice(nullptr);
}

TEST(GdtDllWidget, RedrawAndResizingFireOnResizeAndEventsReachTheSetters) {
  testing::FreshContext fresh;
  TGdtDLL control;
  control.resize(40, 30);
  int resized = 0;
  control.Device().SetOnResize([&](TGdtDevice&) { ++resized; });
  control.Device().SetRedraw(true);
  control.Device().SetRedraw(true);
  EXPECT_EQ(resized, 1);
  control.resize(50, 30);
  control.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
  EXPECT_GE(resized, 2);
  control.Device().SetRedraw(false);
  const int before = resized;
  control.resize(60, 30);
  QTest::qWait(1);
  EXPECT_EQ(resized, before);

  int button = -1, px = -1, py = -1, key = 0;
  char typed = 0;
  control.Device().SetOnMouseDown([&](int b, int, int x, int y) {
    button = b;
    px = x;
    py = y;
  });
  control.Device().SetOnKeyDown([&](int& k, int) { key = k; });
  control.Device().SetOnKeyPress([&](char& c) { typed = c; });
  QTest::mouseClick(&control, Qt::RightButton, Qt::NoModifier, QPoint(7, 9));
  EXPECT_EQ(button, 1);
  EXPECT_EQ(px, 7);
  EXPECT_EQ(py, 9);
  QTest::keyClick(&control, Qt::Key_A);
  EXPECT_EQ(key, 'A');
  EXPECT_EQ(typed, 'a');
}

}  // namespace
}  // namespace kv
