// The graphics driver's test window on Qt's offscreen platform over the headless program: the
// drawing repainted into its small second device in the program's colours, and closing it leaves
// the main device active with Esc pushed into the input.
#include "shell/dialogs/gdi_test_form_qt.h"

#include <QTest>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_dll_qt.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

TEST(GdiTestForm, ShowsTheDrawingInItsSmallWindowAndClosingLeavesTheMainDeviceActive) {
  testing::TDisplayHarness h;
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(1);
  UpdateViewWindow();
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = {20, 20, 0};
  r.pt2 = {200, 120, 0};
  TEntityStyle style = CurrentEntityStyle();
  style.color = 12;
  ASSERT_TRUE(AddEntity(r, style, h.layers[0]));
  // Colour 12 becomes 255, 40, 40, and the pixel count below looks for exactly that value. Colours
  // 7 and 15 turn white, so the frame, which FormPaint draws in 15, adds nothing to the count.
  SetPaletteRed(12, 255);
  SetPaletteGreen(12, 40);
  SetPaletteBlue(12, 40);
  for (int n : {7, 15}) {
    SetPaletteRed(n, 255);
    SetPaletteGreen(n, 255);
    SetPaletteBlue(n, 255);
  }
  const TRgb red = ColourPalette().entries[12];
  TGdtDevice* main = CurrentGraphicsDevice();
  ASSERT_NE(main, nullptr);

  auto* dialog = new TOKBottomDlg;
  EXPECT_EQ(dialog->size(), QSize(315, 219));
  EXPECT_EQ(dialog->Gdt()->size(), QSize(250, 150));
  EXPECT_EQ(dialog->CancelBtn()->text(), "Storno");
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  // The dialog opens its device and paints in a queued call, so pending events have to run before
  // Device() can be anything but null.
  QCoreApplication::processEvents();
  ASSERT_NE(dialog->Form().Device(), nullptr) << "the driver did not open";
  EXPECT_EQ(CurrentGraphicsDevice(), main) << "the test device is active only while it paints";
  dialog->Gdt()->repaint();
  const QImage shown = dialog->grab().toImage();
  if (const char* out = std::getenv("KV_SCREENSHOT_DIR")) shown.save(QString(out) + "/test_gdi.png");
  int ink = 0;
  const QImage gdt = dialog->Gdt()->grab().toImage();
  for (int y = 0; y < gdt.height(); ++y)
    for (int x = 0; x < gdt.width(); ++x) ink += gdt.pixelColor(x, y) == QColor(red.red, red.green, red.blue);
  // The line spans 180 units across and 100 down. At one pixel per unit that is about 181 pixels,
  // so 50 proves a line without tying the test to exact rasterising.
  EXPECT_GT(ink, 50) << "the line";

  // The dialog deletes itself on close, so the pointer is not used after this click.
  dialog->CancelBtn()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(CurrentGraphicsDevice(), main);
  h.Run();
  // Exactly one Esc: closeEvent and done() both call FormClose, and its flag keeps the second call
  // from pushing another key.
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{27}));
}

}  // namespace
}  // namespace kv
