// The status window on Qt's offscreen platform: its children in both strips, the texts the status
// routines give it, the swatch and the gauge, the keys a click posts, and the status port it serves
// while it lives.
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/layers/layers.h"
#include "display/pipeline/palette.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/desktop/event_source_qt.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/status_window_qt.h"
#include "shell/testing/posted_keys_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {
namespace {

// A row of 22 and a width of 120 give a vertical client of 120 by 137, its height being six rows
// plus 5.
constexpr int kStatusRow = 22;
constexpr int kStatusWidth = 120;

class StatusWindowQt : public ::testing::Test {
 protected:
  // The status window is attached last, once the queue, the gate's source and the dock in its
  // shown main window exist. The dock starts on the left, so the vertical strip is in force first.
  StatusWindowQt() {
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    window.setCentralWidget(new QWidget);
    dock = new QDockWidget(QString::fromUtf8("Stavový řádek"), &window);
    dock->setObjectName("KVDBState");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.resize(700, 400);
    window.show();
    status = AttachStatusWindow(dock, gate, kStatusRow, kStatusWidth);
  }
  // The status window goes before the members do, while the dock still stands. In a test that has
  // already deleted it the pointer is null and the delete does nothing.
  ~StatusWindowQt() override {
    delete status;
    FreeSharedEventQueue();
  }

  QRect Bounds(int child) const { return status->Child(child)->geometry(); }
  static QRect Rect(const TLayoutRect& r) { return {r.left, r.top, r.width, r.height}; }
  // Pending events are handled even when no picture is wanted. A picture is saved only if
  // KV_STATUS_GRAB is set, and a failed save fails no test.
  void Grab(const char* name) {
    QCoreApplication::processEvents();
    if (const char* folder = std::getenv("KV_STATUS_GRAB"))
      window.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
  }

