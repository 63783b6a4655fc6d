// The user's way from the catalogue to the drawing, through the engine: walls drawn, the openings
// command started for windows, its catalogue key opening the component selection, where a window
// of the catalogue is chosen; the next window put into a wall takes that item's width and height,
// and the drawing, stored and opened again, is sound and holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/browser/btl_browser.h"
#include "catalogue/catalogue_services.h"
#include "catalogue/selection/catalogue_selection.h"
#include "catalogue/lists/catalogue_links.h"
#include "catalogue/testing/browser_fixture.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "engine/commands/global_commands.h"
#include "engine/commands/menu_modes.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/source_dir.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"
#include "shell/testing/reopened_drawing.h"
#include "walls/openings/opening_parameters.h"
#include "walls/openings/openings_mode.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace catalogue_choice_path_test {

constexpr std::int16_t kPathWallsMode = 1105;
constexpr std::int16_t kPathCatalogueKey = 8;  // the global key of the component selection
constexpr float kPathWallWidth = 300;
constexpr float kPathPerMetre = 1259.842519685F;

class CatalogueChoicePath : public testing::TConstructionFixture {
 protected:
  CatalogueChoicePath() {
    Fresh();
    DefaultDrawingSettings(DrawingSettings());
    picking_.emplace();
    testing::RegisterSelectionStandIn(picks);
    InstallWallServices();
    RegisterWallModes();
    InstallCatalogueServices();
    RegisterCatalogueModes();
    UnregisterMode(kGlobalCommandMode);
    RegisterGlobalCommandMode();
    catalogue.emplace();
    // The kind list the program ships, where the openings command finds the window kind.
    catalogue->paths.slots[6] = testing::SourceDir() + "/data/";
    const auto texts = Hooks().messageText;
    Hooks().messageText = [texts](int n) -> std::string {
      if (n == 899) return "DBALIAS.TXT";
      if (n == 2274) return "ARTIKL  |Artikl";
      return texts(n);
    };
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineSpacing(kPathWallWidth);
    d.SetDoubleLineMode(1);
    ViewState().SetWallAxisFactor(0);
    ViewState().SetLinkNewEntities(true);
    EXPECT_TRUE(CreateZoneLayer("A", "CON", 0, 3000));
    EXPECT_TRUE(ActivateZoneConstructionLayer("A"));
  }
  ~CatalogueChoicePath() override {
    InstallCatalogueBrowserView({});
    picking_.reset();
  }

  std::vector<TEntityRecord> Walls() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(DrawingSettings().CurrentLayer())) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::wall) out.push_back(r);
    }
    return out;
  }

  testing::TSelectionStandIn picks;
  std::optional<testing::TBrowserCatalogue> catalogue;

 private:
  std::optional<testing::TWallPicking> picking_;
};

TEST_F(CatalogueChoicePath, AChosenWindowIsTheNextOneInsertedAndTheDrawingStaysSound) {
  TMode1105Request walls{{0, 0, 0}, 0};
  h().Run(kPathWallsMode, &walls);
  h().Point(0, 0);
  h().Point(5000, 0);
  h().Run();
  h().Keys({kBackKey, kBackKey});
  h().Run();
  ASSERT_EQ(Walls().size(), 1U);

  TOpeningParameters p = ReadOpeningParameters();
  p.kind = kOpeningWindow;
  ASSERT_TRUE(WriteOpeningParameters(p));
  // The scripted browser chooses the first window; the jamb depth the command showed on entering
  // was read from the jamb table, which the data module then still holds.
  int made = 0;
  InstallCatalogueBrowserView([&made, inner = ScriptedBrowserView({"OK1"})](TCommonBtlBrowser& b) {
    ++made;
    EXPECT_EQ(b.Kind(), kBrowserWindow);
    return inner(b);
  });
  h().Run(kWallOpeningsMode);
  EXPECT_EQ(GetCatalogueKeyText(kCatalogueWindow), "OK2");
  h().Key(kPathCatalogueKey);
  h().Run();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(GetCatalogueKeyText(kCatalogueWindow), "OK1");
  ASSERT_EQ(h().Frames().at(1), kWallOpeningsMode);
  // Two points on the near face and a point on the side the window opens to.
  h().Point(1000, kPathWallWidth / 2);
  h().Point(1100, kPathWallWidth / 2);
  h().Point(1050, 600);
  h().Run();
  h().Keys({kBackKey});
  h().Run();
  std::vector<TEntityRecord> openings = WallItemsOf(Walls().front(), TEntityType::wallOpen);
  ASSERT_EQ(openings.size(), 1U);
  EXPECT_NEAR(openings[0].Bound.front - openings[0].Bound.back, 1.2F * kPathPerMetre, 0.05);
  const TOpeningParameters after = ReadOpeningParameters();
  EXPECT_NEAR(after.windowHead - after.windowSill, 1.5F * kPathPerMetre, 0.05);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  // The drawing as a save leaves it (its header written, the store flushed), opened again.
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_TRUE(FlushRecordStores());
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(GetStoreFileNameText(DrawingStore()), bytes));
  testing::TTempFolder saved{"kv_choice_path"};
  ASSERT_TRUE(platform::WriteWholeFile(saved.Path("plan.vx6"), bytes));
  CloseRecordStoreEx(DrawingStore(), true, false);
  const testing::TReopenedDrawing again = testing::ReopenDrawingFile(saved.Path("plan.vx6"));
  ASSERT_TRUE(again.opened);
  EXPECT_EQ(again.check, kCheckSound);
  int windows = 0;
  for (const std::vector<TEntityRecord>& items : again.wallItems) {
    for (const TEntityRecord& item : items) {
      if (item.type != TEntityType::wallOpen) continue;
      ++windows;
      EXPECT_NEAR(item.Bound.front - item.Bound.back, 1.2F * kPathPerMetre, 0.05);
    }
  }
  EXPECT_EQ(windows, 1);
}

}  // namespace catalogue_choice_path_test
}  // namespace kv
