// Mode 602 on the engine harness with a scripted browser, and the cache of chosen components.
#include "catalogue/selection/catalogue_selection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/catalogue_services.h"
#include "catalogue/lists/btl_items.h"
#include "catalogue/selection/btl_cache.h"
#include "catalogue/testing/browser_fixture.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/testing/fake_ports.h"
#include "engine/testing/engine_harness.h"

namespace kv {
namespace catalogue_selection_test {

// Trailing blanks are dropped so that the key can be compared with a plain id.
std::string ViewKey() {
  std::string key = ViewState().String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).Str();
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// Every test starts with the window kind active, OK2 as the active element and a wall width of
// 128, so that both a change and the lack of one can be seen.
class CatalogueSelection : public ::testing::Test {
 protected:
  CatalogueSelection() {
    RegisterCatalogueModes();
    ViewState().SetCurrentLinkName("ROH_WIND");
    ViewState().SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, "OK2");
    DrawingSettings().SetDoubleLineSpacing(128);
  }
  // Takes the scripted view out again, so that its answers do not reach a later test.
  ~CatalogueSelection() override { InstallCatalogueBrowserView({}); }

  void Choose(std::vector<std::string> answers) {
    InstallCatalogueBrowserView(ScriptedBrowserView(std::move(answers)));
    h.Run(kCatalogueSelectionMode);
  }

