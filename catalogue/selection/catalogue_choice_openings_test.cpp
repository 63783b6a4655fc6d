// The user's path from a choice in the catalogue to the drawing: a window chosen from the browser
// becomes the drawing's window link, and the next window put into a wall takes that item's width
// and height from the window table.
#include <gtest/gtest.h>

#include <optional>

#include "annotation/ports/catalogue.h"
#include "catalogue/linked_values/table_lookup_port.h"
#include "catalogue/lists/catalogue_database_port.h"
#include "catalogue/selection/catalogue_selection.h"
#include "catalogue/testing/browser_fixture.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/catalogue.h"
#include "database/undo/undo_journal.h"
#include "walls/openings/opening_insertion.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace catalogue_choice_openings_test {

class ChosenWindow : public ::testing::Test {
 protected:
  ChosenWindow() {
    DefaultDrawingSettings(DrawingSettings());
    // The links go into the drawing's settings, which the defaults above would have reset.
    catalogue.emplace();
    InstallCatalogueDatabasePort();
    InstallCatalogueTableLookupPort();
    ViewState().SetLinkNewEntities(true);
    ViewState().SetCurrentLinkName("ROH_WIND");
    TWallAxis axis = testing::TWallFixture::AlongX(0, 8000, 300);
    axis.hite = 4000;
    wall = d.AddWall(axis);
    params.kind = kOpeningWindow;
    params.windowSill = 900;
    params.windowHead = 2100;
    params.windowDepth = 70;
  }
  ~ChosenWindow() override {
    InstallCatalogueBrowserView({});
    InstallCataloguePort(nullptr);
    InstallTableLookupPort(nullptr);
  }

  TEntityRecord InsertWindow() {
    TOpeningInsertion run;
    run.wall = testing::Fresh(wall);
    run.first = {1000, 150, 0};
    run.second = {1100, 150, 0};
    run.side = {2000, -500, 0};
    run.params = &params;
    BeginUndoStep();
    EXPECT_EQ(InsertOpenings(run), 1);
    EndUndoStep(kOpeningsLabel);
    const std::vector<TEntityRecord> openings = WallItemsOf(testing::Fresh(wall), TEntityType::wallOpen);
    return openings.empty() ? TEntityRecord{} : openings.back();
  }

  testing::TWallFixture d;
  std::optional<testing::TBrowserCatalogue> catalogue;
  TEntityRecord wall;
  TOpeningParameters params;
};

TEST_F(ChosenWindow, TheNextWindowTakesTheChosenItemsWidthAndHeight) {
  TCatalogueSelectionState s;
  s.SetLinkName(ActiveLinkName());
  ASSERT_TRUE(HasDrawingLink(s.LinkNameText()));
  s.Kind = static_cast<std::uint8_t>(BrowserKindFromName("ROH_WIND"));
  s.SetElementId("OK2");
  InstallCatalogueBrowserView(ScriptedBrowserView({"OK1"}));
  ASSERT_TRUE(ChooseFromCatalogue(s));
  ASSERT_TRUE(StoreCatalogueChoice(s));
  EXPECT_EQ(GetCatalogueKeyText(kCatalogueWindow), "OK1");
  const TEntityRecord window = InsertWindow();
  const float perMetre = 1259.842519685F;
  EXPECT_NEAR(window.Bound.front - window.Bound.back, 1.2F * perMetre, 0.05);
  EXPECT_NEAR(params.windowHead - params.windowSill, 1.5F * perMetre, 0.05);
}

}  // namespace catalogue_choice_openings_test
}  // namespace kv
