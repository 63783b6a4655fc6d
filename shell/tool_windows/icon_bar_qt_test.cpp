/*
 * Drives the icon bar widgets with real Qt windows and events. The fixture writes a menu file and
 * a picture to a temporary folder and supplies a target that logs what the items send. One test
 * clicks through a single bar, its button groups and a queued menu switch; the other covers the
 * set of bars with its submenu, and then the context bar through the port.
 */
#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/leaving_mode.h"
#include "platform/text/codepages.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/tool_windows/icon_bar_qt.h"

namespace kv {
namespace {

// Characters, key codes and macro texts share one log, so a test also sees their order; the other
// calls leave no trace.
class IconQtTarget final : public TIconActionTarget {
 public:
  // With no edit active, callkavrelmenu sends its key code without a character 3 before it.
  bool InputEditActive() override { return false; }
  void SetCommandOneShot() override {}
  void PushChar(std::uint8_t c) override { log.push_back("char " + std::to_string(c)); }
  void PushKeyCode(std::int16_t code) override { log.push_back("code " + std::to_string(code)); }
  void PushMacroText(std::string_view t) override { log.push_back("macro " + std::string(t)); }
  void KeyDown(int, unsigned) override {}
  void KeyUp(int) override {}
  void KeyPress(std::uint8_t) override {}
  void RunFile(std::string_view) override {}
  void PlaySound(std::string_view) override {}
  std::vector<std::string> log;
};

// Where a look at the bars goes, when asked for (KV_GRAB_DIR).
void IconGrab(QWidget& w, const char* name) {
  // Does nothing unless the variable is set, and the picture is not checked by the tests.
  if (const char* dir = std::getenv("KV_GRAB_DIR")) w.grab().save(QString(dir) + "/" + name);
}

class IconBarQt : public ::testing::Test {
 protected:
  IconBarQt() {
    // The viewer that callkavrelmenu opens is there, as the start-up registers modes before the bars.
    RegisterMode(3003, testing::LeavingMode());
    QImage glyph(24, 24, QImage::Format_ARGB32);
    glyph.fill(Qt::yellow);
    // The painter is a temporary and ends with this statement, so the image is finished before it
    // is saved.
    QPainter(&glyph).fillRect(4, 4, 16, 16, Qt::darkGreen);
    glyph.save(QString::fromStdString(folder.Path("zoom.png")));
    // The second item is a separator: the items have indexes 0 to 3, but the buttons are those of
    // 0, 2 and 3. The file name, the picture name and the name given to LoadFile differ in case
    // from what is on disk or in the file.
    folder.Write("Tools.MNU", platform::Utf8ToAnsi(
                 "[MAINMENU]\r\nName=Nástroje\r\nItems=4\r\n"
                 "[MAINMENU1]\r\nimage=ZOOM.PNG\r\nhint=Lupa\r\ncallkavrelmenu=5\r\n"
                 "[MAINMENU2]\r\nstyle=separator\r\n"
                 "[MAINMENU3]\r\ngroup=1\r\ndown=1\r\nsendkavrelmacro=F1\r\n"
                 "[MAINMENU4]\r\ngroup=1\r\ncallmenu=SUB\r\nsendkavrelkey=x\r\n"
                 "[SUB]\r\nName=Podmenu\r\nItems=1\r\n[SUB1]\r\ncallmenu=MAINMENU\r\n"));
  }
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  testing::TTempFolder folder{"kv_iconqt"};
  IconQtTarget target;
};

TEST_F(IconBarQt, GroupButtonsReleaseEachOtherAndAMenuSwitchWaitsForTheClick) {
  QMainWindow window;
  // The window is the parent and frees the bar.
  auto* bar = new TKvIconBar(&window, &target);
  window.addToolBar(bar);
  bar->SetFolder(folder.Dir());
  ASSERT_TRUE(bar->LoadFile("tools"));
  window.show();
  const auto& buttons = bar->View().Buttons();
  // Four items less the separator.
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(bar->windowTitle(), QString::fromUtf8("Nástroje"));
  EXPECT_EQ(buttons[0]->size(), QSize(32, 32));  // glyph and 8 pixels
  EXPECT_EQ(buttons[0]->toolTip(), "Lupa");
  // No picture is named, so the 16 pixel default glyph and the 8 pixel margin make 24.
  EXPECT_EQ(buttons[1]->size(), QSize(24, 24));  // the default glyph
  IconGrab(*bar, "icon_bar.png");
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  EXPECT_FALSE(buttons[0]->isChecked());  // no group: does not latch
  // Index 2 is the third item, shown by buttons[1]; it starts down through down=1.
  EXPECT_TRUE(bar->State().IsItemDown(2));
  // The second of group 1: it releases the first, types its key, and switches the menu only once
  // the click has returned.
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  EXPECT_FALSE(buttons[1]->isChecked());
  EXPECT_TRUE(buttons[2]->isChecked());
  // 8005 is the command base plus the 5 of callkavrelmenu, and 120 is the letter x. The callmenu
  // leaves no entry, as it goes to the bar and not to the target.
  EXPECT_EQ(target.log, (std::vector<std::string>{"code 8005", "char 120"}));
  // The switch is still queued, so the old caption stands.
  EXPECT_EQ(bar->windowTitle(), QString::fromUtf8("Nástroje"));
  // ToggleItem may release the group's down button.
  EXPECT_FALSE(bar->State().ToggleItem(3));
  EXPECT_FALSE(bar->State().IsItemDown(3));
  // Runs the queued switch, which rebuilds the bar's buttons.
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->windowTitle(), "Podmenu");
  EXPECT_EQ(bar->View().Buttons().size(), 1u);
  EXPECT_EQ(bar->State().CurrentMenu(), "SUB");
}

TEST_F(IconBarQt, SubmenuChecksFollowTheBarsAndTheContextBarServesThePort) {
  folder.Write("Zoom.MNU", "[MAINMENU]\r\nName=Zoom\r\nItems=1\r\n[MAINMENU1]\r\nhint=z\r\n");
  QMainWindow window;
  QMenu* view = window.menuBar()->addMenu("Zobrazení");
  auto* context = window.addToolBar("Kontextové ikony");
  context->setObjectName("KVDBContextIcons");
  context->hide();
  QMenu submenu("Ikony");
  TKvIconBars bars(&window, &submenu, &target);
  // Disabled while there are no bars to list.
  EXPECT_FALSE(submenu.isEnabled());
  bars.SetFolder(folder.Dir());
  window.resize(420, 120);
  window.show();
  ASSERT_EQ(bars.State().BarCount(), 2);
  EXPECT_EQ(bars.Bar(1)->objectName(), "IBZoom");
  ASSERT_EQ(submenu.actions().size(), 2);
  EXPECT_TRUE(submenu.isEnabled());
  // New bars start hidden until something shows them.
  EXPECT_FALSE(bars.IsIconBarShown(1));
  // Goes the whole way of a click: Qt flips the check, the handler flips it back, and the state
  // sets it again and shows the bar.
  submenu.actions()[1]->trigger();
  EXPECT_TRUE(bars.IsIconBarShown(1));
  EXPECT_TRUE(submenu.actions()[1]->isChecked());
  // The check follows through the bar's visibility signal, without the submenu being opened.
  bars.Bar(1)->hide();  // closed by the user
  EXPECT_FALSE(submenu.actions()[1]->isChecked());
  bars.ShowIconBar(0, true);
  // Emitted by hand, which runs the refresh without opening a popup.
  submenu.aboutToShow();  // as opening the menu does
  EXPECT_TRUE(submenu.actions()[0]->isChecked());

  // The context bar: off while hidden, then the record's set.
  std::string records(2 * kIconRecordSize, '\0');
  // Fills the name of record 2, as the first record takes up the first kIconRecordSize bytes. The
  // padding blanks are cut off when the name is read.
  records.replace(kIconRecordSize + kIconRecordNameOffset, 8, "ZOOM    ");
  folder.Write("ICONS.DAT", records);
  // Declared last, so it is destroyed first and gives the port back while the tool bar still
  // exists.
  TContextIconBar contextBar(context, &target);
  contextBar.State().SetFolder(folder.Dir());
  const std::string file = folder.Path("icons.dat");
  // Refused because the hidden bar has turned the option off; the file is not read.
  EXPECT_FALSE(IconBarPort().SwitchIconMenu(file, 2, 1));
  context->show();
  EXPECT_TRUE(Sys().keyFileFlag);
  // The same request succeeds once the bar is shown, and loads Zoom.MNU into it.
  EXPECT_TRUE(IconBarPort().SwitchIconMenu(file, 2, 1));
  EXPECT_EQ(context->windowTitle(), "Zoom");
  EXPECT_EQ(contextBar.View().Buttons().size(), 1u);
  QCoreApplication::processEvents();
  IconGrab(window, "icon_bars_window.png");
  (void)view;
}

}  // namespace
}  // namespace kv
