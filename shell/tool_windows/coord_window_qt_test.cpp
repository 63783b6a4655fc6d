// The coordinate window on Qt's offscreen platform: its twenty controls in the vertical and the
// horizontal strip as the state's tables place them, the label sets, a CP852 system name, and the
// readout reaching the labels through the cursor-move port.
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "engine/ports/shell.h"
#include "foundation/core/system_variables.h"
#include "platform/testing/qt_environment.h"
#include "shell/tool_windows/coord_window_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {
namespace {

// Row height and column width handed to TCoordWindow; with seven rows the vertical client comes
// out 7 * 22 = 154 pixels high.
constexpr int kCoordRowPixels = 22;
constexpr int kCoordColumnPixels = 130;

TLayoutRect Geometry(const QWidget* w) { return {w->x(), w->y(), w->width(), w->height()}; }

// Shows a real main window with the dock on its right side, which gives the vertical strip to
// start with. The drawing fixture is declared before the window, so it is set up first and
// destroyed last. The coordinate window is reached through a plain pointer, as it goes with its
// dock.
class CoordWindowQt : public ::testing::Test {
 protected:
  CoordWindowQt() {
    window.setCentralWidget(new QWidget);
    dock = new QDockWidget("Souřadnice", &window);
    dock->setObjectName("KVDBCoord");
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.resize(900, 500);
    window.show();
    coord = new TCoordWindow(dock, kCoordRowPixels, kCoordColumnPixels);
    QCoreApplication::processEvents();
  }
  // A test that has deleted the dock itself must leave the pointer null, and the delete here then
  // does nothing.
  ~CoordWindowQt() override { delete dock; }

  // Maps a table index to the widget it describes: 0..6 are bevels, 7..12 row names, 13 the system
  // label and 14..19 values. Index 9, for example, is RowName(2), the W row.
  QWidget* Child(int index) const {
    if (index < kCoordFirstName) return coord->Bevel(index);
    if (index < kCoordSysLabel) return coord->RowName(index - kCoordFirstName);
    if (index == kCoordSysLabel) return coord->CoordSysLabel();
    return coord->Value(index - kCoordFirstValue);
  }
  // The failing index is printed with a mismatch; Child gives the widget behind it.
  void ExpectLayout(const TLayoutTable& table) {
    EXPECT_EQ(DockClient(*dock)->width(), table.client.width);
    EXPECT_EQ(DockClient(*dock)->height(), table.client.height);
    for (int i = 0; i < kCoordControlCount; ++i) EXPECT_EQ(Geometry(Child(i)), table.controls[i]) << i;
  }
  // Writes a picture only when KV_SHOT_DIR is set, and no expectation depends on it.
  void Grab(const char* name) {
    QCoreApplication::processEvents();
    if (const char* dir = std::getenv("KV_SHOT_DIR")) DockClient(*dock)->grab().save(QString(dir) + "/" + name);
  }

  testing::TDrawingFixture drawing;
  QMainWindow window;
  QDockWidget* dock = nullptr;
  TCoordWindow* coord = nullptr;
};

TEST_F(CoordWindowQt, BothStripsFollowTheTables) {
  // Measured with the dock's own font, so that the horizontal width can be checked against seven
  // columns of ten letters M.
  const QFontMetrics fm(dock->font());
  EXPECT_EQ(coord->State().Layouts().vertical.client.height, 7 * kCoordRowPixels);
  ExpectLayout(coord->State().Layouts().vertical);
  EXPECT_EQ(coord->Value(kCoordRowX)->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(coord->CoordSysLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_EQ(coord->Bevel(0)->objectName(), "BCoordSys");
  EXPECT_EQ(coord->Value(kCoordRowZHeight)->objectName(), "Lzh");
  Grab("coord_vertical.png");
  window.addDockWidget(Qt::TopDockWidgetArea, dock);
  // Lets the dock finish its move to the top area before the geometry is read.
  QCoreApplication::processEvents();
  ExpectLayout(coord->State().Layouts().horizontal);
  EXPECT_EQ(coord->State().Layouts().horizontal.client.width, 7 * fm.horizontalAdvance(QString(10, QLatin1Char('M'))));
  Grab("coord_horizontal.png");
}

TEST_F(CoordWindowQt, ReadoutReachesTheLabels) {
  // "Svět" in CP852.
  CoordReadout().systemNames = {"Sv\xD8t", "", "", ""};
  // Only CoordinateDisplayOn reads this setting; the refresh itself is gated by the
  // coordinateDisplay command value.
  DrawingSettings().SetShort(coord_at::kCoordinateTracking, 3);
  // With the base at the origin the cursor differences are 30 and 40, hence the distance 50 below.
  Sys().basePoint[0] = Sys().basePoint[1] = 0;
  Sys().echoPoint[0] = 30;
  Sys().echoPoint[1] = 40;
  ASSERT_TRUE(ScreenStatusPort().CoordinateDisplayOn());
  ScreenStatusPort().RefreshStatusPanels();
  TShortString d;
  FormatCurrentLength(d, 50);
  EXPECT_EQ(coord->CoordSysLabel()->text(), QString::fromUtf8("Svět"));
  EXPECT_EQ(coord->Value(kCoordRowD)->text(), QString::fromLatin1(d.Str().c_str()));
  EXPECT_EQ(coord->RowName(2)->text(), "W");
  EXPECT_FALSE(coord->Value(kCoordRowD)->isHidden());
  Grab("coord_cursor.png");
  CoordReadout().inputActive = true;
  // Mode 4 falls in the spherical branch of ShowInputCoordinates, whose label set hides the
  // distance name and value together.
  ViewState().SetShort(coord_at::kInputMode, 4);
  ScreenStatusPort().RefreshStatusPanels();
  EXPECT_EQ(coord->RowName(1)->text(), "LW");
  EXPECT_EQ(coord->RowName(2)->text(), "BW");
  EXPECT_TRUE(coord->Value(kCoordRowD)->isHidden());
  EXPECT_TRUE(coord->RowName(kCoordRowD)->isHidden());
  Grab("coord_spherical.png");
  // The next refresh turns the input display off, and that alone brings back the cursor labels and
  // the distance row.
  CoordReadout().inputActive = false;
  ScreenStatusPort().RefreshStatusPanels();
  EXPECT_EQ(coord->RowName(2)->text(), "W");
  EXPECT_FALSE(coord->RowName(kCoordRowD)->isHidden());
}

TEST_F(CoordWindowQt, GoingWithItsDockUnbindsAndUninstalls) {
  EXPECT_EQ(CoordReadout().state, &coord->State());
  EXPECT_FALSE(PortOnDefault<TScreenStatusPort>());
  delete dock;
  // Keeps the fixture's destructor from deleting the dock a second time.
  dock = nullptr;
  EXPECT_EQ(CoordReadout().state, nullptr);
  EXPECT_TRUE(PortOnDefault<TScreenStatusPort>());
}

}  // namespace
}  // namespace kv