  // Members are built in this order and destroyed in reverse, so the harness exists before the
  // catalogue and the fake port and outlives both.
  testing::TEngineHarness h;
  testing::TBrowserCatalogue catalogue;
  testing::FakeCatalogue component;
};

TEST_F(CatalogueSelection, ChosenWindowBecomesTheLinkAndTheActiveElement) {
  Choose({"OK1"});
  EXPECT_EQ(GetCatalogueKeyText(kCatalogueWindow), "OK1");
  EXPECT_EQ(ViewKey(), "OK1");
  // The whole list is compared, so a second info call would fail the test as well.
  EXPECT_EQ(component.calls, (std::vector<std::string>{"component info"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_EQ(BtlCache().Windows.size(), 1U);
  EXPECT_EQ(BtlCache().Windows[0]->ID, "OK1");
}

TEST_F(CatalogueSelection, CancelOrASeparatorChangesNothing) {
  // The three answers stand for a cancel, a separator row and an id the catalogue lacks. They can
  // share one fixture because none of them may change anything.
  for (const char* answer : {"", "SEP", "NOSUCH"}) {
    SCOPED_TRACE(answer);
    Choose({answer});
    EXPECT_EQ(GetCatalogueKeyText(kCatalogueWindow), "OK2");
    EXPECT_EQ(ViewKey(), "OK2");
    EXPECT_TRUE(component.calls.empty());
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(CatalogueSelection, AWallWithFixedThicknessSetsTheWallWidth) {
  ViewState().SetCurrentLinkName("ROH_WALL");
  Choose({"ST10"});
  EXPECT_EQ(GetCatalogueKeyText(kCatalogueWall), "ST10");
  // ST10 becomes the link but leaves the width at 128, which shows that storing the link and
  // applying the thickness are separate. ST24 then does change it: 302.36 is 0.24 m at 1259.84
  // units per metre.
  EXPECT_FLOAT_EQ(DrawingSettings().DoubleLineSpacing(), 128);
  Choose({"ST24"});
  EXPECT_EQ(GetCatalogueKeyText(kCatalogueWall), "ST24");
  EXPECT_NEAR(DrawingSettings().DoubleLineSpacing(), 302.36, 0.01);
  EXPECT_EQ(BtlCache().Walls.size(), 2U);
}

TEST_F(CatalogueSelection, ALongIdIsCutTo16InTheStateAndTheLink) {
  // SetElementId makes the cut before the storing step, so the link and the view state receive the
  // same 16 characters.
  Choose({testing::kLongWindowId});
  EXPECT_EQ(GetCatalogueKeyText(kCatalogueWindow), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(ViewKey(), "ABCDEFGHIJKLMNOP");
}

TEST_F(CatalogueSelection, OtherKindsMissingLinksAndTablesEndWithoutABrowser) {
  // A link that is no catalogue kind goes to the element banks, here a counting stand-in.
  int banks = 0;
  UnregisterMode(kElementBankMode);
  RegisterMode(kElementBankMode, DefineMode<char, void>([&banks](char&) { ++banks; return kModeLeave; },
                                                        [](char&) { return kModeLeave; }));
  int shown = 0;
  // Counts each attempt to show a browser and supplies no view; the count must still be 0 after
  // both runs below.
  const auto counting = [&shown](TCommonBtlBrowser&) -> std::unique_ptr<TBtlBrowserView> {
    ++shown;
    return nullptr;
  };
  TDbLink other;
  other.table = TShortString("ARTIKL");
  other.key = TShortString("A1");
  // The link must really exist: without it EnterSelection would leave at step 0 and never reach
  // the element banks.
  ASSERT_TRUE(WriteDrawingDbLink("ARTIKL", other, false));
  ViewState().SetCurrentLinkName("ARTIKL");
  InstallCatalogueBrowserView(counting);
  h.Run(kCatalogueSelectionMode);
  EXPECT_EQ(banks, 1);
  // A drawing without the link of its active kind leaves at once.
  ViewState().SetCurrentLinkName("ROH_XXXX");
  h.Run(kCatalogueSelectionMode);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // Without the tables the choice ends quietly.
  ViewState().SetCurrentLinkName("ROH_WIND");
  // With this table gone CheckCatalogueTables fails before a browser is made, so the scripted OK1
  // is never used, OK2 stays and no message box appears.
  std::filesystem::remove(catalogue.db.Path("OKNA.dbf"));
  InstallCatalogueBrowserView(ScriptedBrowserView({"OK1"}));
  h.Run(kCatalogueSelectionMode);
  EXPECT_EQ(GetCatalogueKeyText(kCatalogueWindow), "OK2");
  EXPECT_TRUE(h.BoxTexts().empty());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(CatalogueSelection, KindNamesAndTheEditorsEntry) {
  EXPECT_EQ(BrowserKindFromName("roh_wall"), kBrowserWall);
  EXPECT_EQ(BrowserKindFromName("ROH_BDOR"), kBrowserDoorJamb);
  // One character short of the eight compared, so it is no kind.
  EXPECT_EQ(BrowserKindFromName("ROH_WIN"), kBrowserNoKind);
  EXPECT_EQ(BrowserKindFromName(""), kBrowserNoKind);
  EXPECT_EQ(ActiveLinkName(), "DB@ROH_WIND");
  EXPECT_TRUE(HasDrawingLink("DB@ROH_WIND"));
  EXPECT_FALSE(HasDrawingLink("DB@ROH_XXXX"));
  EXPECT_EQ(CreateCatalogueBrowser(kBrowserNoKind), nullptr);

  std::string id = "OK2";
  // One answer for each of the first two calls: OK1 is chosen, then the empty text cancels. The
  // third call needs none, because ARTIKL has no browser and gives -1 before a view is asked for.
  InstallCatalogueBrowserView(ScriptedBrowserView({"OK1", ""}));
  EXPECT_EQ(ChooseCatalogueItemByKindName("ROH_WIND", id), kBtlResultChosen);
  EXPECT_EQ(id, "OK1");
  EXPECT_EQ(ChooseCatalogueItemByKindName("ROH_WIND", id), kBtlResultCancelled);
  EXPECT_EQ(id, "OK1");
  EXPECT_EQ(ChooseCatalogueItemByKindName("ARTIKL", id), -1);
  EXPECT_EQ(id, "OK1");
}

TEST_F(CatalogueSelection, TheCacheKeepsOneDetachedCopyPerIdAndKind) {
  TBtlCache cache;
  int changes = 0;
  cache.OnChange = [&changes](TBtlCache&) { ++changes; };
  {
    auto windows = TCommonBtlItems::Create<TWindowItems>();
    auto doors = TCommonBtlItems::Create<TDoorItems>();
    auto jambs = TCommonBtlItems::Create<TJambWinItems>();
    cache.Add(windows->FindById("OK1"));
    // The same id again, the jamb and the null pointer must all be ignored, which leaves two
    // changes from five calls: one window and one door.
    cache.Add(windows->FindById("OK1"));
    cache.Add(doors->FindById("DV1"));
    cache.Add(jambs->FindById("B1"));
    cache.Add(nullptr);
  }
  std::filesystem::remove(catalogue.db.Path("OKNA.dbf"));
  ASSERT_EQ(cache.Windows.size(), 1U);
  ASSERT_EQ(cache.Doors.size(), 1U);
  EXPECT_TRUE(cache.Walls.empty());
  EXPECT_EQ(changes, 2);
  const TCommonBtlItem& copy = *cache.Windows[0];
  EXPECT_EQ(copy.Name, "Okno 120");
  EXPECT_FLOAT_EQ(copy.Width, 1.2F);
  EXPECT_EQ(copy.Table, nullptr);
  EXPECT_EQ(copy.Node, nullptr);
  EXPECT_EQ(copy.Details, nullptr);
  EXPECT_FALSE(copy.OnChange);
  // The copy is still a door item, not merely the window or common item it derives from.
  EXPECT_NE(dynamic_cast<const TDoorItem*>(cache.Doors[0].get()), nullptr);
}

}  // namespace catalogue_selection_test
}  // namespace kv
