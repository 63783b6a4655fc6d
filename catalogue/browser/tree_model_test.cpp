// The catalogue tree over a small window table: order and placement of nodes, selection and
// preview names, pointer rules, in-place renaming and the maintenance actions.
#include "catalogue/browser/tree_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogue/lists/catalogue_links.h"
#include "database/drawing/database_links.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"
#include "platform/dbase/dbf_table.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace tree_model_test {

using platform::dbase::TDbfField;
using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

TDbfField TreeC(const char* name, int length) { return {name, 'C', static_cast<std::uint8_t>(length), 0, 0}; }
TDbfField TreeN(const char* name, int length) { return {name, 'N', static_cast<std::uint8_t>(length), 3, 0}; }

// Creates the table, then reopens it to append the rows, each value going to the field at its own
// position, so a row must follow the order of `fields`. The table closes when `t` leaves scope,
// before a list opens it. An ASSERT here ends only this helper: the test is marked as failed, but
// the fixture's constructor runs on.
void MakeTreeTable(const std::string& path, const std::vector<TDbfField>& fields,
                   const std::vector<std::vector<std::string>>& rows) {
  ASSERT_EQ(TDbfTable::Create(path, fields), TDbfResult::kOk) << path;
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  for (const auto& row : rows) {
    std::uint32_t recNo = 0;
    ASSERT_EQ(t->Append(recNo), TDbfResult::kOk);
    for (std::size_t i = 0; i < row.size(); ++i) {
      ASSERT_EQ(t->WriteField(recNo, static_cast<int>(i), row[i]), TDbfResult::kOk);
    }
  }
}

std::vector<std::string> Texts(const TBtlTreeNode* node) {
  std::vector<std::string> texts;
  for (const auto& child : node->Children) texts.push_back(child->Text);
  return texts;
}

// Finds the first direct child with exactly this text, null when there is none. The pointer dies
// with the next rebuild, which is why the tests look nodes up again after New and Delete.
TBtlTreeNode* Child(const TBtlTreeNode* node, const std::string& text) {
  for (const auto& child : node->Children) {
    if (child->Text == text) return child.get();
  }
  return nullptr;
}

class CatalogueTree : public ::testing::Test {
 protected:
  CatalogueTree() {
    Hooks().messageText = [](int n) -> std::string {
      static const std::map<int, std::string> texts = {{2155, "DB@"},       {2737, "ROH_WIND"},
                                                       {6248, "DETAILY"},   {6485, "ELEMENT"},
                                                       {6823, "SYM\\TRV\\OKNA\\"}};
      const auto found = texts.find(n);
      // A number without a text comes back in braces, 100 as "{100}", so an unexpected request
      // shows up in whatever name was built from it.
      return found != texts.end() ? found->second : "{" + std::to_string(n) + "}";
    };
    paths.slots[18] = db.Dir() + "/";
    paths.slots[11] = temp.Dir() + "/";
    paths.slots[2] = sym.Dir() + "/";
    // The rows serve as detail levels 0 and 1. WIN2D gives the folder that replaces the symbol's
    // own, once with a closing separator and once without, and the preview test expects a
    // well-formed path from both.
    MakeTreeTable(db.Path("DETAILY.dbf"),
                  {TreeC("NAZEV", 20), TreeC("A1", 1), TreeC("A2", 1), TreeC("A3", 1), TreeC("WALL", 20),
                   TreeC("A5", 1), TreeC("A6", 1), TreeC("WIN2D", 20), TreeC("WINJAMB", 20), TreeC("WINCUT", 20)},
                  {{"Hrubá", "", "", "", "", "", "", "OKNA\\1\\", "", ""},
                   {"Jemná", "", "", "", "", "", "", "OKNA\\2", "", ""}});
    // Categories: 1 beta, 2 Alfa, 3 sub (under beta), 5 lost (under the missing 9).
    MakeTreeTable(db.Path("OKNA.dbf"),
                  {TreeC("ELEMENT", 16), TreeC("NAZEV", 40), TreeC("PRIZNAK", 4), TreeC("X", 1), TreeN("SIRKA", 8),
                   TreeN("VYSKA", 8), TreeC("SYM3D", 60), TreeC("SYMLOCH", 60), TreeC("SYM2D", 60),
                   TreeC("SYMREZ", 60), TreeC("HINT", 254), TreeN("CATEGORY", 6)},
                  {{"Z1", "zeta", "", "", "1", "1", "SYM\\\\TRV\\OKNA\\ok1", "", "ok1", "", "", "1"},
                   {"A1", "Alpha", "", "", "1", "1", "", "", "a1", "", "", "1"},
                   {"M1", "mid", "", "", "1", "1", "", "", "", "", "", "-1"},
                   {"H1", "hi", "", "", "1", "1", "", "", "", "", "", "99"},
                   {"G1", "Gone", "", "", "1", "1", "", "", "", "", "", "4"},
                   {"S1", "inSub", "", "", "1", "1", "", "", "", "", "", "3"}});
    // Links the window kind to OKNA.dbf with Z1 as the key; it is written before Load creates the
    // list. EXPECT is used because gtest's ASSERT macros cannot stand in a constructor.
    TDbLink link;
    link.table = TShortString("OKNA");
    link.extension = TShortString("dbf");
    link.key = TShortString("Z1");
    EXPECT_TRUE(WriteDrawingDbLink(CatalogueKindName(kCatalogueWindow), link, false));
  }

