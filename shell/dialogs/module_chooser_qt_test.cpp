// The chooser's form over the model: what it shows, and that its buttons and the tree's drop go
// through the model.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/dialogs/module_chooser_qt.h"
#include "shell/dialogs/open_dialog_qt.h"

namespace kv {
namespace {

// Each test gets its own temporary home with two macros and a MODULE.INI that files them under
// different categories. The constructor writes the files before Open, because Open reads both the
// folder and MODULE.INI, and attaches the form last, once the tree and the selection exist.
class ModuleChooserForm : public ::testing::Test {
 protected:
  ModuleChooserForm() {
    std::filesystem::create_directory(home.Path("makra"));
    home.Write("makra/okno.vxx", "x");
    home.Write("makra/dvere.vxx", "x");
    home.Write("MODULE.INI", "Moduly\r\n\tOtvory\r\n\t\tokno\r\n\tOstatní\r\n\t\tdvere\r\n");
    // The upper-case name still selects "okno", since FindMacro compares without case.
    chooser.Open("OKNO");
    form.Attach(chooser);
  }

  // Declared before the chooser, whose initializer takes its paths: members are constructed in
  // declaration order.
  testing::TTempFolder home{"kv_module_form"};
  TModuleChooser chooser{{home.Path("makra") + "/", home.Path("MODULE.INI")}};
  TFormModule form;
};

TEST_F(ModuleChooserForm, ShowsTheTreeAndTheSelectedMacro) {
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Výběr modulů"));
  EXPECT_EQ(form.TreeView1()->topLevelItemCount(), 1);
  QTreeWidgetItem* root = form.TreeView1()->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  // MODULE.INI lists "Otvory" first, but the merge in Open ends with a sort, which puts "Ostatní"
  // ahead of it.
  EXPECT_EQ(root->child(0)->text(0), QString::fromUtf8("Ostatní"));
  EXPECT_EQ(root->child(1)->text(0), QString::fromUtf8("Otvory"));
  EXPECT_EQ(form.TreeView1()->currentItem()->text(0), "okno");
  EXPECT_EQ(form.RichEdit1()->toPlainText(), QString::fromUtf8("Popis pro modul okno není k dispozici."));
  // The flags are expected to agree with CanEditText: "Ostatní" keeps its name, while another
  // category may be renamed.
  EXPECT_FALSE(root->child(0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(root->child(1)->flags() & Qt::ItemIsEditable);
}

TEST_F(ModuleChooserForm, OkChoosesOnlyAMacro) {
  form.TreeView1()->setCurrentItem(form.ItemOf(chooser.Tree().Other()));
  form.BtnOK()->click();
  EXPECT_EQ(form.result(), kModuleChooserCancel);
  form.TreeView1()->setCurrentItem(form.ItemOf(chooser.Tree().FindMacro("dvere")));
  form.BtnOK()->click();
  EXPECT_EQ(form.result(), kModuleChooserOk);
  EXPECT_EQ(chooser.Result(), home.Path("makra/dvere.vxx"));
}

TEST_F(ModuleChooserForm, CategoryActionsGoThroughTheModel) {
  form.TreeView1()->setCurrentItem(form.ItemOf(chooser.Tree().Other()));
  form.ADeleteCategory()->trigger();
  // The delete is refused by the model for "Ostatní", so its id is still there.
  EXPECT_NE(chooser.Tree().Other(), 0);
  const int openings = chooser.Tree().Parent(chooser.Tree().FindMacro("okno"));
  form.TreeView1()->setCurrentItem(form.ItemOf(openings));
  form.ADeleteCategory()->trigger();
  // Only "Ostatní" is left under the root, and "okno" has moved into it.
  EXPECT_EQ(form.TreeView1()->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(chooser.Tree().Parent(chooser.Tree().FindMacro("okno")), chooser.Tree().Other());
}

TEST(OpenDialogPreviewQt, LoadsThePictureBesideAFontFile) {
  testing::TTempFolder folder{"kv_open_preview"};
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  // The picture's name differs from the font's in case as well as extension, so the lookup has to
  // bridge both.
  ASSERT_TRUE(image.save(QString::fromStdString(folder.Path("ROMAN.BMP")), "BMP"));
  folder.Write("roman.chr", "x");
  folder.Write("broken.chr", "x");
  folder.Write("broken.bmp", "BM not a picture");
  InstallPreviewPictureLoader(QtPreviewPictureLoader());
  const platform::TFileDialogPreview preview = SidePicturePreview();
  const auto picture = preview(folder.Path("roman.chr"));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 3);
  EXPECT_EQ(picture->height, 2);
  // The pixel is opaque alpha FF followed by red 10, green 20 and blue 30, which are 0A, 14 and 1E
  // in hex.
  EXPECT_EQ(picture->pixels.at(0), 0xFF0A141Eu);
  // Here a picture file exists but does not decode; for "none.chr" below there is no picture at
  // all. Both must answer empty.
  EXPECT_FALSE(preview(folder.Path("broken.chr")).has_value());
  EXPECT_FALSE(preview(folder.Path("none.chr")).has_value());
  // The loader is installed globally, so an empty one is put back to keep it from reaching later
  // tests.
  InstallPreviewPictureLoader({});
}

}  // namespace
}  // namespace kv
