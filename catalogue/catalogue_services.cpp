#include "catalogue/catalogue_services.h"

#include "catalogue/dm/data_module.h"
#include "catalogue/linked_values/table_lookup_port.h"
#include "catalogue/lists/catalogue_database_port.h"
#include "catalogue/navigator/db_browser.h"
#include "catalogue/selection/catalogue_selection.h"
#include "shell/ports/catalogue.h"

namespace kv {
namespace {

// The hidden menu's browsers, by tag: looking and upkeep, nothing is taken into the drawing.
class TCatalogueBrowserMenu final : public TComponentBrowserMenuPort {
 public:
  void OpenComponentBrowser(int tag) override {
    static constexpr int kKindOfTag[6] = {kBrowserNoKind, kBrowserWindow, kBrowserDoor, kBrowserWindowJamb,
                                          kBrowserDoorJamb, kBrowserWall};
    if (tag < 1 || tag > 5) return;
    try {
      std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(kKindOfTag[tag]);
      if (browser != nullptr) ExecuteBrowser(*browser);
    } catch (const std::exception&) {
      // The browser has shown what went wrong.
    }
  }
};

}  // namespace

void StartCatalogueServices() {
  if (DataModule() == nullptr) CreateDataModule();
}

void InstallCatalogueServices() {
  InstallCatalogueDatabasePort();
  InstallCatalogueTableLookupPort();
  InstallNavigatorServices();
  static TCatalogueBrowserMenu browserMenu;
  InstallComponentBrowserMenuPort(&browserMenu);
}

void RegisterCatalogueModes() { RegisterCatalogueSelectionMode(); }

}  // namespace kv
