// The catalogue tree and property frames as widgets, offscreen: the tree mirrors its model with
// the category icons, reports a selection after the change delay, starts a drag only past five
// pixels and renames in place; the frames show an item's values and clear them for a category.
#include "catalogue/browser/tree_widget_qt.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/browser/property_frames_qt.h"
#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// A window list made in memory: no table behind it, the program's category icons.
class TWidgetFixtureItems final : public TKindItems<TWindowItem, TWindowDetails, 2> {
 public:
  // LoadItems adds to Categories without creating it, so the list has to own one from construction
  // on.
  TWidgetFixtureItems() { Categories = std::make_unique<TCategories>(); }
};

// The names are added out of alphabetical order, while the mirror test expects "Alfa", "beta",
// "mid" under the root and "Alpha", "zeta" under "beta". Category 0 puts "mid" directly under the
// root, next to the categories. Changing a name here means changing those expected lists too.
class TWidgetFixtureTree final : public TCommonBtlTreeView {
 public:
  std::string RootText() const override { return platform::Utf8ToOem("Okno"); }
  void LoadItems() override {
    auto items = std::make_unique<TWidgetFixtureItems>();
    const struct {
      std::int32_t id, parent;
      const char* name;
    } categories[] = {{1, 0, "beta"}, {2, 0, "Alfa"}};
    for (const auto& c : categories) {
      auto category = std::make_unique<TCategoryItem>();
      category->ID = c.id;
      category->ParentID = c.parent;
      // The fixture's category and item names are plain ASCII, so they go in without the Utf8ToOem
      // conversion that an accented name would need.
      category->Name = c.name;
      items->Categories->Add(std::move(category));
    }
    for (const auto& [id, name, category] : {std::tuple{"Z1", "zeta", 1}, std::tuple{"A1", "Alpha", 1},
                                            std::tuple{"M1", "mid", 0}}) {
      auto item = std::make_unique<TWindowItem>();
      item->ID = id;
      item->Name = name;
      item->Category = category;
      items->Add(std::move(item));
    }
    // Handed over only once it is full; the local pointer is empty after the move, so nothing may
    // be added below this line.
    SetItems(std::move(items));
  }
};

// Takes direct children only, in the order the widget shows them, and turns them back into OEM
// bytes so they compare with the model's own strings.
std::vector<std::string> WidgetChildTexts(const QTreeWidgetItem* item) {
  std::vector<std::string> texts;
  for (int i = 0; i < item->childCount(); ++i) texts.push_back(platform::QStringToOem(item->child(i)->text(0)));
  return texts;
}

// Looks at direct children only and compares exactly, case included. The first match wins; without
// one the result is null.
QTreeWidgetItem* WidgetChildNamed(const QTreeWidgetItem* item, const char* text) {
  for (int i = 0; i < item->childCount(); ++i) {
    if (item->child(i)->text(0) == QString::fromUtf8(text)) return item->child(i);
  }
  return nullptr;
}

class BtlTreeWidget : public ::testing::Test {
 protected:
  BtlTreeWidget() {
    model.LoadItems();
    widget = std::make_unique<TBtlTreeWidget>(model);
    widget->resize(300, 400);
    widget->show();
    // Each report appends one name, so comparing the whole vector shows a missing report as well
    // as a repeated one.
    model.OnNodeChanged = [this](TCommonBtlTreeView&, TBtlTreeNode* node) { changes.push_back(node->Text); };
  }

  // The centre of the item's label in viewport pixels.
  QPoint LabelOf(QTreeWidgetItem* item) const {
    // The row's rectangle starts after the indent. The point lies a fixed 28 pixels further right
    // whatever the label's length, so a row starting at x = 40 gives x = 68; only y is taken from
    // the row's centre.
    const QRect row = widget->visualItemRect(item);
    return {row.left() + 16 + 4 + 8, row.center().y()};
  }

  // The widget keeps a reference to the model, so the model is declared first and is therefore
  // destroyed last.
  TWidgetFixtureTree model;
  std::unique_ptr<TBtlTreeWidget> widget;
  std::vector<std::string> changes;
};

