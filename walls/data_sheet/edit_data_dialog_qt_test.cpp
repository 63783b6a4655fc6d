// The element data window on Qt's offscreen platform: a modal change edit typed and ended with
// F10, the keys it posts outside a modal edit, its close, and its bounds kept in Kavrel32.ini.
#include "walls/data_sheet/edit_data_dialog_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/text/text_builders.h"
#include "foundation/core/system_variables.h"
#include "platform/text/codepages.h"
#include "platform/files/ini_file.h"
#include "platform/testing/source_dir.h"
#include "platform/text/qt_text.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/dialogs/own_controls_qt.h"
#include "walls/testing/sheet_lengths.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {
namespace edit_data_dialog_qt_test {

using testing::TWallFixture;

std::string Len(double x) { return testing::SheetLength(x); }

// The system's message texts, read from the source's list, in the message file's code page.
std::map<int, std::string> SourceMessages() {
  std::map<int, std::string> texts;
  std::ifstream in(testing::SourceDir() + "/data/messages.txt");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (line.empty() || line[0] < '0' || line[0] > '9' || tab == std::string::npos) continue;
    std::string text = line.substr(tab + 1);
    text = text.substr(0, text.find('\t'));
    texts[std::stoi(line.substr(0, tab))] = platform::Utf8ToOem(text);
  }
  return texts;
}

class EditDataDialogQt : public ::testing::Test {
 protected:
  EditDataDialogQt() {
    Hooks().messageText = [texts = SourceMessages()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
    editor.SetSelection({[](int) { return 1; },
                         [this](int, TEntityRecord& first) { return ReadEntity(first, wall.addr); }});
    editor.postKey = [this](std::int16_t key) { posted.push_back(key); };
  }
  ~EditDataDialogQt() override { Hooks().messageText = nullptr; }
  std::string Ini() const { return folder.Path("Kavrel32.ini"); }
  const TDataSheetItem& Entity(int n) { return editor.EntitySheet().Items[static_cast<std::size_t>(n - 1)]; }

  testing::TTempFolder folder{"kv_edit_data"};
  TWallFixture d;
  TEntityRecord wall;
  TElementDataEditor editor;
  std::vector<std::int16_t> posted;
};

// The thickness typed, the height retyped with blanks around its value, F10: only the thickness
// is a change; the window ends in its normal dress.
TEST_F(EditDataDialogQt, AModalChangeEditMarksOnlyTypedItems) {
  testing::WriteFileBytes(Ini(), "");
  TDlgEditData dialog(editor, nullptr, Ini());
  editor.SetView(&dialog);
  editor.Refresh(12, true);
  const std::string height = Entity(12).Value;
  bool shot = false;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(dialog.ButtonOK()->isVisible());
    EXPECT_FALSE(dialog.ChangeEntities()->isEnabled());
    TEdit_Field* thickness = dialog.EditForItem(26);
    EXPECT_TRUE(thickness->isEnabled());
    thickness->setFocus();
    thickness->selectAll();
    QTest::keyClicks(thickness, "1 1/4");
    TEdit_Field* h = dialog.EditForItem(12);
    h->setFocus();
    h->setText(platform::OemToQString(" " + height + " "));
    const char* out = std::getenv("KV_EDIT_DATA_PNG");
    if (out != nullptr) shot = dialog.grab().save(out);
    QTest::keyClick(h, Qt::Key_F10);
  });
  EXPECT_TRUE(editor.Run(12, kEditorChange));
  EXPECT_EQ(Entity(26).Value, "1 1/4");
  EXPECT_EQ(Entity(26).Changed, 1);
  EXPECT_EQ(Entity(12).Changed, 0);
  for (int n = 1; n <= kDataSheetItems; ++n) {
    if (n != 26 && n != 8) {
      EXPECT_EQ(Entity(n).Changed, 0) << n;
    }
  }
  EXPECT_FALSE(dialog.ButtonOK()->isVisible());
  EXPECT_TRUE(dialog.ChangeEntities()->isEnabled());
  if (std::getenv("KV_EDIT_DATA_PNG") != nullptr) {
    EXPECT_TRUE(shot);
  }
  editor.SetView(nullptr);
}

// Esc ends a modal edit with a cancel; nothing typed stays.
TEST_F(EditDataDialogQt, EscCancelsAModalEdit) {
  TDlgEditData dialog(editor, nullptr, Ini());
  editor.SetView(&dialog);
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(dialog.EditForItem(12), "9");
    QTest::keyClick(dialog.EditForItem(12), Qt::Key_Escape);
  });
  EXPECT_FALSE(editor.Run(12, kEditorChange));
  editor.SetView(nullptr);
}

// Outside a modal edit Backspace and Tab post keys 8 and 9, Esc and F10 do nothing and leave the
// window shown; closing it posts the back key.
TEST_F(EditDataDialogQt, OutsideAModalEditTheKeysArePosted) {
  TDlgEditData dialog(editor, nullptr, Ini());
  editor.SetView(&dialog);
  editor.Refresh(12, true);
  ASSERT_TRUE(dialog.isVisible());
  QTest::keyClick(&dialog, Qt::Key_Backspace);
  QTest::keyClick(&dialog, Qt::Key_Tab);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  QTest::keyClick(&dialog, Qt::Key_F10);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(posted, (std::vector<std::int16_t>{kEditorChangeKey, kEditorSelectKey}));
  dialog.close();
  EXPECT_EQ(posted.back(), kEditorCloseKey);
  dialog.SelectEntities()->click();
  EXPECT_EQ(posted.back(), kEditorSelectKey);
  editor.SetView(nullptr);
}

// The bounds go to section EDITDATADLG and come back from it.
TEST_F(EditDataDialogQt, TheBoundsComeBackFromTheIniFile) {
  testing::WriteFileBytes(Ini(), "");
  {
    TDlgEditData dialog(editor, nullptr, Ini());
    EXPECT_EQ(dialog.geometry(), QRect(552, 112, 270, 501));
    dialog.setGeometry(100, 120, 280, 520);
  }
  platform::TIniFile ini;
  ASSERT_TRUE(ini.Load(Ini()));
  EXPECT_EQ(ini.ReadString("EDITDATADLG", "Width", ""), "280");
  TDlgEditData again(editor, nullptr, Ini());
  EXPECT_EQ(again.geometry(), QRect(100, 120, 280, 520));
}

}  // namespace edit_data_dialog_qt_test
}  // namespace
}  // namespace kv