  // The window tree loaded, with the fixture's categories put into its list.
  void Load(TCommonBtlTreeView& tree) {
    // The categories go in before SetItems, because that call builds the tree from the list. The
    // handlers are attached after it, so `events` starts with what the test itself causes.
    auto items = TCommonBtlItems::Create<TWindowItems>();
    const struct {
      std::int32_t id, parent;
      const char* name;
    } categories[] = {{1, 0, "beta"}, {2, 0, "Alfa"}, {3, 1, "sub"}, {5, 9, "lost"}};
    // The ids skip 4, the category of the item Gone, and end at 5, far below the 99 of hi; both
    // items must fall back to the root.
    for (const auto& c : categories) {
      auto category = std::make_unique<TCategoryItem>();
      category->ID = c.id;
      category->ParentID = c.parent;
      category->Name = c.name;
      items->Categories->Add(std::move(category));
    }
    tree.SetItems(std::move(items));
    tree.OnNodeChanged = [this](TCommonBtlTreeView&, TBtlTreeNode*) { events.push_back("node"); };
    tree.OnItemChanged = [this](TCommonBtlTreeView&, TCommonBtlItem* i) { events.push_back("item " + i->Name); };
    tree.OnPreviewFile = [this](TCommonBtlTreeView&, const std::string& f) { events.push_back("preview " + f); };
  }

  // Members are destroyed in reverse order, so the tree closes its table before the temporary
  // folders go away.
  testing::TDrawingFixture drawing;
  kv::testing::TTempFolder db{"kv_tree_db"}, temp{"kv_tree_tmp"}, sym{"kv_tree_sym"};
  testing::FakePaths paths;
  TWindowTreeView tree;
  std::vector<std::string> events;
};

TEST_F(CatalogueTree, NodesStandInLowerCaseOrderUnderTheirCategoryOrTheRoot) {
  Load(tree);
  ASSERT_TRUE(tree.FErrorText.empty()) << tree.FErrorText;
  const TBtlTreeNode* root = tree.Root();
  EXPECT_EQ(root->Text, "Okno");
  EXPECT_EQ(root->StateIndex, kBtlNodeRoot);
  EXPECT_EQ(root->ImageIndex, kBtlRootImage);
  // "lost" hangs under a category that does not exist and is not shown; items of category -1,
  // one past the highest id and a missing one stand under the root.
  EXPECT_EQ(Texts(root), (std::vector<std::string>{"Alfa", "beta", "Gone", "hi", "mid"}));
  const TBtlTreeNode* beta = Child(root, "beta");
  // Categories stand before items: sub comes first although its name sorts between Alpha and zeta.
  // The items are sorted too, as Z1 precedes A1 in the table.
  EXPECT_EQ(Texts(beta), (std::vector<std::string>{"sub", "Alpha", "zeta"}));
  EXPECT_EQ(Texts(Child(beta, "sub")), (std::vector<std::string>{"inSub"}));
  EXPECT_EQ(beta->StateIndex, kBtlNodeCategory);
  EXPECT_EQ(beta->Children.back()->StateIndex, kBtlNodeItem);
  EXPECT_EQ(beta->Children.back()->Item()->Node, beta->Children.back().get());
}

