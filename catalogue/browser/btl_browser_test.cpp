// The catalogue browsers' state over the fixture catalogue: enabled actions by node, detail levels,
// preview names, choosing, jamb relations, drops, and what a browser puts back when it goes.
#include "catalogue/browser/btl_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "annotation/testing/shipped_messages.h"
#include "catalogue/items/catalogue_table.h"
#include "catalogue/lists/categories.h"
#include "catalogue/ports/links.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/symbol_fixture.h"
#include "display/devices/headless_window.h"
#include "display/pipeline/palette.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/testing/port_fake.h"
#include "symbols/library/symbol_files.h"
#include "catalogue/selection/catalogue_selection.h"
#include "catalogue/testing/browser_fixture.h"
#include "display/devices/gdt_device.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "platform/text/codepages.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace btl_browser_test {

// Searches depth first, the node itself before its children, and returns the first exact match or
// null. The wanted text is written in UTF-8 here and converted, because node texts are held in the
// OEM code page. Since the whole text must match, "Okno" does not stop at "Okno 120". The starting
// node must not be null.
TBtlTreeNode* FindNode(TBtlTreeNode* node, const std::string& text) {
  if (node->Text == platform::Utf8ToOem(text)) return node;
  for (const auto& child : node->Children) {
    if (TBtlTreeNode* found = FindNode(child.get(), text)) return found;
  }
  return nullptr;
}

// Collects the actions in the order of the enum. The tests compare whole vectors, so an expected
// list has to be written in that order too.
std::vector<TBtlAction> EnabledActions(const TCommonBtlBrowser& b) {
  std::vector<TBtlAction> on;
  for (int a = 0; a < kBtlActionCount; ++a) {
    if (b.Enabled(static_cast<TBtlAction>(a))) on.push_back(static_cast<TBtlAction>(a));
  }
  return on;
}

class CatalogueBrowser : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the engine exists before the
  // catalogue fixture is set up and is still there while the fixture is torn down.
  testing::TEngineHarness h;
  testing::TBrowserCatalogue catalogue;
};

TEST_F(CatalogueBrowser, EnabledActionsFollowTheSelectedNode) {
  TWindowBrowser b;
  ASSERT_NE(b.FTreeView(), nullptr) << b.InitError;
  EXPECT_EQ(b.Caption(), "Výběr stavebního prvku - [Okno]");
  // Nothing has been selected yet, so cancelling is the one thing on offer.
  EXPECT_EQ(EnabledActions(b), (std::vector<TBtlAction>{ACancel}));
  TCommonBtlTreeView& tree = *b.FTreeView();
  // Two categories, one under the other.
  for (const auto& [id, parent, name] : std::vector<std::tuple<int, int, const char*>>{{1, 0, "horní"}, {2, 1, "dolní"}}) {
    // ID 2 names 1 as its parent, so "horní" ends up with a child and "dolní" with none. The cases
    // below rely on this: deleting is enabled for "dolní" but not for "horní", which still holds a
    // category.
    auto category = std::make_unique<TCategoryItem>();
    category->ID = id;
    category->ParentID = parent;
    category->Name = platform::Utf8ToOem(name);
    tree.Items()->Categories->Add(std::move(category));
  }
  // The categories went straight into the list behind the tree, so the nodes are built anew before
  // any is looked up.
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
    // The test calls only the tree. The browser follows the selection by itself, and its actions,
    // hint, frame and popup are read straight afterwards.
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
  // The selection before this one was "Okno 120", so an empty id and a null item prove that the
  // old choice was dropped, not that none was ever made.
  EXPECT_TRUE(b.FSelectedId.empty());
  EXPECT_EQ(b.FSelectedItem, nullptr);
  EXPECT_FALSE(b.ChooseItem());
  // A refused choice must leave the modal result untouched, otherwise a view would close on a
  // double click on a separator.
  EXPECT_EQ(b.ModalResult, kBtlResultNone);
  // Enter or a double click choose when OK is enabled.
  tree.Select(FindNode(tree.Root(), "Okno 90"));
  EXPECT_TRUE(b.ChooseItem());
  EXPECT_EQ(b.ModalResult, kBtlResultChosen);
  EXPECT_EQ(b.FSelectedItem->Name, "Okno 90");
}

