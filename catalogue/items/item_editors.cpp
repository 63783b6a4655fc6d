/*
 * Connects the catalogue's editor ports to the real editors, and gives the walls' port a stand-by
 * object that reports no component editor.
 */
#include "catalogue/items/item_editors.h"

#include <string>

#include "catalogue/editors/component_editor.h"
#include "catalogue/ports/seams.h"
#include "walls/parametric/window_door_symbols.h"
#include "walls/ports/catalogue.h"

namespace kv {
namespace {
namespace item_editors {

class TCatalogueEditors final : public TCatalogueEditorPort {
 public:
  int EditWindowDoor3DSymbol(int kind, const std::string& workingFolder) override {
    // The kv:: prefix reaches the free function; without it the name would find this method and
    // call itself.
    return kv::EditWindowDoor3DSymbol(kind, workingFolder);
  }
  int RunComponentEditor(int kind, const std::string&) override { return kv::RunComponentEditor(kind); }
};

class TAbsentComponentEditor final : public TComponentEditorPort {
 public:
  bool ComponentEditorPresent() override { return false; }
  int RunComponentEditor(int, const std::string&) override { return 1; }
};

}  // namespace item_editors
}  // namespace

void InstallCatalogueItemEditors() {
  // The ports receive bare pointers, so both objects are static and outlive this call; a repeated
  // call installs the same ones.
  static item_editors::TCatalogueEditors editors;
  InstallCatalogueEditorPort(&editors);
  static item_editors::TAbsentComponentEditor componentEditor;
  InstallComponentEditorPort(&componentEditor);
}

}  // namespace kv