TEST_F(BtlTreeWidget, MirrorsTheModelWithItsIcons) {
  ASSERT_EQ(widget->topLevelItemCount(), 1);
  QTreeWidgetItem* root = widget->topLevelItem(0);
  EXPECT_EQ(root->text(0), QString::fromUtf8("Okno"));
  EXPECT_FALSE(root->icon(0).isNull());
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(WidgetChildTexts(root), (std::vector<std::string>{"Alfa", "beta", "mid"}));
  QTreeWidgetItem* beta = WidgetChildNamed(root, "beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(WidgetChildTexts(beta), (std::vector<std::string>{"Alpha", "zeta"}));
  EXPECT_FALSE(beta->icon(0).isNull());
  // NodeOf and ItemOf have to undo each other: item to node, then node back to the very same item.
  EXPECT_EQ(TBtlTreeWidget::NodeOf(beta)->Category()->Name, "beta");
  EXPECT_EQ(widget->ItemOf(TBtlTreeWidget::NodeOf(beta)), beta);
}

TEST_F(BtlTreeWidget, ASelectionReachesTheModelAfterTheDelay) {
  QTreeWidgetItem* mid = WidgetChildNamed(widget->topLevelItem(0), "mid");
  widget->setCurrentItem(mid);
  // Checked before the event loop runs again: the selection has been made, but the timer has had
  // no chance to report it.
  EXPECT_TRUE(changes.empty());
  // qWait runs the event loop, which the delay timer needs in order to fire. Three times the delay
  // leaves room for a timer that is late.
  QTest::qWait(kBtlChangeDelayMs * 3);
  EXPECT_EQ(changes, (std::vector<std::string>{"mid"}));
  EXPECT_EQ(model.FCurrentItem, TBtlTreeWidget::NodeOf(mid)->Item());
}

TEST_F(BtlTreeWidget, FivePixelsStartNoDragSixDo) {
  widget->setFocusPolicy(Qt::StrongFocus);
  QTreeWidgetItem* mid = WidgetChildNamed(widget->topLevelItem(0), "mid");
  int drags = 0;
  // Replaces the default Qt drag with a counter, so the test can go on without a real drag taking
  // over the mouse.
  widget->StartDrag = [&] { ++drags; };
  // Both sides of the threshold: a drag needs more than 5 pixels, so 5 gives no drag and 6 gives
  // exactly one.
  for (const auto& [distance, started] : {std::pair{5, 0}, std::pair{6, 1}}) {
    const QPoint at = LabelOf(mid);
    const TBtlTreeHit hit = widget->HitAt(at);
    EXPECT_EQ(hit.node, TBtlTreeWidget::NodeOf(mid));
    EXPECT_EQ(hit.part, TBtlHitPart::kLabel);
    // Cleared on each pass, so the count belongs to this distance alone.
    drags = 0;
    QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Built by hand so that it carries the held left button; a move has no button of its own,
    // hence NoButton beside it. Only the local position includes the distance, the global one
    // stays at the press point, so the threshold is tested on local coordinates.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(distance, 0)), widget->viewport()->mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget->viewport(), &move);
    // Ends the press, so the next pass starts from a fresh one.
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(distance, 0));
    EXPECT_EQ(drags, started) << distance;
  }
  // The indent and the icon of a row are told apart from its label.
  const QRect row = widget->visualItemRect(mid);
  // Three pixels left of the row's rectangle is still indent, four pixels inside it is the icon.
  // The label "mid" is far shorter than the 300 pixel wide tree, so a point near the right end
  // lies past it.
  EXPECT_EQ(widget->HitAt({row.left() - 3, row.center().y()}).part, TBtlHitPart::kIndent);
  EXPECT_EQ(widget->HitAt({row.left() + 4, row.center().y()}).part, TBtlHitPart::kIcon);
  EXPECT_EQ(widget->HitAt({row.right() - 2, row.center().y()}).part, TBtlHitPart::kRightOfLabel);
}

