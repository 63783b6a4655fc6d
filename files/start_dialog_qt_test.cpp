// The start dialog's form as the user meets it: its captions, the drawing folder's files, the
// details and the picture of the selected drawing, the new page's proposal, and OK that closes it
// with the chosen drawing.
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "files/start_dialog_qt.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_file.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/locale.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/window/drawing_caption_state.h"

namespace kv {
namespace {

// Gives each test a temporary home and drawing folder. The environment has to point there before
// InitConfigFileNames runs, which is why the scoped variables are members set up ahead of the
// constructor's body.
class StartDialogQt : public ::testing::Test {
 protected:
  StartDialogQt()
      : config_("XDG_CONFIG_HOME", folder.Path("config")),
        data_("XDG_DATA_HOME", folder.Path("data")),
        state_("XDG_STATE_HOME", folder.Path("state")) {
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory());
    std::filesystem::create_directories(folder.Path("dwg"));
    SetPath(0, folder.Path("dwg/"));
    SetPath(14, folder.Path("dwg/"));
    DrawingCaptionState().recentFiles.clear();
    // Fixed to a comma so that the expected "2,0 KB" does not depend on the machine's locale; the
    // destructor resets it for the tests that follow.
    platform::SetDecimalSeparator(',');
  }
  ~StartDialogQt() override { platform::ResetDecimalSeparator(); }

  testing::FreshContext fresh;
  // Must stay declared before the scoped variables, whose initializers take paths from it.
  testing::TTempFolder folder{"kv_start_form"};
  testing::TScopedEnv config_, data_, state_;
  testing::FakeMessageBoxes boxes;
};

// The two files hold letters, not drawings: a.VX6 has 2048 bytes and a bitmap of the same name
// beside it, b.VX6 has one byte and no bitmap.
TEST_F(StartDialogQt, ShowsTheFolderWithDetailsAndPictureAndClosesWithTheChosenDrawing) {
  folder.Write("dwg/a.VX6", std::string(2048, 'a'));
  folder.Write("dwg/b.VX6", "b");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(folder.Path("dwg/a.bmp")), "BMP"));
  TStartDialogServices services = DefaultStartDialogServices();
  // Replaces the check before opening with a fixed yes, so OK can accept a file that is no real
  // drawing.
  services.prepareForOpen = [](std::string&) { return TOpenPreparation{TOpenDecision::kOpen, true, false}; };
  TStartDialog form(nullptr, services);
  EXPECT_EQ(form.windowTitle(), "Start Asistent");
  auto* pages = form.findChild<QTabWidget*>();
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(pages->tabText(0), QString::fromUtf8("Nový výkres"));
  EXPECT_EQ(form.findChild<QGroupBox*>("GBMRU")->title(), QString::fromUtf8("Výkresy k otevření"));
  EXPECT_EQ(form.findChild<QListWidget*>("LBFExisting")->count(), 2);
  // The first row is selected from the start, so the details are those of a.VX6: 2048 / 1024 =
  // 2,0.
  EXPECT_EQ(form.findChild<QLabel*>("LSize")->text(), "2,0 KB");
  EXPECT_EQ(form.findChild<QLabel*>("LProjectManagement")->text(), QString::fromUtf8("Správa projektu není aktivní."));
  auto* preview = form.findChild<QLabel*>("ImgPreview");
  // The form is never shown, so isVisible() would be false in any case; isHidden() tells what
  // setVisible was given.
  EXPECT_FALSE(preview->isHidden());
  // The label returns its pixmap unscaled, 40 by 30 here, so the point (5, 5) lies inside the red
  // area.
  EXPECT_EQ(preview->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
  form.resize(640, 420);
  form.grab().save("/tmp/helperG_start_dialog_open.png");

  // Changing the row in code emits the same signal as a click, so the model and the preview follow
  // before the next line runs.
  form.findChild<QListWidget*>("LBFExisting")->setCurrentRow(1);
  EXPECT_TRUE(form.findChild<QLabel*>("ImgPreview")->isHidden());
  // click() runs the handler at once, and accept() sets the result even though exec() was never
  // called.
  form.findChild<QPushButton*>("BtnOk")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Model().result, folder.Path("dwg/b.VX6"));
}

