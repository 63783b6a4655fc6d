// The layer import and export form offscreen: drops between its two lists read and write layers,
// names taken on the other side are asked anew (the same name again, a new name judged again, an
// overwrite), a layer of the drawing that the shown list does not hold still counts, the name
// dialog refuses an empty name, a typed folder must exist, and the added-layers list holds the
// imports.
#include <QtCore/QMimeData>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "files/layers/layer_import_form_qt.h"
#include "files/layers/layer_transfer.h"
#include "files/ports/symbols.h"
#include "foundation/files/paths.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// The layer files as empty files of the layer's name: a write makes one, a read finds one.
class TFakeLayerFiles final : public testing::TPortFake<TSymbolFilesPort> {
 public:
  std::int16_t WriteLayerFile(TEntityAddress, std::string_view name) override {
    written.emplace_back(name);
    testing::WriteFileBytes(std::string(name) + ".LY6", "");
    return 0;
  }
  std::int16_t ReadLayerFile(TEntityAddress, std::string_view name, bool, bool) override {
    read.emplace_back(name);
    return std::filesystem::exists(std::string(name) + ".LY6") ? 0 : 2;
  }
  bool ImportSymbolDefs(TEntityAddress, TRecordStore&) override { return true; }
  std::vector<std::string> written, read;
};

class LayerImportFormQt : public ::testing::Test {
 protected:
  LayerImportFormQt() {
    for (const char* file : {"L1.LY6", "NOVA.LY6", "X.LY6"}) folder.Write(file, "");
    SetConfiguredPath(8, folder.Dir());
    InitUndoJournals();
  }
  ~LayerImportFormQt() override { CloseUndoJournals(); }

  // A row of one list dropped on another, as a drag between them carries it; false when refused.
  static bool Drop(TLayerDropList* from, int row, TLayerDropList* onto) {
    std::unique_ptr<QMimeData> data(from->RowData(row));
    return onto->TakeDrop(*data);
  }
  static int Row(QListWidget* list, const char* text) {
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    return items.isEmpty() ? -1 : list->row(items.first());
  }
  static TScriptedLayerNameAsker::TAnswer Ok(const char* text) { return {kLayerNameChanged, text}; }

  testing::TDrawingFixture drawing{2};
  testing::TTempFolder folder{"kv_layer_form"};
  TFakeLayerFiles files;
  TScriptedLayerNameAsker asker;
};