TEST_F(BtlTreeWidget, RenamingInPlaceGoesThroughTheModelAndAnEmptyNameKeepsTheOld) {
  QTreeWidgetItem* beta = WidgetChildNamed(widget->topLevelItem(0), "beta");
  // Qt emits itemChanged for setText just as it does for a finished in-place edit, so no editor
  // has to be opened. The accented name would show a lost conversion between QString and the
  // model's OEM text.
  beta->setText(0, QString::fromUtf8("Příčky"));
  EXPECT_EQ(TBtlTreeWidget::NodeOf(beta)->Category()->Name, platform::Utf8ToOem("Příčky"));
  beta->setText(0, QString());
  EXPECT_EQ(beta->text(0), QString::fromUtf8("Příčky"));
  QTreeWidgetItem* root = widget->topLevelItem(0);
  // The root has no name of its own to change: its text must come back as RootText gives it.
  root->setText(0, QString::fromUtf8("Jiný"));
  EXPECT_EQ(root->text(0), QString::fromUtf8("Okno"));
  // A new category is mirrored at once and selected for its name.
  widget->setCurrentItem(root);
  // Lets the delayed change reach the model, so that New starts with the root as the current node
  // and no report is still pending.
  QTest::qWait(kBtlChangeDelayMs * 3);
  model.FMode = kBtlModeRoot;
  model.New();
  // Read straight after New with no wait, so both the mirroring and the selection of the new node
  // have to happen within the call.
  QTreeWidgetItem* made = widget->currentItem();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->text(0), QString::fromUtf8("Nová kategorie"));
}

TEST(BtlPropsFrameWidget, ShowsAnItemAndClearsForACategory) {
  // Declared before the frame, so the item whose address the frame is given outlives it.
  TDoorItem door;
  door.ID = "DV1";
  door.Name = platform::Utf8ToOem("Dveře");
  door.FixMeasure = true;
  door.DoubleDoor = true;
  TBtlPropsFrame frame(std::make_unique<TFrameDoorBtlProps>());
  frame.SetItem(&door);
  EXPECT_EQ(frame.Box("EdElement")->text(), QString::fromUtf8("DV1"));
  EXPECT_EQ(frame.EdName()->text(), QString::fromUtf8("Dveře"));
  // The identifier and the width are shown but locked; the name stays open for editing, with at
  // most 45 characters.
  EXPECT_FALSE(frame.Box("EdElement")->isEnabled());
  EXPECT_FALSE(frame.Box("EdWidth")->isEnabled());
  EXPECT_TRUE(frame.EdName()->isEnabled());
  EXPECT_EQ(frame.EdName()->maxLength(), 45);
  EXPECT_TRUE(frame.Check("CBFixed")->isChecked());
  EXPECT_TRUE(frame.Check("CBDoubleDoor")->isChecked());
  EXPECT_EQ(frame.Check("CBDoubleDoor")->text(), QString::fromUtf8("Dvojité dveře:"));
  // A null item stands for a category: texts become empty and both check boxes, ticked just
  // before, must be cleared.
  frame.SetItem(nullptr);
  EXPECT_TRUE(frame.Box("EdElement")->text().isEmpty());
  EXPECT_TRUE(frame.EdName()->text().isEmpty());
  EXPECT_FALSE(frame.Check("CBFixed")->isChecked());
  EXPECT_FALSE(frame.Check("CBDoubleDoor")->isChecked());

  // Each kind of frame has its own set of boxes. Box and Check look them up by name, and Check
  // gives null for one the kind lacks, so a caller has to test the result before using it.
  TBtlPropsFrame wall(std::make_unique<TFrameWallBtlProps>());
  EXPECT_NE(wall.Box("EdDIN"), nullptr);
  EXPECT_EQ(wall.Check("CBDoubleDoor"), nullptr);
  TBtlPropsFrame jamb(std::make_unique<TFrameJambBtlProps>());
  EXPECT_NE(jamb.Box("EdDepth"), nullptr);
  EXPECT_EQ(jamb.Check("CBFixed"), nullptr);
}

}  // namespace
}  // namespace kv