  // Declared first and so destroyed last: members go in reverse order, and this one outlives the
  // window and the gate.
  testing::FreshContext fresh;
  platform::TQtEventSource source;
  TEventGate gate;
  QMainWindow window;
  QDockWidget* dock = nullptr;
  TStatusWindow* status = nullptr;
};

TEST_F(StatusWindowQt, ChildrenTakeBothStripsOfTheTables) {
  TState& state = status->State();
  // The expected tables are rebuilt from the state's own metrics, because the letter widths depend
  // on the font and fixed numbers would not hold everywhere.
  const TLayoutTable vertical = BuildStatusVerticalLayout(state.Metrics());
  const TLayoutTable horizontal = BuildStatusHorizontalLayout(state.Metrics());
  // In the order of TStatusChild, so that one index serves the name, the child and its table
  // entry.
  const char* const names[] = {"BevGauge", "GaugeUsed", "KVBAttrib", "ImgLayer", "SBLayer", "ImgMeasure",
                               "SBMeasure", "ImgLine",   "SBLine",    "ImgSet",   "SBSet"};
  for (int i = 0; i < kStatusChildCount; ++i) {
    EXPECT_EQ(status->Child(i)->objectName(), names[i]);
    EXPECT_EQ(Bounds(i), Rect(vertical.controls[static_cast<std::size_t>(i)])) << i;
  }
  EXPECT_EQ(DockClient(*dock)->size(), QSize(kStatusWidth, 6 * kStatusRow + 5));
  // The button still has its caption here, although the state already stores "DEFAULT" as the
  // layer text.
  EXPECT_EQ(status->Button(TStatusButton::layer)->text(), QString::fromUtf8("Fólie"));
  EXPECT_EQ(status->Button(TStatusButton::lineType)->text(), QString::fromUtf8("Typ čáry"));
  EXPECT_EQ(status->AttribButton()->Ident(), 2215);
  EXPECT_EQ(status->AttribButton()->ButtonStyle(), TKVButtonStyle::toggle);
  Grab("status_vertical");

  window.addDockWidget(Qt::TopDockWidgetArea, dock);
  QCoreApplication::processEvents();
  // The events left by the move are handled first, then Sync brings the strip into line with the
  // dock's new place before the rectangles are read.
  status->ToolWindow()->Sync();
  for (int i = 0; i < kStatusChildCount; ++i)
    EXPECT_EQ(Bounds(i), Rect(horizontal.controls[static_cast<std::size_t>(i)])) << i;
  EXPECT_EQ(DockClient(*dock)->size(), QSize(horizontal.client.width, 24));
  Grab("status_horizontal");
}

TEST_F(StatusWindowQt, RoutinesShowCzechNamesSwatchAndGauge) {
  TLayerRecord layer;
  // "ŽLUTÁ" in CP852, with a leading blank.
  const std::string name = platform::Utf8ToOem(" ŽLUTÁ  ");
  // One blank, five letters and two blanks make 8 bytes in CP852, where each letter takes one; in
  // UTF-8 it would be 10. The test stops here on a mismatch, because the copy below relies on the
  // length.
  ASSERT_EQ(name.size(), 8u);
  std::memcpy(layer.name, name.data(), kLayerNameSize);
  layer.color = 2;
  ShowLayerStatus(layer);
  EXPECT_EQ(status->Button(TStatusButton::layer)->text(), QString::fromUtf8("ŽLUTÁ"));
  const QImage swatch = status->LayerSwatch()->pixmap().toImage();
  // Pixel (10, 5) is where the flood fill starts, so it has the layer's colour; the corner belongs
  // to the outline, which the fill must leave black.
  EXPECT_EQ(QColor(swatch.pixel(10, 5)), QColor(GetPaletteRed(2), GetPaletteGreen(2), GetPaletteBlue(2)));
  EXPECT_EQ(QColor(swatch.pixel(0, 0)), QColor(Qt::black));

  // The first "DEFAULT" and "1:1" replace the captions.
  status->State().SetScaleText("1:1");
  // The state stores "1:1" from its construction, so it is the shown flag, not a changed text,
  // that lets this call through.
  EXPECT_EQ(status->Button(TStatusButton::scale)->text(), "1:1");
  ShowSelectionSetStatus();
  EXPECT_EQ(status->Button(TStatusButton::set)->text(), QString::fromUtf8("Žádný set"));

  // Through the status port, as the store's fill level reaches it.
  ProgressSetPercent(GetProgressBar(), 96);
  EXPECT_EQ(status->Gauge()->value(), 96);
  // 96 lies in the top band, which starts at 95, hence red.
  EXPECT_TRUE(status->Gauge()->styleSheet().contains("#ff0000"));
  status->State().SetAttribName(platform::Utf8ToOem("Okno 120/150"));
  status->State().SetAttribState(true);
  EXPECT_TRUE(status->AttribButton()->Down());
  EXPECT_EQ(status->AttribButton()->Caption(), "Okno 120/150");
  Grab("status_values");
}

TEST_F(StatusWindowQt, ClicksPostKeyCodesAndThePortComesOff) {
  const std::pair<TStatusButton, int> clicks[] = {
      {TStatusButton::layer, 9002}, {TStatusButton::set, 9003}, {TStatusButton::scale, 9004}, {TStatusButton::lineType, 9005}};
  for (const auto& [button, code] : clicks) {
    QToolButton* b = status->Button(button);
    // Comparing the whole vector proves that a click posts its code once and nothing else.
    EXPECT_EQ(testing::KeysPostedDuring(gate, &window, [b] { QTest::mouseClick(b, Qt::LeftButton); }),
              std::vector<int>{code});
  }
  EXPECT_TRUE(StatusPort().HasStatusBar());
  delete status;
  // Keeps the fixture's destructor from deleting the window a second time.
  status = nullptr;
  EXPECT_EQ(StatusWindowState(), nullptr);
  EXPECT_TRUE(PortOnDefault<TStatusPort>());
}

}  // namespace
}  // namespace kv
