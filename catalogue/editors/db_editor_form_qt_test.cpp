// The record page's dialog offscreen: the wall kind's controls, a comma typed into the thickness
// becoming a point while letters are dropped, the buttons' results, and the dialog opening where it
// was closed (first at 10, 10).
#include "catalogue/editors/db_editor_form_qt.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <cstdlib>
#include <filesystem>

#include "catalogue/items/btl_item.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Member order matters: temp has to exist before config and data, whose initialisers ask it for
// their folders. SetUp runs after all members are built, so HomeDirectory is called with both XDG
// variables already redirected.
class DBEditorFormTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(HomeDirectory()); }
  testing::TDrawingFixture drawing;
  kv::testing::TTempFolder temp;
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  testing::FakeMessageBoxes boxes;
};

TEST_F(DBEditorFormTest, ACommaBecomesAPointAndTheDialogReopensWhereItWasClosed) {
  std::unique_ptr<TWallItem> wall = CreateBlankBtlItem<TWallItem>();
  wall->ID = "W1";
  wall->Name = "Stena";
  {
    // The inner scope destroys the first form and then its state, so the position checked below
    // must have been kept outside both objects.
    TFDBEditor state(kEditorWall);
    state.Frame->SetItem(wall.get());
    TDBEditorForm form;
    form.Attach(state);
    EXPECT_EQ(form.size(), QSize(kEditorClientWidth, kEditorClientHeight));
    EXPECT_EQ(form.pos(), QPoint(10, 10));
    EXPECT_EQ(form.windowTitle(), "Wand");
    auto* thickness = qobject_cast<QLineEdit*>(form.Control("EdWall"));
    ASSERT_NE(thickness, nullptr);
    EXPECT_EQ(qobject_cast<QComboBox*>(form.Control("CbHatchF"))->count(), 17);
    form.show();
    thickness->clear();
    thickness->setFocus();
    // Key by key: 0 stays, the comma turns into a point, 3 stays, a is dropped, 5 stays and x is
    // dropped, which leaves 0.35.
    QTest::keyClicks(thickness, "0,3a5x");
    EXPECT_EQ(thickness->text(), "0.35");
    if (const char* dir = std::getenv("KV_GRAB_DIR")) form.grab().save(QString(dir) + "/record_page.png");
    // The move comes before the click, because the position at closing is the one expected again.
    form.move(140, 60);
    form.findChild<QPushButton*>("BtnForward")->click();
    EXPECT_EQ(state.ModalResult, kEditorFinish);
  }
  TFDBEditor again(kEditorJamb);
  // The position is already in the state before a form is attached, and it carries over from the
  // wall editor to the jamb editor.
  EXPECT_EQ(again.Left, 140);
  EXPECT_EQ(again.Top, 60);
  TDBEditorForm form;
  form.Attach(again);
  EXPECT_EQ(form.pos(), QPoint(140, 60));
  EXPECT_NE(form.Control("EdDepth"), nullptr);
  form.findChild<QPushButton*>("BtnBack")->click();
  EXPECT_EQ(again.ModalResult, kEditorBack);
}

}  // namespace
}  // namespace kv
