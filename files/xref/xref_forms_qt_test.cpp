// The manager and the missing-references form as the user meets them: the rows of the loaded
// references ("(1)" after a repeated one), a row moved into an action list and back, the layer
// list and highlight of the chosen row written on Převzít; the missing ones listed and deleted.
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>

#include "files/testing/xref_harness.h"
#include "files/xref/xref_forms_qt.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

using testing::AddReferenceEntity;
using testing::AttachReference;
using testing::TReferenceFile;
using testing::TXrefHarness;

// The order of the layers matters: the manager test expects WALLS in row 0 and NOTES in row 1.
void WriteFormDrawing(const std::string& file) {
  TReferenceFile f(file);
  f.Line(f.Layer("WALLS"), {0, 0, 0}, {10, 0, 0});
  f.Line(f.Layer("NOTES"), {0, 0, 0}, {0, 10, 0});
}

// Selecting the row raises itemSelectionChanged, so on the reference list this runs XrefListClick
// just as a click would.
void Select(QListWidget* list, int row) {
  list->clearSelection();
  list->item(row)->setSelected(true);
}

TEST(XrefFormsQt, TheManagerQueuesRowsAndWritesTheChosenRowsLayersAndHighlight) {
  TXrefHarness h;
  WriteFormDrawing(h.Ref("A.VX6"));
  AttachReference(h.Ref("A.VX6"), {"WALLS"});
  // Attaching the same file a second time is what produces the "(1)" suffix checked below.
  AttachReference(h.Ref("A.VX6"), {"WALLS"});
  TXRefMgr form;
  form.FormShow();
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Správa referenčních výkresů"));
  ASSERT_EQ(form.XrefList()->count(), 2);
  EXPECT_TRUE(form.XrefList()->item(1)->text().endsWith("(1)"));
  // Child widgets report themselves invisible until the window is shown, so without this the next
  // check would pass whatever the form did.
  form.show();
  EXPECT_FALSE(form.LayerList()->isVisible());

  Select(form.XrefList(), 1);
  form.QueueSelected(TXrefAction::bind);
  EXPECT_EQ(form.ActionList(TXrefAction::bind)->count(), 1);
  Select(form.ActionList(TXrefAction::bind), 0);
  form.UnqueueSelected(TXrefAction::bind);
  EXPECT_EQ(form.ActionList(TXrefAction::bind)->count(), 0);
  ASSERT_EQ(form.XrefList()->count(), 2);

  // The refill after unqueuing dropped the selection, so the row has to be chosen again.
  Select(form.XrefList(), 1);
  ASSERT_TRUE(form.LayerList()->isVisible());
  ASSERT_EQ(form.LayerList()->count(), 2);
  // The check mark raises itemChanged, which passes the layer on to the manager.
  form.LayerList()->item(1)->setCheckState(Qt::Checked);
  form.ColorCheckBox()->setChecked(true);
  form.ColorComboBox()->setCurrentIndex(4);
  // setCurrentIndex doesn't raise activated, so the handler is called by hand.
  form.HighlightChange();
  // A picture is saved only when the environment names a folder.
  if (const char* dir = std::getenv("KV_SCREENSHOT_DIR")) form.grab().save(QString::fromUtf8(dir) + "/xref_manager.png");
  QTest::mouseClick(form.ApplyButton(), Qt::LeftButton);
  const std::vector<TEntityRecord> xrefs = TXrefHarness::Xrefs();
  ASSERT_EQ(xrefs.size(), 2U);
  EXPECT_TRUE(XrefListsLayer(xrefs[1], "NOTES"));
  // Both references use the same file, so this shows that the change reached the chosen one alone.
  EXPECT_FALSE(XrefListsLayer(xrefs[0], "NOTES"));
  // Entry 4 of the combo box is colour 4, since entry 0 is "Ponechat".
  EXPECT_EQ(GetXrefDisplayAttrs(xrefs[1]).colour, 4);
  EXPECT_EQ(GetXrefDisplayAttrs(xrefs[1]).hilite, 1);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST(XrefFormsQt, TheMissingReferencesFormListsAndDeletes) {
  TXrefHarness h;
  // No drawing is written under this name, so loading leaves the reference missing.
  AddReferenceEntity(h.Ref("B.VX6"));
  LoadAllXrefs();
  TXRefOrphan form;
  form.FormShow();
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Zjištěna nesprávná reference"));
  ASSERT_EQ(form.List()->count(), 1);
  EXPECT_EQ(form.List()->item(0)->text().toStdString(), h.Ref("B.VX6"));
  form.show();
  if (const char* dir = std::getenv("KV_SCREENSHOT_DIR")) form.grab().save(QString::fromUtf8(dir) + "/xref_orphans.png");
  Select(form.List(), 0);
  form.BtnDeleteClick();
  EXPECT_EQ(form.List()->count(), 0);
  EXPECT_TRUE(TXrefHarness::Xrefs().empty());
}

}  // namespace
}  // namespace kv