// Runs with the default services on an empty drawing folder, so a name is proposed but there is no
// prototype to choose.
TEST_F(StartDialogQt, TheNewPageProposesANameAndOkWaitsForOne) {
  TStartDialog form;
  form.SelectPage(false);
  EXPECT_EQ(form.findChild<QTabWidget*>()->currentIndex(), 0);
  auto* name = form.findChild<QLineEdit*>("EdDwgName");
  EXPECT_EQ(name->text(), "Novy_0.VX6");
  auto* ok = form.findChild<QPushButton*>("BtnOk");
  EXPECT_FALSE(ok->isEnabled());  // no prototype in the folder, and one is wanted
  // Unticks the box: with no prototype wanted, the proposed name alone is enough for OK.
  form.findChild<QCheckBox*>("CBVorlauf")->click();
  EXPECT_TRUE(ok->isEnabled());
  // clear() does not emit textEdited, so the model hears of a change only with the key typed next.
  name->clear();
  QTest::keyClicks(name, "x");
  EXPECT_TRUE(ok->isEnabled());
  name->clear();
  QTest::keyClick(name, Qt::Key_Backspace);
  form.grab().save("/tmp/helperG_start_dialog_new.png");
}

// A home seeded from this build as run.sh seeds one: the new page offers the shipped prototype, and
// OK takes it at once.
TEST(StartDialogSeededHome, TheNewPageOffersTheShippedPrototype) {
  testing::FreshContext fresh;
  testing::TTempFolder folder{"kv_start_home"};
  // HOME is set too because the script below runs as a child process and inherits these variables.
  const testing::TScopedEnv home("HOME", folder.Path("")), config("XDG_CONFIG_HOME", folder.Path("config")),
      data("XDG_DATA_HOME", folder.Path("data")), state("XDG_STATE_HOME", folder.Path("state"));
  char exe[4096];
  // readlink adds no closing zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const std::string bin(exe, static_cast<std::size_t>(n));
  // Cuts the program's name and steps one folder up: /b/tests/run gives /b/tests/.. , which is /b.
  const std::string build = bin.substr(0, bin.rfind('/')) + "/..";
  const std::string seed = "'" + testing::SourceDir() + "/scripts/prepare_home.sh' '" + build + "' >/dev/null";
  // Stops here if the script fails, since the steps below read the files it puts in the home.
  ASSERT_EQ(std::system(seed.c_str()), 0);
  InitConfigFileNames();
  ASSERT_TRUE(std::filesystem::exists(HomeDirectory() + "NOVY.vx6"));
  ASSERT_TRUE(LoadMessageList(HomeDirectory() + "Kavrel9.msg"));
  ASSERT_TRUE(BuildConfigKeywordTable());
  ASSERT_TRUE(ReadDeviceConfig());
  TStartDialog form;
  form.SelectPage(false);
  auto* prototypes = form.findChild<QListWidget*>("LBFVorlauf");
  ASSERT_NE(prototypes, nullptr);
  // Has to be an ASSERT: item(0) of an empty list is null and the next line uses it.
  ASSERT_EQ(prototypes->count(), 1);
  EXPECT_EQ(prototypes->item(0)->text().toUpper(), "NOVY.VX6");
  // Unlike in the empty folder above, the box stays ticked and OK is enabled without a click,
  // because a prototype is there.
  EXPECT_TRUE(form.findChild<QCheckBox*>("CBVorlauf")->isChecked());
  EXPECT_TRUE(form.findChild<QPushButton*>("BtnOk")->isEnabled());
}

}  // namespace
}  // namespace kv
