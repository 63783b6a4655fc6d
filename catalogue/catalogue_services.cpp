/*
 * Connects the catalogue to the rest of the program. InstallCatalogueServices hands out the
 * objects and functions other subsystems call through their ports, RegisterCatalogueModes adds the
 * catalogue's modes, and StartCatalogueServices makes the data module. The two classes here are
 * thin adapters that pass port calls on to the browsers, the editors and the table navigator.
 */
#include "catalogue/catalogue_services.h"
#include "catalogue/banks/element_banks.h"
#include "catalogue/link_commands/link_commands.h"
#include "catalogue/dm/macro_database.h"

#include "catalogue/dm/data_module.h"
#include "catalogue/editors/component_editor.h"
#include "catalogue/lists/catalogue_links.h"
#include "catalogue/items/item_editors.h"
#include "catalogue/linked_values/table_lookup_port.h"
#include "catalogue/lists/catalogue_database_port.h"
#include "catalogue/navigator/db_browser.h"
#include "catalogue/paradox/paradox_services.h"
#include "catalogue/selection/catalogue_selection.h"
#include "catalogue/selection/quantity_link_mode.h"
#include "shell/ports/catalogue.h"
#include "walls/parametric/window_door_symbols.h"
#include "walls/ports/catalogue.h"

namespace kv {
namespace {

// The hidden menu's browsers, by tag: looking and upkeep, nothing is taken into the drawing.
class TCatalogueBrowserMenu final : public TComponentBrowserMenuPort {
 public:
  void OpenComponentBrowser(int tag) override {
    // Indexed by the tag itself, so slot 0 is only a filler: tag 2 opens the door browser. A new
    // kind needs a longer table and a higher limit in the check below.
    static constexpr int kKindOfTag[6] = {kBrowserNoKind, kBrowserWindow, kBrowserDoor, kBrowserWindowJamb,
                                          kBrowserDoorJamb, kBrowserWall};
    if (tag < 1 || tag > 5) return;
    try {
      std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(kKindOfTag[tag]);
      // A null browser means there is nothing to open, and the command ends quietly.
      if (browser != nullptr) ExecuteBrowser(*browser);
    } catch (const std::exception&) {
      // The browser has shown what went wrong.
    }
  }
  void EditWindowDoorSymbol(int kind) override {
    if (kind == kWindowSymbol || kind == kDoorSymbol) EditWindowDoor3DSymbol(kind, GetWorkFolder());
  }
  // The kv:: is needed: without it the name would find this method and call itself without end.
  void RunComponentEditor(int kind) override { kv::RunComponentEditor(kind); }
};

// A link's record: the browsers of the catalogue choose for the catalogue selection, not for a
// link, so a link's record is picked from its table file.
class TElementCatalogue final : public TElementCataloguePort {
 public:
  // Answers -1 for whatever is asked and leaves both strings as they were.
  int BrowseKind(std::string_view, std::string&, std::string&) override { return -1; }
  int PickTableRecord(const std::string& tablePath, std::string& key) override {
    // Works on a copy, so the caller's path stays unchanged, while key is passed through and can
    // receive the choice.
    std::string table = tablePath;
    std::uint16_t recNo = 0;
    // Preset to a cancelled result, so if NavigateTable leaves them alone the caller gets 27 and
    // not a pick.
    std::int16_t cancel = 1, keyCode = 27;
    NavigateTable(table, kTablePathCapacity, recNo, key, kKeyCapacity, cancel, keyCode);
    return cancel == 0 ? keyCode : 27;
  }

 private:
  static constexpr int kTablePathCapacity = 255;
  static constexpr int kKeyCapacity = 80;
};

}  // namespace

void StartCatalogueServices() {
  // Repeated calls are harmless to the existing module: it is made only when there is none.
  if (DataModule() == nullptr) CreateDataModule();
}

void InstallCatalogueServices() {
  InstallCatalogueDatabasePort();
  InstallCatalogueTableLookupPort();
  InstallNavigatorServices();
  InstallMacroDatabasePort();
  // Static because the port is given its address, which has to stay valid after this function
  // returns; the same holds for elementCatalogue.
  static TCatalogueBrowserMenu browserMenu;
  InstallComponentBrowserMenuPort(&browserMenu);
  static TElementCatalogue elementCatalogue;
  InstallElementCataloguePort(&elementCatalogue);
  InstallCatalogueItemEditors();
  InstallParadoxTables();
}

void RegisterCatalogueModes() {
  RegisterCatalogueSelectionMode();
  RegisterQuantityLinkMode();
  RegisterElementBankModes();
  RegisterLinkCommandModes();
}

}  // namespace kv