TEST_F(CatalogueBrowser, DetailLevelsStartWithThe3DSymbolForOpeningsOnly) {
  // Level -1 is the 3D symbol and 0 the coarse display "Hrubá". The window and door browsers offer
  // both and start at -1, while the wall and jamb browsers have 0 alone.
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
    // The browser lives for one pass of the loop, so each is gone before the next kind is made.
    std::unique_ptr<TCommonBtlBrowser> b = c.make();
    SCOPED_TRACE(b->Caption());
    ASSERT_NE(b->FTreeView(), nullptr) << b->InitError;
    EXPECT_EQ(b->FDetailLevels, c.levels);
    // The tree holds the level's value, the combo its position in the list. A window browser
    // starts with level -1 at position 0, a wall browser with level 0 at position 0.
    EXPECT_EQ(b->FTreeView()->FPreviewLevel, c.start);
    EXPECT_EQ(b->DetailComboIndex, 0);
    EXPECT_EQ(b->PreviewMenu.front().checked, true);
    EXPECT_EQ(b->DetailComboItems.front(), c.start < 0 ? "3D symbol" : "Hrubá");
  }
  // The window browser goes back to the 3D symbol before an item's editor opens.
  TWindowBrowser b;
  // The menu click takes an entry's tag, which is the level, not its position. Tag 0 is the second
  // entry of {-1, 0}, so the combo moves to index 1.
  b.PreviewMenuClick(0);
  EXPECT_EQ(b.FTreeView()->FPreviewLevel, 0);
  EXPECT_EQ(b.DetailComboIndex, 1);
  b.SelectItemByName("OK1");
  std::vector<bool> shown;
  // Records each call in order, so that the check below sees the view hidden first and shown again
  // after the editor, not merely called twice.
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
    // This browser serves only to ask for the path. A window browser starts at level -1, so the
    // name it gives is that of the 3D symbol.
    const std::string file =
        CatalogueSystemPath(probe.FTreeView()->PreviewFileName(*probe.FTreeView()->Items()->FindById("OK1")));
    ASSERT_FALSE(file.empty());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // A single byte will do as content, since no preview device is attached in this test and the
    // file is never drawn.
    platform::WriteWholeFile(file, "x");
  }
  TWindowBrowser b;
  b.SelectItemByName("OK1");
  EXPECT_EQ(b.PreviewLoads, 1);
  const std::string shown = b.FPreviewFile;
  ASSERT_FALSE(shown.empty()) << b.StatusText;
  // OK2 has no symbol file, so the preview name is emptied. That is why returning to OK1 counts as
  // a second load: there is no shown name left to match.
  b.SelectItemByName("OK2");
  EXPECT_TRUE(b.FPreviewFile.empty());
  EXPECT_EQ(b.StatusText, "Pro toto zobrazení není k dispozici žádný symbol.");
  b.SelectItemByName("OK1");
  EXPECT_EQ(b.PreviewLoads, 2);
  // The same file by another case: drawn again, not loaded.
  b.FTreeView()->OnPreviewFile(*b.FTreeView(), shown.substr(0, shown.size() - 3) + "sm6");
  // The tree's callback was fired directly with the last three characters replaced by "sm6". The
  // count staying at 2 shows that the names are compared without regard to case.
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
  // The root is no wall. Selecting it must not reset the thickness, so the 0.24 of ST24 stays.
  b.FTreeView()->Select(b.FTreeView()->Root());
  EXPECT_FLOAT_EQ(b.FWallThickness, 0.24F);
}