TEST_F(CatalogueTree, SelectionNamesThePreviewFileOfTheLevel) {
  Load(tree);
  TBtlTreeNode* beta = Child(tree.Root(), "beta");
  TBtlTreeNode* zeta = Child(beta, "zeta");
  const std::string root = sym.Dir() + "/TRV/";  // the symbol root: slot 2 and "TRV"
  tree.Select(zeta);
  EXPECT_EQ(tree.FCurrentItem, zeta->Item());
  EXPECT_EQ(tree.FMode, kBtlModeItem);
  // The 3D symbol's last folder only, runs of separators counting once.
  EXPECT_EQ(events, (std::vector<std::string>{"preview " + root + "OKNA\\ok1.SM6", "item zeta", "node"}));

  events.clear();
  // Selecting the current item again raises the node event alone; the preview and item events
  // belong to a change of item.
  tree.Select(zeta);
  EXPECT_EQ(events, (std::vector<std::string>{"node"}));

  // Levels 0 and 1 take their folder from the two detail rows: OKNA\1 and OKNA\2 replace the
  // symbol's OKNA. Level 2 has no row, so the preview name is empty, yet both events still come.
  // Level -1 goes back to the symbol's own folder. No node event is raised, since the selection
  // does not move.
  const struct {
    int level;
    std::string file;
  } levels[] = {{0, root + "OKNA\\1\\ok1.SM6"}, {1, root + "OKNA\\2\\ok1.SM6"}, {2, ""}, {-1, root + "OKNA\\ok1.SM6"}};
  for (const auto& l : levels) {
    events.clear();
    tree.SetDetailLevel(l.level);
    EXPECT_EQ(events, (std::vector<std::string>{"preview " + l.file, "item zeta"})) << l.level;
  }

  events.clear();
  tree.Select(Child(beta, "Alpha"));  // no 3D symbol
  EXPECT_EQ(events.front(), "preview ");
  events.clear();
  // Leaving an item for a category clears the current item and empties the preview; the item
  // handler is not called, as there is no item to hand over.
  tree.Select(beta);
  EXPECT_EQ(tree.FMode, kBtlModeCategory);
  EXPECT_EQ(tree.FCurrentItem, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"preview ", "node"}));
  events.clear();
  tree.Select(tree.Root());  // no item current, the root's data is none as well
  EXPECT_EQ(events, (std::vector<std::string>{"node"}));

  // The search goes by the item's id and minds case: "m1" finds nothing and leaves the selection
  // off mid, while "M1" is the id of the item shown as mid.
  tree.SelectItemByName("m1");
  EXPECT_NE(tree.Selected(), Child(tree.Root(), "mid"));
  tree.SelectItemByName("M1");
  EXPECT_EQ(tree.Selected(), Child(tree.Root(), "mid"));
}