TEST_F(LayerImportFormQt, DropsReadAndWriteLayersAndTakenNamesAreAskedAnew) {
  TFLyrImport form(nullptr, &asker);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Impor a export fólií"));
  EXPECT_EQ(form.EdDir()->text().toStdString(), folder.Dir());
  ASSERT_EQ(form.LBLyrDevice()->count(), 3);
  EXPECT_EQ(form.GBDwg()->title(), QString::fromUtf8("Fólie do výkresu"));

  // A file dropped on the layer list is read as a layer of its name.
  Drop(form.LBLyrDevice(), Row(form.LBLyrDevice(), "NOVA.LY6"), form.LBLyrDwg());
  EXPECT_EQ(LayerNameList(), (std::vector<std::string>{"L0", "L1", "NOVA"}));
  EXPECT_TRUE(asker.asked.empty());
  // A drop of the list's own kind is refused.
  EXPECT_FALSE(Drop(form.LBLyrDwg(), 0, form.LBLyrDwg()));
  EXPECT_EQ(files.written.size(), 0U);

  // L1 is taken: the same name confirmed asks again, another name reads a second layer.
  asker.answers = {Ok("l1"), Ok("L1B")};
  Drop(form.LBLyrDevice(), Row(form.LBLyrDevice(), "L1.LY6"), form.LBLyrDwg());
  ASSERT_EQ(asker.asked.size(), 2U);
  EXPECT_FALSE(asker.overwriteShown[0]);
  EXPECT_EQ(LayerNameList(), (std::vector<std::string>{"L0", "L1", "NOVA", "L1B"}));
  EXPECT_EQ(form.Model().AddedLayers(), (std::vector<std::string>{"NOVA", "L1B"}));
  EXPECT_EQ(form.Model().Flags(), kLayerFormImported);

  // Shown, the added layers leave L1 out; it still counts as taken.
  QTest::mouseClick(form.LBLyrDwg()->viewport(), Qt::RightButton);
  EXPECT_EQ(form.GBDwg()->title(), QString::fromUtf8("Přidání fólie"));
  EXPECT_EQ(form.LBLyrDwg()->count(), 2);
  asker.answers = {{kLayerNameCancelled, ""}};
  asker.asked.clear();
  Drop(form.LBLyrDevice(), Row(form.LBLyrDevice(), "L1.LY6"), form.LBLyrDwg());
  EXPECT_EQ(asker.asked.size(), 1U);
  EXPECT_EQ(LayerNameList().size(), 4U);
  QTest::mouseClick(form.LBLyrDwg()->viewport(), Qt::RightButton);

  // A layer dropped on a file list that holds its file: the overwrite is offered and writes.
  asker.asked.clear();
  asker.answers = {{kLayerNameOverwrite, ""}};
  Drop(form.LBLyrDwg(), Row(form.LBLyrDwg(), "L1"), form.LBLyrDevice());
  ASSERT_EQ(asker.asked.size(), 1U);
  EXPECT_TRUE(asker.overwriteShown.back());
  EXPECT_EQ(files.written, (std::vector<std::string>{folder.Path("L1")}));

  // A newly typed name that a file has asks again; a bad character is refused.
  asker.asked.clear();
  asker.answers = {Ok("X"), Ok("A.B"), Ok("Y")};
  Drop(form.LBLyrDwg(), Row(form.LBLyrDwg(), "L1"), form.LBLyrDevice());
  EXPECT_EQ(asker.asked.size(), 3U);
  EXPECT_EQ(asker.errors, (std::vector<std::string>{std::string(kLayerNameCharError)}));
  EXPECT_EQ(files.written.back(), folder.Path("Y"));
  EXPECT_EQ(Row(form.LBLyrDevice(), "Y.LY6"), 3);
  EXPECT_EQ(form.Model().Flags(), kLayerFormImported | kLayerFormExported);

  // Linked selection: a click on a file selects its layer.
  form.Model().ClickFile(Row(form.LBLyrDevice(), "NOVA.LY6"));
  form.Refill();
  EXPECT_EQ(form.LBLyrDwg()->currentRow(), 2);

  // A typed folder that does not exist is refused with 2011 and the folder stays.
  form.EdDir()->setText(QString::fromStdString(folder.Path("nic")));
  Q_EMIT form.EdDir()->editingFinished();
  ASSERT_EQ(asker.errors.size(), 2U);
  EXPECT_EQ(asker.errors.back(), "\"" + folder.Path("nic") + "\" není platná adresář!");
  EXPECT_EQ(form.Model().Folder(), folder.Dir());

  if (const char* grab = std::getenv("KV_GRAB_FORM")) {
    form.show();
    form.grab().save(grab);
  }
}

TEST_F(LayerImportFormQt, TheNameDialogRefusesAnEmptyNameAndTellsSameFromChanged) {
  const struct {
    bool overwrite;
    const char* typed;  // nullptr: nothing typed
    bool okEnabled;
    int result;  // of a click on OK while enabled
  } cases[] = {
      {true, nullptr, false, 0},
      {false, "", false, 0},
      {false, "l1", true, kLayerNameSame},
      {false, "L2", true, kLayerNameChanged},
  };
  for (const auto& c : cases) {
    TFInputDlg dialog(nullptr, "Zadání", "Fólie existuje", c.overwrite, 80, "L1", "Jméno");
    EXPECT_EQ(dialog.BtnOvrWrite()->isVisibleTo(&dialog), c.overwrite);
    EXPECT_EQ(dialog.BtnOvrWrite()->text(), QString::fromUtf8("Přepsat"));
    if (c.typed) {
      dialog.EdInput()->selectAll();
      QTest::keyClick(dialog.EdInput(), Qt::Key_Backspace);
      QTest::keyClicks(dialog.EdInput(), c.typed);
    }
    EXPECT_EQ(dialog.BtnOk()->isEnabled(), c.okEnabled) << (c.typed ? c.typed : "-");
    if (!c.okEnabled) continue;
    dialog.BtnOk()->click();
    EXPECT_EQ(dialog.result(), c.result);
  }
}

}  // namespace
}  // namespace kv