TEST_F(CatalogueBrowser, AfterCancelDeviceAndDisplayListAreBackAndEscReachedTheGate) {
  // Both devices are declared outside the block below and so outlive the browser, which holds
  // pointers to them and makes the first one current again when it ends.
  TGdtDevice before(0), preview(0);
  SetCurrentGraphicsDevice(&before);
  // A value other than 0 is needed here: with 0 neither the switching off nor the putting back
  // could be told from doing nothing.
  Sys().displayListMode = 2;
  {
    std::unique_ptr<TCommonBtlBrowser> b = CreateCatalogueBrowser(kBrowserWindow);
    b->AttachPreviewDevice(&preview);
    EXPECT_EQ(CurrentGraphicsDevice(), &preview);
    EXPECT_EQ(Sys().displayListMode, 0);
    // No view is installed in this test, so the call answers with cancel at once instead of
    // waiting for input.
    EXPECT_EQ(ExecuteBrowser(*b), kBtlResultCancelled);
  }
  EXPECT_EQ(CurrentGraphicsDevice(), &before);
  EXPECT_EQ(Sys().displayListMode, 2);
  // These are program-wide settings. Without the reset the current device would point at a local
  // object of this test after it has returned.
  Sys().displayListMode = 0;
  SetCurrentGraphicsDevice(nullptr);
  // The key pushed by the browser's end waits in the event gate until the engine runs. Only then
  // does it show up as 27, the code of Esc.
  h.Run();
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{27}));
}

TEST_F(CatalogueBrowser, ATreeThatCannotLoadLeavesOnlyCancel) {
  // The table has to go before the browser is made, because the tree is loaded during
  // construction.
  std::filesystem::remove(catalogue.db.Path("DVERE.dbf"));
  std::vector<std::string> boxes;
  TDoorBrowser b;
  EXPECT_EQ(b.FTreeView(), nullptr);
  // A search from the end limited to position 0 asks whether the text starts with this heading.
  // What follows it, the actual error, is left unchecked.
  EXPECT_EQ(b.InitError.rfind("Při inicializaci editoru stavebních elementů se vyskytla následující chyba:\r\n", 0), 0U);
  EXPECT_EQ(EnabledActions(b), (std::vector<TBtlAction>{ACancel}));
  // With no tree to search, selecting must still return normally, and choosing must be refused.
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
    // B1 has no relation to the active wall yet, so there is nothing to remove. Choosing it on the
    // next line is what creates the relation found after the block.
    EXPECT_FALSE(b.Enabled(ARemoveRelation));
    EXPECT_TRUE(b.ChooseItem());
  }
  // Looked up once the browser is gone, so the relation must have reached the table and not just
  // the browser's own state.
  EXPECT_EQ(FindRelation("Z_WJambWin", "ST24", "B1"), 1);
  {
    TWinJambBrowser b;
    b.SelectItemByName("B1");
    // A second browser reads the stored relation back: image 1 marks a jamb related to the active
    // wall, 0 one without a relation. Removing it must change the picture and the enabled action
    // at once, without a new selection.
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
  // The variable is redirected before the home directory is asked for, so the configuration
  // written below lands in the temporary folder and not in the user's own.
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", catalogue.temp.Path("data")};
  const std::string home = HomeDirectory();
  std::filesystem::create_directories(home);
  // Written before the browser is made, so that the symbol path already leads to the fixture's
  // folder when the first target name is worked out.
  platform::WriteWholeFile(home + "vxad.cfg", "[ROOT]\r\nPATHSYMBOL=" + catalogue.sym.Dir() + "/\r\n");
  const std::string dropped = catalogue.temp.Path("model.O2C");
  platform::WriteWholeFile(dropped, "object");
  platform::WriteWholeFile(catalogue.temp.Path("plan.dwg"), "dwg");
  TWindowBrowser b;
  EXPECT_TRUE(TCommonBtlBrowser::IsObjectFile("a.ovo"));
  // Only the last extension counts: "a.o2c.dwg" is a drawing despite the "o2c" inside its name.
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
  // The base name comes from the item's symbol and the extension, with its case, from the dropped
  // file: "model.O2C" becomes "ok1.O2C".
  EXPECT_EQ(std::filesystem::path(target).filename().string(), "ok1.O2C");
  // Without a 3D symbol, or with a category selected, nothing lands.
  b.SelectItemByName("OK2");
  EXPECT_TRUE(b.DropTargetName(dropped).empty());
  b.FTreeView()->Select(b.FTreeView()->Root());
  EXPECT_TRUE(b.DropTargetName(dropped).empty());
}

