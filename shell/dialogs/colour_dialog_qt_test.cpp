// The colour dialog on Qt's offscreen platform: its custom colours come from Kavrel32.ini and go
// back there when it goes, a colour picked comes back as ActColor, and a cancel keeps ActColor but
// still keeps the custom colours.
#include "shell/dialogs/colour_dialog_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include <functional>
#include <string>

#include "platform/files/ini_file.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace colour_dialog_qt_test {

// Acts on the dialog once it runs, then closes it.
void WhenShown(TFrmColorDlg& dlg, std::function<void(QColorDialog&)> act) {
  QTimer::singleShot(0, [&dlg, act] {
    QColorDialog* dialog = dlg.Dialog();
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

class ColourDialogQt : public ::testing::Test {
 protected:
  std::string Ini() const { return folder.Path("Kavrel32.ini"); }
  std::string Stored(const std::string& key) {
    platform::TIniFile ini;
    EXPECT_TRUE(ini.Load(Ini()));
    return ini.ReadString("COLORDLG", key, "-");
  }
  testing::TTempFolder folder{"kv_colour_dialog"};
};

TEST_F(ColourDialogQt, ACountOf20Loads16AndAListOf20SavesItsCountWith16Keys) {
  std::string text = "[COLORDLG]\r\nCountCustomColors=20\r\n";
  for (int i = 1; i <= 20; ++i) text += std::to_string(i) + "=ColorA=00000" + std::to_string(i % 10) + "\r\n";
  testing::WriteFileBytes(Ini(), text);
  {
    TFrmColorDlg dlg(nullptr, Ini());
    EXPECT_EQ(dlg.Section(), "COLORDLG");
    EXPECT_EQ(dlg.Ident(), "CountCustomColors");
    EXPECT_EQ(dlg.StoredList().size(), 16u);
    dlg.StoredList().assign(20, "ColorB=123456");
  }
  EXPECT_EQ(Stored("CountCustomColors"), "20");
  EXPECT_EQ(Stored("16"), "ColorB=123456");
  EXPECT_EQ(Stored("17"), "ColorA=000007");  // a key past 16 is not written over
}

TEST_F(ColourDialogQt, APickedColourComesBackAndACancelKeepsActColourButStoresTheCustomColours) {
  testing::WriteFileBytes(Ini(), "[COLORDLG]\r\nCountCustomColors=2\r\n1=ColorC=0000FF\r\n2=bad line\r\n");
  {
    TFrmColorDlg dlg(nullptr, Ini());
    dlg.ActColor = QColor(10, 20, 30);
    WhenShown(dlg, [](QColorDialog& d) {
      EXPECT_EQ(d.currentColor(), QColor(10, 20, 30));
      EXPECT_EQ(QColorDialog::customColor(2), QColor(255, 0, 0));
      EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 255, 255));  // the line that does not read
      d.setCurrentColor(QColor(200, 100, 50));
      d.accept();
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.ActColor, QColor(200, 100, 50));

    WhenShown(dlg, [](QColorDialog& d) {
      QColorDialog::setCustomColor(5, QColor(1, 2, 3));
      d.setCurrentColor(QColor(0, 0, 0));
      d.reject();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.ActColor, QColor(200, 100, 50));
    ASSERT_EQ(dlg.StoredList().size(), 16u);
    EXPECT_EQ(dlg.StoredList()[5], "ColorF=030201");
  }
  EXPECT_EQ(Stored("CountCustomColors"), "16");
  EXPECT_EQ(Stored("3"), "ColorC=0000FF");
  EXPECT_EQ(Stored("6"), "ColorF=030201");
}

}  // namespace colour_dialog_qt_test
}  // namespace
}  // namespace kv
