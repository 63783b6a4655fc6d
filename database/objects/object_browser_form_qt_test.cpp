// The object browser's window on Qt's offscreen platform shows what its model holds: the tree,
// the grid of the selected record and the effect of the two button rows.
#include "database/objects/object_browser_form.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "platform/text/locale.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// Opens the real dialog on a drawing with one layer that holds a line and a circle. The entities
// must be added before NewObjectBrowser, because the tree is built in the dialog's constructor.
class ObjectBrowserFormTest : public ::testing::Test {
 protected:
  ObjectBrowserFormTest() {
    // Fixes the separator so that the expected text "2,50" does not depend on the machine; the
    // destructor resets it for the tests that follow.
    platform::SetDecimalSeparator(',');
    d_.AddLine(d_.layers[0], 1);
    TEntityRecord circle;
    circle.type = TEntityType::circle;
    circle.Radius = 2.5f;
    AddEntity(circle, CurrentEntityStyle(), d_.layers[0]);
    dialog_ = NewObjectBrowser();
    dialog_->show();
    tree_ = dialog_->findChild<QTreeWidget*>("TreeView1");
    grid_ = dialog_->findChild<QTableWidget*>("StringGrid1");
  }
  ~ObjectBrowserFormTest() override { platform::ResetDecimalSeparator(); }

  // Looks the item up afresh on each call, because a kind button replaces all the items. The path
  // goes over the root and its first group, so it is valid only while the layer group is shown.
  QTreeWidgetItem* Layer0() const { return tree_->topLevelItem(0)->child(0)->child(0); }
  // Gives -1 for a name that is not in the grid, which is how the tests see that a filter removed
  // a line.
  int GridRow(const QString& name) const {
    for (int row = 0; row < grid_->rowCount(); ++row) {
      if (grid_->item(row, 0) && grid_->item(row, 0)->text() == name) return row;
    }
    return -1;
  }

  // Declared before the dialog, so the drawing outlives it.
  testing::TDrawingFixture d_{1};
  std::unique_ptr<QDialog> dialog_;
  QTreeWidget* tree_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

TEST_F(ObjectBrowserFormTest, ShowsTheTreeAndTheSelectedRecord) {
  EXPECT_EQ(dialog_->windowTitle(), "DlgObjects");
  ASSERT_NE(tree_, nullptr);
  ASSERT_NE(grid_, nullptr);
  EXPECT_FALSE(grid_->isVisible());
  ASSERT_EQ(tree_->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Drawing");
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "Layer");
  EXPECT_EQ(root->child(1)->text(0), "Symbole");
  ASSERT_EQ(Layer0()->childCount(), 2);
  EXPECT_EQ(Layer0()->child(0)->text(0), "TEntityLine");
  EXPECT_EQ(Layer0()->child(1)->text(0), "TEntityCircle");

  tree_->setCurrentItem(root->child(0));  // a group has no record
  EXPECT_FALSE(grid_->isVisible());
  tree_->setCurrentItem(Layer0()->child(1));
  ASSERT_TRUE(grid_->isVisible());
  EXPECT_EQ(grid_->horizontalHeaderItem(0)->text(), "Eigenschaft");
  EXPECT_EQ(grid_->horizontalHeaderItem(1)->text(), "Inhalt");
  // These 25 rows leave out the header, which the table keeps separately from its rows.
  EXPECT_EQ(grid_->rowCount(), 1 + 17 + 2 + 5);
  EXPECT_EQ(grid_->item(0, 1)->text(), "TEntityCircle");
  const int radius = GridRow("Radius");
  // Row 0 is the class, so a result above 0 shows that the line exists and keeps -1 from being
  // used as a row below.
  ASSERT_GT(radius, 0);
  EXPECT_EQ(grid_->item(radius, 1)->text(), "2,50");

  // "TDouble" up: the reals go, the points stay.
  auto* doubles = dialog_->findChild<QToolButton*>("ValueKind8");
  ASSERT_NE(doubles, nullptr);
  EXPECT_EQ(doubles->toolTip(), "TDouble");
  // The button starts down, so one click clears its flag. The grid must follow without a new
  // selection.
  doubles->click();
  EXPECT_EQ(GridRow("Radius"), -1);
  EXPECT_GT(GridRow("Center"), 0);

  // "Sortiert" down.
  auto* sorted = dialog_->findChild<QToolButton*>("ValueKind0");
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(sorted->toolTip(), "Sortiert");
  sorted->click();
  // Unsorted, the class is the first row. Sorted, both names begin with C and l, so the second
  // letter decides: e before l.
  EXPECT_LT(GridRow("Center"), GridRow("Class"));
}

TEST_F(ObjectBrowserFormTest, KindButtonsRebuildTheTree) {
  auto* lines = dialog_->findChild<QToolButton*>("Kind1");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->toolTip(), "TEntityLine");
  EXPECT_TRUE(lines->isChecked());
  // Rebuilds the tree, after which item pointers taken earlier are no longer valid.
  lines->click();
  ASSERT_EQ(Layer0()->childCount(), 1);
  EXPECT_EQ(Layer0()->child(0)->text(0), "TEntityCircle");

  dialog_->findChild<QToolButton*>("Kind-1")->click();  // the layer group
  ASSERT_EQ(tree_->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(tree_->topLevelItem(0)->child(0)->text(0), "Symbole");

  // The kind buttons wrap in rows of 22 pixels and the panel holds them all.
  auto* panel = dialog_->findChild<QWidget*>("Panel4");
  ASSERT_NE(panel, nullptr);
  const QList<QToolButton*> buttons = panel->findChildren<QToolButton*>();
  // The 44 kinds less the eight without a button.
  EXPECT_EQ(buttons.size(), 36);
  for (const QToolButton* b : buttons) {
    EXPECT_EQ(b->x() % 22, 0);
    EXPECT_EQ(b->y() % 22, 0);
    // A row takes 22 pixels including the gap, so the last row must end within the panel's height.
    EXPECT_LE(b->y() + 22, panel->height());
  }
}

}  // namespace
}  // namespace kv