// The symbol file the tree shows for the item: a square with a diagonal in colour 1, written with
// the program's own file texts.
void WriteBrowserPreviewSymbol(const std::string& file) {
  // The hook is global, so it is kept here and put back on the last line. The checks in between
  // use EXPECT, since a failing ASSERT would return early and leave the replacement in place for
  // later tests.
  const auto kept = Hooks().messageText;
  // The lambda owns its copy of the texts, so it does not depend on a local table. An unknown
  // number gives an empty text.
  Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
  const TEntityAddress at = testing::TSymbolFixture::Define("ok1");
  // Each entry is one line as x1, y1, x2, y2: four sides running round the square, then the
  // diagonal from (0, 0) to (100, 100).
  for (const auto& [x1, y1, x2, y2] : std::vector<std::array<float, 4>>{
           {0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}, {0, 100, 0, 0}, {0, 0, 100, 100}}) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    // The current style goes in first and the colour and line type after it, so that the drawing's
    // settings cannot override the colour 1 which the preview test counts.
    ApplyEntityStyle(CurrentEntityStyle(), r);
    r.pt1 = {x1, y1, 0};
    r.pt2 = {x2, y2, 0};
    r.color = 1;
    r.linetype = 1;
    testing::TSymbolFixture::AddMember(at, r);
  }
  // Read only after the members were added, so that writing it back does not undo what adding them
  // changed. The extents are set by hand to match the square.
  TSymbolDefRecord def = testing::TSymbolFixture::Def(at);
  def.min = {0, 0, 0};
  def.max = {100, 100, 0};
  WriteSymbolDef(def);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // Cuts the four characters of the extension with its dot, because the writer is given a name
  // without one.
  const std::string base = file.substr(0, file.size() - 4);
  EXPECT_EQ(WriteSymbolFile(def, base), kSymbolFileWritten);
  // Where file names are case-sensitive, the tree may expect another spelling of the extension
  // than the ".SM6" written. The file is then renamed to the name the tree looks for.
  if (!std::filesystem::exists(file)) std::filesystem::rename(base + ".SM6", file);
  Hooks().messageText = kept;
}

// A drawing-window control of its own, opened by the standard graphics driver, as the dialog opens
// the one it gives the browser.
class TBrowserPreviewControl {
 public:
  static constexpr int kSide = 40;
  TBrowserPreviewControl() : window(kSide, kSide), device(window.Id()) {
    // The driver's initialisation works on the current device, so this one is made current for the
    // time being and the former one put back afterwards, whether or not opening succeeded.
    TGdtDevice* before = SetCurrentGraphicsDevice(&device);
    if (device.LoadGraphicsDriver("VEZUR32")) {
      // Starts as a failure, so the control counts as opened only if the initialisation itself
      // reports 0.
      std::int16_t status = -1;
      DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
      opened = status == 0;
    }
    SetCurrentGraphicsDevice(before);
  }
  // The body runs before the members are destroyed, so the device is closed while its window still
  // exists.
  ~TBrowserPreviewControl() { device.Close(); }
  // How many pixels of the control hold colour 1.
  int Drawn() {
    // The picture is read from the current device, hence the swap around it. The caller's device
    // is back before the count is returned.
    TGdtDevice* before = SetCurrentGraphicsDevice(&device);
    device.SelectDevice(-1);
    const std::string picture = testing::DevicePicture(kSide, kSide);
    SetCurrentGraphicsDevice(before);
    return static_cast<int>(std::count(picture.begin(), picture.end(), '1'));
  }

  // The window must stay declared before the device: members are initialised in this order, and
  // the device is built from the window's id.
  THeadlessWindow window;
  TGdtDevice device;
  bool opened = false;
};

// The drawing window's display beside the preview, as in the program.
class CatalogueBrowserPreview : public ::testing::Test {
 protected:
  testing::TDisplayHarness h{200, 150};
  testing::TBrowserCatalogue catalogue;
};