TEST_F(CatalogueTree, DragsStartPastFivePixelsAndDropOnlyWhereTheTreeStaysSound) {
  Load(tree);
  TBtlTreeNode* root = tree.Root();
  TBtlTreeNode* beta = Child(root, "beta");
  TBtlTreeNode* alfa = Child(root, "Alfa");
  TBtlTreeNode* sub = Child(beta, "sub");
  TBtlTreeNode* zeta = Child(beta, "zeta");

  // The press fixes the point the moves are measured from, and moves do not shift it. From (20,
  // 30), x 25 and y 25 are 5 away and start nothing; x 26 and y 36 are 6 away and do.
  tree.TreeMouseDown(TBtlMouseButton::kLeft, 20, 30, {zeta, TBtlHitPart::kLabel});
  EXPECT_FALSE(tree.TreeMouseMove(true, 25, 30));
  EXPECT_FALSE(tree.TreeMouseMove(true, 20, 25));
  EXPECT_TRUE(tree.TreeMouseMove(true, 26, 30));
  EXPECT_TRUE(tree.TreeMouseMove(true, 20, 36));
  EXPECT_FALSE(tree.TreeMouseMove(false, 40, 30));
  tree.TreeMouseDown(TBtlMouseButton::kLeft, 20, 30, {beta, TBtlHitPart::kIcon});
  EXPECT_EQ(tree.FMode, kBtlModeCategoryIcon);
  tree.TreeMouseDown(TBtlMouseButton::kRight, 20, 30, {root, TBtlHitPart::kLabel});
  EXPECT_EQ(tree.FMode, kBtlModeRoot);
  EXPECT_FALSE(tree.TreeMouseMove(true, 60, 60));

  int scroll = 0;
  tree.Select(zeta);
  // At y 5 the pointer is within 11 pixels of the top, so scroll is -1 even though the drop is
  // refused.
  EXPECT_FALSE(tree.TreeDragOver({beta, TBtlHitPart::kLabel}, 5, 200, scroll));  // its own category
  EXPECT_EQ(scroll, -1);
  EXPECT_FALSE(tree.TreeDragOver({Child(root, "mid"), TBtlHitPart::kLabel}, 100, 200, scroll));  // an item
  EXPECT_EQ(scroll, 0);
  // 200 - 189 is 11, exactly the margin, and that already counts as near the bottom edge.
  EXPECT_TRUE(tree.TreeDragOver({alfa, TBtlHitPart::kLabel}, 189, 200, scroll));
  EXPECT_EQ(scroll, 1);
  tree.Select(beta);
  EXPECT_FALSE(tree.TreeDragOver({beta, TBtlHitPart::kLabel}, 100, 200, scroll));  // itself

  // A category dropped on its own descendant would leave the tree: refused.
  tree.TreeDragDrop({sub, TBtlHitPart::kLabel});
  EXPECT_EQ(beta->Category()->ParentID, 0);
  EXPECT_EQ(beta->Parent, root);

  // Right of the label nothing happens; on the indent it acts as on the label.
  tree.Select(zeta);
  tree.TreeDragDrop({alfa, TBtlHitPart::kRightOfLabel});
  EXPECT_EQ(zeta->Parent, beta);
  tree.TreeDragDrop({alfa, TBtlHitPart::kIndent});
  // The old pointers are still good here: the drop moves the node itself instead of rebuilding the
  // tree.
  EXPECT_EQ(zeta->Parent, alfa);
  EXPECT_EQ(zeta->Item()->Category, 2);

  tree.Select(sub);
  tree.TreeDragDrop({root, TBtlHitPart::kLabel});
  EXPECT_EQ(sub->Parent, root);
  EXPECT_EQ(sub->Category()->ParentID, 0);

  // The item's new category was stored in its record.
  tree.Rebuild();
  // Rebuild makes new nodes, so the lookup starts again at the root and the pointers taken above
  // are no longer used.
  EXPECT_EQ(Texts(Child(tree.Root(), "Alfa")), (std::vector<std::string>{"zeta"}));
  tree.SetItems(nullptr);  // the list holds its table open
  auto reread = TCommonBtlItems::Create<TWindowItems>();
  EXPECT_EQ(reread->FindById("Z1")->Category, 2);
}

