// The catalogue browsers' state over the fixture catalogue: enabled actions by node, detail levels,
// preview names, choosing, jamb relations, drops, and what a browser puts back when it goes.
#include "catalogue/browser/btl_browser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/items/catalogue_table.h"
#include "catalogue/lists/categories.h"
#include "catalogue/selection/catalogue_selection.h"
#include "catalogue/testing/browser_fixture.h"
#include "display/devices/gdt_device.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "platform/codepages.h"
#include "platform/ini_file.h"

namespace kv {
namespace btl_browser_test {

TBtlTreeNode* FindNode(TBtlTreeNode* node, const std::string& text) {
  if (node->Text == platform::Utf8ToOem(text)) return node;
  for (const auto& child : node->Children) {
    if (TBtlTreeNode* found = FindNode(child.get(), text)) return found;
  }
  return nullptr;
}

std::vector<TBtlAction> EnabledActions(const TCommonBtlBrowser& b) {
  std::vector<TBtlAction> on;
  for (int a = 0; a < kBtlActionCount; ++a) {
    if (b.Enabled(static_cast<TBtlAction>(a))) on.push_back(static_cast<TBtlAction>(a));
  }
  return on;
}

class CatalogueBrowser : public ::testing::Test {
 protected:
  testing::TEngineHarness h;
  testing::TBrowserCatalogue catalogue;
};

TEST_F(CatalogueBrowser, EnabledActionsFollowTheSelectedNode) {
  TWindowBrowser b;
  ASSERT_NE(b.FTreeView(), nullptr) << b.InitError;
  EXPECT_EQ(b.Caption(), "Výběr stavebního prvku - [Okno]");
  EXPECT_EQ(EnabledActions(b), (std::vector<TBtlAction>{ACancel}));
  TCommonBtlTreeView& tree = *b.FTreeView();
  // Two categories, one under the other.
  for (const auto& [id, parent, name] : std::vector<std::tuple<int, int, const char*>>{{1, 0, "horní"}, {2, 1, "dolní"}}) {
    auto category = std::make_unique<TCategoryItem>();
    category->ID = id;
    category->ParentID = parent;
    category->Name = platform::Utf8ToOem(name);
    tree.Items()->Categories->Add(std::move(category));
  }
  tree.Rebuild();

  const struct {
    const char* node;
    std::vector<TBtlAction> enabled;
    bool hint, frame;
    TBtlPopup popup;
  } cases[] = {
      {"Okno 120", {AOk, ACancel, ANewItem, AEditItem, ADelItem}, true, true, TBtlPopup::kItems},
      {"----- Střešní -----", {ACancel, ADelItem}, false, false, TBtlPopup::kItems},
      {"Okno", {ACancel, ANewCat}, false, false, TBtlPopup::kCategory},
      {"horní", {ACancel, ANewCat, AEditCat, AEditImage}, true, false, TBtlPopup::kCategory},
      {"dolní", {ACancel, ANewCat, AEditCat, ADelCat, AEditImage}, true, false, TBtlPopup::kCategory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    TBtlTreeNode* node = FindNode(tree.Root(), c.node);
    ASSERT_NE(node, nullptr);
    tree.Select(node);
    EXPECT_EQ(EnabledActions(b), c.enabled);
    EXPECT_EQ(b.MHintEnabled, c.hint);
    EXPECT_EQ(b.FrameEnabled, c.frame);
    EXPECT_EQ(b.TreePopup, c.popup);
  }
  tree.Select(FindNode(tree.Root(), "Okno 120"));
  EXPECT_EQ(b.FSelectedId, "OK1");
  EXPECT_EQ(b.MHint, "Popis");
  EXPECT_EQ(b.HeaderText, "Okno");
  EXPECT_EQ(b.FPropsFrame()->EdElement, "OK1");
  // A separator clears the choice and cannot be chosen.
  tree.Select(FindNode(tree.Root(), "----- Střešní -----"));
  EXPECT_TRUE(b.FSelectedId.empty());
  EXPECT_EQ(b.FSelectedItem, nullptr);
  EXPECT_FALSE(b.ChooseItem());
  EXPECT_EQ(b.ModalResult, kBtlResultNone);
  // Enter or a double click choose when OK is enabled.
  tree.Select(FindNode(tree.Root(), "Okno 90"));
  EXPECT_TRUE(b.ChooseItem());
  EXPECT_EQ(b.ModalResult, kBtlResultChosen);
  EXPECT_EQ(b.FSelectedItem->Name, "Okno 90");
}

TEST_F(CatalogueBrowser, DetailLevelsStartWithThe3DSymbolForOpeningsOnly) {
  const struct {
    std::function<std::unique_ptr<TCommonBtlBrowser>()> make;
    std::vector<int> levels;
    int start;
  } cases[] = {
      {[] { return std::make_unique<TWindowBrowser>(); }, {-1, 0}, -1},
      {[] { return std::make_unique<TDoorBrowser>(); }, {-1, 0}, -1},
      {[] { return std::make_unique<TWallBrowser>(); }, {0}, 0},
      {[] { return std::make_unique<TWinJambBrowser>(); }, {0}, 0},
      {[] { return std::make_unique<TDoorJambBrowser>(); }, {0}, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TCommonBtlBrowser> b = c.make();
    SCOPED_TRACE(b->Caption());
    ASSERT_NE(b->FTreeView(), nullptr) << b->InitError;
    EXPECT_EQ(b->FDetailLevels, c.levels);
    EXPECT_EQ(b->FTreeView()->FPreviewLevel, c.start);
    EXPECT_EQ(b->DetailComboIndex, 0);
    EXPECT_EQ(b->PreviewMenu.front().checked, true);
    EXPECT_EQ(b->DetailComboItems.front(), c.start < 0 ? "3D symbol" : "Hrubá");
  }
  // The window browser goes back to the 3D symbol before an item's editor opens.
  TWindowBrowser b;
  b.PreviewMenuClick(0);
  EXPECT_EQ(b.FTreeView()->FPreviewLevel, 0);
  EXPECT_EQ(b.DetailComboIndex, 1);
  b.SelectItemByName("OK1");
  std::vector<bool> shown;
  b.OnVisible = [&shown](bool on) { shown.push_back(on); };
  EXPECT_TRUE(b.Run(AEditItem));
  EXPECT_EQ(b.FTreeView()->FPreviewLevel, -1);
  EXPECT_TRUE(b.PreviewMenu[0].checked);
  EXPECT_FALSE(b.PreviewMenu[1].checked);
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(CatalogueBrowser, APreviewNameDifferingOnlyInCaseIsNotLoadedAgain) {
  {
    // The item's 3D symbol, where the tree looks for it.
    TWindowBrowser probe;
    const std::string file =
        CatalogueSystemPath(probe.FTreeView()->PreviewFileName(*probe.FTreeView()->Items()->FindById("OK1")));
    ASSERT_FALSE(file.empty());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    platform::WriteWholeFile(file, "x");
  }
  TWindowBrowser b;
  b.SelectItemByName("OK1");
  EXPECT_EQ(b.PreviewLoads, 1);
  const std::string shown = b.FPreviewFile;
  ASSERT_FALSE(shown.empty()) << b.StatusText;
  b.SelectItemByName("OK2");
  EXPECT_TRUE(b.FPreviewFile.empty());
  EXPECT_EQ(b.StatusText, "Pro toto zobrazení není k dispozici žádný symbol.");
  b.SelectItemByName("OK1");
  EXPECT_EQ(b.PreviewLoads, 2);
  // The same file by another case: drawn again, not loaded.
  b.FTreeView()->OnPreviewFile(*b.FTreeView(), shown.substr(0, shown.size() - 3) + "sm6");
  EXPECT_EQ(b.PreviewLoads, 2);
}

TEST_F(CatalogueBrowser, TheWallBrowserKeepsTheLastSelectableWallsThickness) {
  TWallBrowser b;
  b.SelectItemByName("ST10");
  EXPECT_FLOAT_EQ(b.FWallThickness, 0.1F);
  EXPECT_EQ(b.FFixedThickness, 0);
  b.SelectItemByName("ST24");
  EXPECT_FLOAT_EQ(b.FWallThickness, 0.24F);
  EXPECT_EQ(b.FFixedThickness, 1);
  b.FTreeView()->Select(b.FTreeView()->Root());
  EXPECT_FLOAT_EQ(b.FWallThickness, 0.24F);
}

TEST_F(CatalogueBrowser, AfterCancelDeviceAndDisplayListAreBackAndEscReachedTheGate) {
  TGdtDevice before(0), preview(0);
  SetCurrentGraphicsDevice(&before);
  Sys().displayListMode = 2;
  {
    std::unique_ptr<TCommonBtlBrowser> b = CreateCatalogueBrowser(kBrowserWindow);
    b->AttachPreviewDevice(&preview);
    EXPECT_EQ(CurrentGraphicsDevice(), &preview);
    EXPECT_EQ(Sys().displayListMode, 0);
    EXPECT_EQ(ExecuteBrowser(*b), kBtlResultCancelled);
  }
  EXPECT_EQ(CurrentGraphicsDevice(), &before);
  EXPECT_EQ(Sys().displayListMode, 2);
  Sys().displayListMode = 0;
  SetCurrentGraphicsDevice(nullptr);
  h.Run();
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{27}));
}

TEST_F(CatalogueBrowser, ATreeThatCannotLoadLeavesOnlyCancel) {
  std::filesystem::remove(catalogue.db.Path("DVERE.dbf"));
  std::vector<std::string> boxes;
  TDoorBrowser b;
  EXPECT_EQ(b.FTreeView(), nullptr);
  EXPECT_EQ(b.InitError.rfind("Při inicializaci editoru stavebních elementů se vyskytla následující chyba:\r\n", 0), 0U);
  EXPECT_EQ(EnabledActions(b), (std::vector<TBtlAction>{ACancel}));
  b.SelectItemByName("DV1");
  EXPECT_FALSE(b.ChooseItem());
}

TEST_F(CatalogueBrowser, JambsRelateToTheActiveWallAndShowIt) {
  {
    TWinJambBrowser b;
    ASSERT_NE(b.FTreeView(), nullptr) << b.InitError;
    EXPECT_TRUE(b.Visible(ARemoveRelation));
    EXPECT_EQ(b.ActiveWallFrame.EdElement, "ST24");
    EXPECT_EQ(b.ActiveOpeningFrame->EdElement, "OK2");
    EXPECT_EQ(b.OpeningPageCaption, "Aktivní okno");
    b.SelectItemByName("B1");
    EXPECT_FALSE(b.Enabled(ARemoveRelation));
    EXPECT_TRUE(b.ChooseItem());
  }
  EXPECT_EQ(FindRelation("Z_WJambWin", "ST24", "B1"), 1);
  {
    TWinJambBrowser b;
    b.SelectItemByName("B1");
    EXPECT_EQ(b.FTreeView()->Selected()->ImageIndex, 1);
    ASSERT_TRUE(b.Enabled(ARemoveRelation));
    EXPECT_TRUE(b.Run(ARemoveRelation));
    EXPECT_EQ(b.FTreeView()->Selected()->ImageIndex, 0);
    EXPECT_FALSE(b.Enabled(ARemoveRelation));
  }
  EXPECT_EQ(FindRelation("Z_WJambWin", "ST24", "B1"), 0);
  TDoorJambBrowser door;
  EXPECT_EQ(door.OpeningPageCaption, "Aktivní dveře");
  EXPECT_EQ(door.ActiveOpeningFrame->EdElement, "DV1");
}

TEST_F(CatalogueBrowser, AnObjectFileDropLandsBesideTheItems3DSymbol) {
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", catalogue.temp.Path("data")};
  const std::string home = HomeDirectory();
  std::filesystem::create_directories(home);
  platform::WriteWholeFile(home + "vxad.cfg", "[ROOT]\r\nPATHSYMBOL=" + catalogue.sym.Dir() + "/\r\n");
  const std::string dropped = catalogue.temp.Path("model.O2C");
  platform::WriteWholeFile(dropped, "object");
  platform::WriteWholeFile(catalogue.temp.Path("plan.dwg"), "dwg");
  TWindowBrowser b;
  EXPECT_TRUE(TCommonBtlBrowser::IsObjectFile("a.ovo"));
  EXPECT_FALSE(TCommonBtlBrowser::IsObjectFile("a.o2c.dwg"));
  b.SelectItemByName("OK1");
  const std::string target = b.DropTargetName(dropped);
  ASSERT_FALSE(target.empty());
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  b.FilesDropped({catalogue.temp.Path("plan.dwg")});
  b.FilesDropped({dropped});
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(target, bytes)) << target;
  EXPECT_EQ(bytes, "object");
  EXPECT_EQ(std::filesystem::path(target).filename().string(), "ok1.O2C");
  // Without a 3D symbol, or with a category selected, nothing lands.
  b.SelectItemByName("OK2");
  EXPECT_TRUE(b.DropTargetName(dropped).empty());
  b.FTreeView()->Select(b.FTreeView()->Root());
  EXPECT_TRUE(b.DropTargetName(dropped).empty());
}

}  // namespace btl_browser_test
}  // namespace kv