TEST_F(CatalogueBrowserPreview, TheItemsSymbolIsDrawnOnTheAttachedControl) {
  std::string file;
  {
    TWindowBrowser probe;
    // The path is taken from a browser that ends with this block, so none is alive while the
    // symbol is defined and written to its file.
    file = CatalogueSystemPath(probe.FTreeView()->PreviewFileName(*probe.FTreeView()->Items()->FindById("OK1")));
  }
  WriteBrowserPreviewSymbol(file);
  TBrowserPreviewControl control;
  ASSERT_TRUE(control.opened);
  // Counted before the browser exists and compared after its end, which would reveal a layer left
  // behind in the drawing.
  const int layers = DrawingState().layerCount;
  {
    TWindowBrowser b;
    // Preselected before the dialog opened the control: shown once the control is there.
    b.SelectItemByName("OK1");
    // The preview file is already known without a device. Attaching one later must draw it with no
    // new selection.
    EXPECT_EQ(b.FPreviewFile.empty(), false) << b.StatusText;
    b.AttachPreviewDevice(&control.device);
    ASSERT_NE(b.Preview(), nullptr);
    // A loose lower bound: enough to prove lines on a 40 by 40 control without fixing their exact
    // pixels.
    EXPECT_GT(control.Drawn(), 20);
    // An item without a symbol leaves the pane empty.
    b.SelectItemByName("OK2");
    EXPECT_EQ(control.Drawn(), 0);
    b.SelectItemByName("OK1");
    EXPECT_GT(control.Drawn(), 20);
    // Once the control is let go nothing draws on it any more.
    b.DetachPreviewDevice();
    // The preview made for the device goes with it. The two selections that follow must therefore
    // cope with having no preview at all.
    EXPECT_EQ(b.Preview(), nullptr);
    b.SelectItemByName("OK2");
    b.SelectItemByName("OK1");
  }
  // The symbol's scratch layer went with the browser.
  EXPECT_EQ(DrawingState().layerCount, layers);
}

TEST_F(CatalogueBrowser, ACategoryIconLiesOverTheTreesBackground) {
  platform::TBmpImage loaded;
  loaded.width = 20;  // cut to 16
  loaded.height = 8;  // grown to 16 with index 0, the corner's
  // Entries 0 and 2 hold the same colour on purpose. The corner has index 0, yet a pixel of index
  // 2 must let the background through as well, so the match is by colour and not by index.
  loaded.palette = {{1, 2, 3}, {200, 0, 0}, {1, 2, 3}, {0, 0, 90}};
  // Index 3, the dark blue, fills all the loaded rows. The next two lines set single pixels at row
  // * width + column: (2, 2) gets red and (3, 3) the clear colour's twin.
  loaded.pixels.assign(20 * 8, 3);
  loaded.pixels[2 * 20 + 2] = 1;
  loaded.pixels[3 * 20 + 3] = 2;
  const std::array<std::uint8_t, 3> background{10, 20, 30};
  const platform::TBmpImage icon = TCommonBtlBrowser::ComposeCategoryIcon(loaded, background);
  ASSERT_EQ(icon.width, 16);
  ASSERT_EQ(icon.height, 16);
  const auto at = [&](int x, int y) { return icon.palette[icon.pixels[static_cast<std::size_t>(y * 16 + x)]]; };
  // Pixel (15, 7) is the last one kept from the loaded rows and stays blue. Pixel (0, 15) lies in
  // the added rows, holds index 0 and so shows the background.
  const struct {
    int x, y;
    std::array<std::uint8_t, 3> rgb;
  } cases[] = {{2, 2, {200, 0, 0}}, {3, 3, background}, {0, 0, {0, 0, 90}}, {0, 15, background}, {15, 7, {0, 0, 90}}};
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.rgb) << c.x << "," << c.y;

  // Through the browser: the category keeps the composed picture, the background its clear colour.
  TWindowBrowser b;
  TCommonBtlTreeView& tree = *b.FTreeView();
  auto category = std::make_unique<TCategoryItem>();
  category->ID = 1;
  category->Name = "K";
  tree.Items()->Categories->Add(std::move(category));
  tree.Rebuild();
  tree.Select(FindNode(tree.Root(), "K"));
  // Must be set before the icon is assigned, since the picture is composed over this colour at
  // that moment.
  b.TreeBackground = background;
  const std::string bmp = catalogue.temp.Path("icon.bmp");
  ASSERT_TRUE(platform::WriteWholeFile(bmp, platform::EncodeBmp(loaded)));
  b.AssignCategoryIcon(bmp);
  const int index = tree.Selected()->ImageIndex;
  ASSERT_GE(index, 3);
  // The node's image index is also the position in the category list's images, so the picture seen
  // in the tree and the stored one are the same entry.
  const TCategoryIcon& stored = tree.Items()->Categories->Images[static_cast<std::size_t>(index)];
  // The clear pixels were painted in the background colour, so that colour, not the file's corner
  // colour, has to be stored as the transparent one.
  EXPECT_EQ(stored.transparent, background);
  EXPECT_EQ(stored.image.pixels, icon.pixels);
}

