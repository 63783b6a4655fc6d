// The catalogue browser's dialog offscreen over the fixture catalogue: its parts, Enter and a
// double click choosing, and its place and splitters kept in Kavrel32.ini.
#include "catalogue/browser/browser_form_qt.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "catalogue/browser/property_frames_qt.h"
#include "catalogue/ports/links.h"
#include "catalogue/selection/catalogue_selection.h"
#include "catalogue/testing/browser_fixture.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/files/paths.h"
#include "foundation/testing/port_fake.h"
#include "platform/files/ini_file.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// Searches the whole tree, nested levels included, for a node whose text equals the given UTF-8
// text exactly, and takes the first match. With no match it gives null.
QTreeWidgetItem* ItemNamed(QTreeWidget* tree, const char* text) {
  const auto found = tree->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// Points both XDG variables into the fixture's temporary directory, so the dialogs here read and
// write their settings there. The members are built before SetUp runs, so the variables are set by
// the time HomeDirectory() is asked for the folder to create.
class BrowserForm : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(HomeDirectory()); }
  testing::TDrawingFixture drawing;
  testing::TBrowserCatalogue catalogue;
  // Must stay below the catalogue member, whose temporary directory it uses. Members are destroyed
  // in reverse order, so the variables are let go before that directory is.
  testing::TScopedEnv config{"XDG_CONFIG_HOME", catalogue.temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", catalogue.temp.Path("data")};
};

// The loop checks what each kind's dialog offers before anything is selected. The second half then
// follows one window browser from preview to selection and choice.
TEST_F(BrowserForm, EveryKindShowsItsPartsAndEnterChooses) {
  for (int kind = kBrowserWall; kind <= kBrowserDoorJamb; ++kind) {
    // The dialog holds a reference to its browser, so the browser is declared first and outlives
    // it.
    std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(kind);
    ASSERT_NE(browser->FTreeView(), nullptr) << browser->InitError;
    TBtlBrowserForm form(*browser);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SCOPED_TRACE(form.windowTitle().toStdString());
    EXPECT_EQ(form.minimumSize(), QSize(640, 480));
    EXPECT_EQ(form.Pages()->tabText(0), "Atributy");
    // The two jamb kinds come last in the numbering, so one comparison picks them out. They have
    // three pages and show the action that removes a relation; the other kinds have the "Atributy"
    // page alone.
    EXPECT_EQ(form.Pages()->count(), kind >= kBrowserWindowJamb ? 3 : 1);
    EXPECT_EQ(form.Action(ARemoveRelation)->isVisible(), kind >= kBrowserWindowJamb);
    EXPECT_FALSE(form.Action(AHelp)->isEnabled());
    EXPECT_EQ(form.Action(AEditItem)->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(form.DetailCombo()->itemText(0), QString::fromUtf8(kind == kBrowserWindow || kind == kBrowserDoor ? "3D symbol" : "Hrubá"));
    // When the variable is set, its value is a path prefix: each kind's picture is saved under the
    // prefix, the kind's number and ".png".
    if (const char* shot = std::getenv("KV_BROWSER_SHOT")) form.grab().save(QString(shot) + QString::number(kind) + ".png");
  }
  std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(kBrowserWindow);
  TBtlBrowserForm form(*browser);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The symbol preview draws on the dialog's own drawing-window control, opened once laid out.
  QTest::qWait(20);
  EXPECT_TRUE(browser->PreviewAttached());
  EXPECT_NE(browser->Preview(), nullptr);
  form.Tree()->setCurrentItem(ItemNamed(form.Tree(), "Okno 90"));
  // The tree passes a change of selection on 50 ms after it happened.
  EXPECT_FALSE(form.Action(AOk)->isEnabled());
  // 120 ms leaves a margin over the 50 ms delay; a shorter wait could find OK still disabled.
  QTest::qWait(120);
  EXPECT_TRUE(form.Action(AOk)->isEnabled());
  EXPECT_EQ(form.Header()->text(), "Okno");
  EXPECT_FALSE(form.HeaderIcon()->pixmap().isNull());
  EXPECT_EQ(form.PropsFrame()->Box("EdName")->text(), "Okno 90");
  // Another item and Enter at once: the item under the cursor is chosen, not the one before.
  form.Tree()->setCurrentItem(ItemNamed(form.Tree(), "Okno 120"));
  // The key arrives within the 50 ms delay, while the browser still holds "Okno 90". The dialog
  // has to pass the pending selection on before it chooses; otherwise the id checked below would
  // not be OK1, the one of "Okno 120".
  QTest::keyClick(form.Tree(), Qt::Key_Return);
  QTest::qWait(20);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), kBtlResultChosen);
  EXPECT_EQ(browser->FSelectedId, "OK1");
}

