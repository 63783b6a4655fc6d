/*
 * Tests the info line in a shown main window, with fake drawing files whose saveRunning flag the
 * tests switch. They compare the icon's pixels with freshly painted ones and read the label's text
 * back, covering the busy icon, OEM text and the fit to the panel width.
 */
#include <QtGui/QImage>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>
#include <string>

#include "engine/testing/fake_ports.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/qt_text.h"
#include "platform/testing/qt_environment.h"
#include "shell/tool_windows/info_line_qt.h"

namespace kv {
namespace {

// The line is declared after the window, so it is destroyed first, while the bar and its widgets
// still exist.
struct TInfoLineWindow {
  testing::FreshContext context;
  testing::FakeDrawingFiles files;
  QMainWindow window;
  QToolBar* bar = new QToolBar("KVDBInfo", &window);
  TInfoLine line{bar};
  TInfoLineWindow() {
    window.addToolBar(Qt::BottomToolBarArea, bar);
    window.resize(900, 200);
    window.show();
  }
  QImage IconImage() const { return line.Icon()->pixmap().toImage(); }
};

TEST(InfoLineQt, TheBusyIconShowsWhileTheSaveRunsAndTheMessagesOwnAfter) {
  TInfoLineWindow w;
  const int loadsAtStart = w.line.IconLoads();
  EXPECT_EQ(w.IconImage(), InfoLineIcon(kInfoIconInfo).toImage());
  w.files.saveRunning = true;
  w.line.SetInfoIcon(kInfoIconError);
  // The literals are split because a hex escape takes in all hex digits that follow; "\xa0d" would
  // be read as one number.
  w.line.SetInfoText("Ukl\xa0" "d\xa0m");
  w.line.SetInfoIcon(kInfoIconWarning);
  EXPECT_EQ(w.IconImage(), InfoLineIcon(kInfoIconBusy).toImage());
  w.files.saveRunning = false;
  w.line.SetInfoIcon(kInfoIconError);
  EXPECT_EQ(w.IconImage(), InfoLineIcon(kInfoIconError).toImage());
  w.line.SetInfoIcon(kInfoIconError);
  // The first error request loads the busy icon; the warning also becomes busy and loads nothing.
  // After the save the error loads once, and its repeat is ignored.
  EXPECT_EQ(w.line.IconLoads() - loadsAtStart, 2) << "busy once, then the error's own once";
}

TEST(InfoLineQt, TheFourIconsDiffer) {
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(InfoLineIcon(a).toImage(), InfoLineIcon(b).toImage()) << a << b;
  }
}

TEST(InfoLineQt, TextsShowStraightFromTheOemCodePageAndAppend) {
  TInfoLineWindow w;
  w.line.SetInfoText("\xfc" "ez");  // "Řez"
  w.line.AppendInfoText("\xd6" "0");  // "Í0"
  EXPECT_EQ(w.line.Label()->text(), QString::fromUtf8("Řez Í0"));
  EXPECT_TRUE(w.line.HasInfoLine());
}

TEST(InfoLineQt, ALongTextIsCutToTheNarrowPanelAndShownWholeWhenWidened) {
  TInfoLineWindow w;
  w.line.SetPanelWidth(160);
  const std::string text = "V\xd8kres byl ulo\xa7" "en do souboru PUDORYS_PRIZEMI_VARIANTA_B.VX6";
  w.line.SetInfoText(text);
  const QString whole = platform::OemToQString(text);
  EXPECT_TRUE(w.line.Label()->text().endsWith(" ..."));
  EXPECT_LE(w.line.Label()->geometry().right(), w.line.Grip()->geometry().left() + 10);
  // Room for the icon, the whole text and 30 pixels to spare. The text is not set again, so
  // widening alone must bring it back.
  w.line.SetPanelWidth(kLineIconWidth + w.line.Panel()->fontMetrics().horizontalAdvance(whole) + 30);
  EXPECT_EQ(w.line.Label()->text(), whole);
}

}  // namespace
}  // namespace kv