// Notes each request and keeps its completion callback without calling it, so that a test decides
// when a download ends, even after the browser has gone.
class TRecordedDownloads final : public testing::TPortFake<TDownloadPort> {
 public:
  bool StartDownload(std::string_view url, std::string_view target, std::function<void()> done) override {
    started.push_back({std::string(url), std::string(target)});
    // The parameter hides the member of the same name, hence the explicit this.
    this->done.push_back(std::move(done));
    return true;
  }
  std::vector<std::pair<std::string, std::string>> started;
  std::vector<std::function<void()>> done;
};

// Counts the requests to draw and ignores the rest, which makes a refresh after a download visible
// without a real device.
class TCountedPreview final : public TBtlPreview {
 public:
  void SetFile(const std::string&) override {}
  void Show() override { ++shows; }
  void Reload() override {}
  int shows = 0;
};

TEST_F(CatalogueBrowser, ADroppedAddressIsFetchedBesideTheItems3DSymbol) {
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", catalogue.temp.Path("data")};
  const std::string home = HomeDirectory();
  std::filesystem::create_directories(home);
  platform::WriteWholeFile(home + "vxad.cfg", "[ROOT]\r\nPATHSYMBOL=" + catalogue.sym.Dir() + "/\r\n");
  TRecordedDownloads downloads;
  TCountedPreview preview;
  TGdtDevice device(0);
  {
    TWindowBrowser b;
    // Set before the device is attached, so that the browser uses this preview instead of making
    // its own. The browser holds a plain pointer, so the object is declared outside the block and
    // outlives it.
    b.SetPreview(&preview);
    b.AttachPreviewDevice(&device);
    b.SelectItemByName("OK1");
    b.UrlDropped("http://127.0.0.1:8080/lib/plan.dwg");
    b.UrlDropped("http://127.0.0.1:8080/lib/okno.O2C");
    // Two addresses were dropped but one was started: the drawing file is refused by its extension
    // before the port is asked.
    ASSERT_EQ(downloads.started.size(), 1U);
    EXPECT_EQ(downloads.started[0].first, "http://127.0.0.1:8080/lib/okno.O2C");
    EXPECT_EQ(downloads.started[0].second, b.DropTargetName("okno.O2C"));
    // Ends the first download by hand. The browser must then draw the preview again, which is the
    // single showing counted.
    downloads.done[0]();
    EXPECT_EQ(preview.shows, 1);
    // Without a 3D symbol, or with a category selected, nothing is fetched.
    b.SelectItemByName("OK2");
    b.UrlDropped("http://127.0.0.1:8080/lib/okno.O2C");
    b.FTreeView()->Select(b.FTreeView()->Root());
    b.UrlDropped("http://127.0.0.1:8080/lib/okno.O2C");
    EXPECT_EQ(downloads.started.size(), 1U);
    b.SelectItemByName("OK1");
    b.UrlDropped("http://127.0.0.1:8080/lib/okno.ovo");
    // The second download is left pending on purpose; its callback is called only after the
    // browser's block has ended.
    ASSERT_EQ(downloads.started.size(), 2U);
    b.DetachPreviewDevice();
  }
  // A fetch that ends after the browser has gone touches nothing of it.
  downloads.done[1]();
  // The callback still runs, but the browser's lifetime token has expired by then, so the count
  // stays at 1.
  EXPECT_EQ(preview.shows, 1);
  SetCurrentGraphicsDevice(nullptr);
}

}  // namespace btl_browser_test
}  // namespace kv