// The inner block destroys the first dialog and its browser, so the second dialog cannot take the
// 300 from the first one's widgets.
TEST_F(BrowserForm, PlaceAndSplittersSurviveInTheIniFile) {
  {
    std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(kBrowserWall);
    TBtlBrowserForm form(*browser);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(20);
    const QList<int> sizes = form.SplitProperties()->sizes();
    // Keeps the sum of both panes unchanged, so the splitter has no reason to rescale them: 250
    // and 400 would become 300 and 350. The exact 300 is then looked for in the ini file.
    form.SplitProperties()->setSizes({300, sizes.value(0) + sizes.value(1) - 300});
    form.hide();
  }
  std::string ini;
  ASSERT_TRUE(platform::ReadWholeFile(HomeDirectory() + "Kavrel32.ini", ini));
  EXPECT_NE(ini.find("[WallBrowser]"), std::string::npos);
  EXPECT_NE(ini.find("SplitV=300"), std::string::npos) << ini;
  std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(kBrowserWall);
  TBtlBrowserForm form(*browser);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::qWait(20);
  EXPECT_EQ(form.SplitProperties()->sizes().value(0), 300);
}

// A file dropped on the dialog lands beside the selected item's 3D symbol; a web address (here a
// browser's link offering only its own type) goes to the download service with the same target.
TEST_F(BrowserForm, DroppedFilesAndAddressesReachTheBrowser) {
  // DropTargetName reads PATHSYMBOL from the configuration and returns an empty name without it,
  // so this is written before any target is asked for.
  platform::WriteWholeFile(HomeDirectory() + "vxad.cfg", "[ROOT]\r\nPATHSYMBOL=" + catalogue.sym.Dir() + "/\r\n");
  const std::string dropped = catalogue.temp.Path("model.O2C");
  platform::WriteWholeFile(dropped, "object");
  // Stands in for the download service: it notes the address and target and reports a start, but
  // does not run the completion callback, so no file arrives.
  struct TFormDownloads final : testing::TPortFake<TDownloadPort> {
    bool StartDownload(std::string_view url, std::string_view target, std::function<void()>) override {
      started.emplace_back(url, target);
      return true;
    }
    std::vector<std::pair<std::string, std::string>> started;
  } downloads;
  std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(kBrowserWindow);
  TBtlBrowserForm form(*browser);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Tree()->setCurrentItem(ItemNamed(form.Tree(), "Okno 120"));
  // The target depends on the selected node, so the delayed selection must have reached the
  // browser first.
  QTest::qWait(120);
  const std::string target = browser->DropTargetName(dropped);
  ASSERT_FALSE(target.empty());
  // Makes the target's folder beforehand, so the copy has a place to land.
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  // Sends the enter event before the drop, the order Qt itself uses. sendEvent returns after the
  // event is handled, so results can be checked at once.
  const auto drop = [&form](QMimeData& data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &event);
  };
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
  drop(files);
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes, "object");
  QMimeData link;
  const QString mozUrl = QStringLiteral("http://127.0.0.1:8080/lib/okno.O2C\nOkno");
  // This type carries UTF-16 text, the address on the first line and the title on the second. Each
  // code unit is two bytes, hence the size times two; only the address may reach the download
  // service.
  link.setData(QStringLiteral("text/x-moz-url"),
               QByteArray(reinterpret_cast<const char*>(mozUrl.utf16()), mozUrl.size() * 2));
  drop(link);
  ASSERT_EQ(downloads.started.size(), 1U);
  EXPECT_EQ(downloads.started[0].first, "http://127.0.0.1:8080/lib/okno.O2C");
  EXPECT_EQ(downloads.started[0].second, target);
}

}  // namespace
}  // namespace kv