TEST_F(CatalogueTree, RenamingInPlace) {
  Load(tree);
  TBtlTreeNode* beta = Child(tree.Root(), "beta");
  TBtlTreeNode* zeta = Child(beta, "zeta");
  EXPECT_FALSE(tree.TreeEditing(tree.Root()));
  EXPECT_TRUE(tree.TreeEditing(zeta));
  std::string text;
  // An empty name is refused: `text` comes back as the old name, which the control can then show.
  tree.TreeEdited(zeta, text);
  EXPECT_EQ(text, "zeta");
  EXPECT_EQ(zeta->Item()->Name, "zeta");
  events.clear();
  text = "Zeta 2";
  tree.TreeEdited(zeta, text);
  EXPECT_EQ(zeta->Item()->Name, "Zeta 2");
  EXPECT_EQ(zeta->Text, "Zeta 2");
  // Nothing was selected in this test, so the item event comes from the rename itself, with no
  // preview or node event beside it.
  EXPECT_EQ(events, (std::vector<std::string>{"item Zeta 2"}));
  text = "Béta";
  tree.TreeEdited(beta, text);
  EXPECT_EQ(beta->Category()->Name, "Béta");
  EXPECT_EQ(beta->Category()->State, 1);
  tree.SetItems(nullptr);  // the list holds its table open
  auto reread = TCommonBtlItems::Create<TWindowItems>();
  EXPECT_EQ(reread->FindById("Z1")->Name, "Zeta 2");
}

TEST_F(CatalogueTree, NewAndDeletedCategoriesAndItems) {
  Load(tree);
  TBtlTreeNode* beta = Child(tree.Root(), "beta");
  TBtlTreeNode* began = nullptr;
  // New may rebuild the nodes, so the handler is where the test gets hold of the new one, and beta
  // is looked up again afterwards.
  tree.OnBeginEdit = [&](TBtlTreeNode* node) { began = node; };
  tree.Select(beta);
  tree.New();
  ASSERT_NE(began, nullptr);
  EXPECT_EQ(began->Text, platform::Utf8ToOem("Nová kategorie"));
  EXPECT_EQ(tree.Selected(), began);
  beta = Child(tree.Root(), "beta");
  EXPECT_EQ(began->Parent, beta);

  // A category holding only items goes, and its items move to its parent.
  TBtlTreeNode* sub = Child(beta, "sub");
  tree.Select(sub);
  tree.Delete();
  beta = Child(tree.Root(), "beta");
  EXPECT_EQ(Child(beta, "sub"), nullptr);
  ASSERT_NE(Child(beta, "inSub"), nullptr);
  // inSub had category 3; deleting sub hands it to sub's parent, beta, with id 1.
  EXPECT_EQ(Child(beta, "inSub")->Item()->Category, 1);
  EXPECT_TRUE(tree.Root()->Expanded);
  // One holding a category stays.
  tree.Select(beta);
  // beta still holds the category made by New above, so this Delete has to leave it alone.
  tree.Delete();
  EXPECT_NE(Child(tree.Root(), "beta"), nullptr);

  tree.Select(Child(tree.Root(), "mid"));
  tree.Delete();
  EXPECT_EQ(Child(tree.Root(), "mid"), nullptr);
  EXPECT_EQ(tree.Items()->FindById("M1"), nullptr);
  EXPECT_EQ(tree.FCurrentItem, nullptr);
  tree.SetItems(nullptr);  // the list holds its table open
  auto reread = TCommonBtlItems::Create<TWindowItems>();
  EXPECT_EQ(reread->FindById("M1"), nullptr);
  // Of the six records only M1 is gone: deleting sub moved its item but removed no record.
  EXPECT_EQ(reread->Count(), 5);
}

// Outside the fixture no database link is written, so creating the list throws. LoadItems catches
// that, keeps the message and calls OnError once; SetItems is never reached, which leaves the root
// null.
TEST(CatalogueTreeLoad, AKindWithoutItsTableLeavesTheReason) {
  testing::TDrawingFixture drawing;
  TDoorJambTreeView tree;
  int errors = 0;
  tree.OnError = [&](TCommonBtlTreeView&) { ++errors; };
  tree.LoadItems();
  EXPECT_EQ(tree.FErrorText, "Nebylo zjištěno jméno databáze.");
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(tree.Root(), nullptr);
}

}  // namespace tree_model_test
}  // namespace kv
